#include "shell/win32/about_window.h"

#include "shell/win32/jpeg_picture.h"

namespace tevrin::win {
namespace {

// The picture in the program's resources (shell_resources.rc).
constexpr int PictureResource = 301;

} // namespace

struct AboutWindow::State {
    State(HINSTANCE instance_, HWND mainWindow_) : instance(instance_), mainWindow(mainWindow_) {}
    HINSTANCE instance;
    HWND mainWindow;
    HWND window = nullptr;
    bool decoded = false;
    JpegPicture picture;
    bool placed = false;
    bool pressed = false; // the left button went down on the picture
    POINT pressedAt{};

    void decodePicture()
    {
        if (decoded)
            return;
        decoded = true;
        HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(PictureResource),
                                    MAKEINTRESOURCEW(10)); // RT_RCDATA
        HGLOBAL loaded = found != nullptr ? LoadResource(instance, found) : nullptr;
        const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
        if (bytes == nullptr) {
            picture.error = "the picture is missing from the program";
            return;
        }
        picture = decodeJpeg(bytes, SizeofResource(instance, found));
    }

    void paint(HDC dc) const
    {
        RECT client{};
        GetClientRect(window, &client);
        FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
        if (picture.pixels.empty())
            return;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = picture.width;
        info.bmiHeader.biHeight = -picture.height; // rows from the top
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        // Centred, pixel for pixel: the window is not scaled with the display.
        const int x = (client.right - picture.width) / 2;
        const int y = (client.bottom - picture.height) / 2;
        SetDIBitsToDevice(
            dc, x, y, static_cast<DWORD>(picture.width), static_cast<DWORD>(picture.height), 0, 0,
            0, static_cast<UINT>(picture.height), picture.pixels.data(), &info, DIB_RGB_COLORS);
    }

    void hide()
    {
        pressed = false;
        if (GetCapture() == window)
            ReleaseCapture();
        ShowWindow(window, SW_HIDE);
    }

    LRESULT handle(UINT msg, WPARAM wParam, LPARAM lParam)
    {
        switch (msg) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window, &ps);
            paint(dc);
            EndPaint(window, &ps);
            return 0;
        }
        case WM_PRINTCLIENT: // a copy of the window, as PrintWindow asks for
            paint(reinterpret_cast<HDC>(wParam));
            return 0;
        case WM_ERASEBKGND:
            return 1; // WM_PAINT fills it all
        case WM_LBUTTONDOWN:
            pressed = true;
            pressedAt =
                POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            SetCapture(window);
            return 0;
        case WM_MOUSEMOVE:
            // The system's move starts once the mouse has moved a little with
            // the button held: started at the press itself, its loop would
            // swallow the button's release, and the double click with it.
            if (pressed && (wParam & MK_LBUTTON) != 0) {
                const int dx = static_cast<short>(LOWORD(lParam)) - pressedAt.x;
                const int dy = static_cast<short>(HIWORD(lParam)) - pressedAt.y;
                if (dx * 2 > GetSystemMetrics(SM_CXDRAG) || -dx * 2 > GetSystemMetrics(SM_CXDRAG) ||
                    dy * 2 > GetSystemMetrics(SM_CYDRAG) || -dy * 2 > GetSystemMetrics(SM_CYDRAG)) {
                    pressed = false;
                    ReleaseCapture();
                    SendMessageW(window, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
                }
            }
            return 0;
        case WM_LBUTTONUP:
        case WM_CAPTURECHANGED:
            pressed = false;
            if (msg == WM_LBUTTONUP && GetCapture() == window)
                ReleaseCapture();
            return 0;
        case WM_LBUTTONDBLCLK:
            hide();
            return 0;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
        case WM_MBUTTONDBLCLK:
        case WM_CONTEXTMENU:
            return 0; // the other buttons: nothing
        case WM_KEYDOWN:
            // No title bar, no close box: Escape is the keyboard's way out.
            if (wParam == VK_ESCAPE) {
                hide();
                return 0;
            }
            break;
        case WM_CLOSE:
            hide(); // Alt+F4 too only hides it: it is made once
            return 0;
        default:
            break;
        }
        return DefWindowProcW(window, msg, wParam, lParam);
    }

    static LRESULT CALLBACK proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        if (msg == WM_NCCREATE) {
            auto* state =
                static_cast<State*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
            state->window = hwnd;
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
        }
        auto* state = reinterpret_cast<State*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        return state != nullptr ? state->handle(msg, wParam, lParam)
                                : DefWindowProcW(hwnd, msg, wParam, lParam);
    }
};

AboutWindow::AboutWindow(HINSTANCE instance, HWND owner)
    : state_(std::make_unique<State>(instance, owner))
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &State::proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32649)); // IDC_HAND
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = ClassName;
    RegisterClassExW(&wc); // a second window finds it registered
    // No owner, a tool window (no taskbar button), topmost; with no border
    // the client area is the whole 500 x 350 window.
    CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, ClassName, L"Quillon - About", WS_POPUP, 0, 0,
                    Width, Height, nullptr, nullptr, instance, state_.get());
    if (state_->window != nullptr)
        SetWindowPos(state_->window, HWND_TOPMOST, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

AboutWindow::~AboutWindow()
{
    if (state_->window != nullptr) {
        SetWindowLongPtrW(state_->window, GWLP_USERDATA, 0);
        DestroyWindow(state_->window);
    }
}

void AboutWindow::showAbout()
{
    HWND window = state_->window;
    if (window == nullptr)
        return;
    if (!state_->placed) {
        // Centred on the primary screen at its first showing only.
        const int x = (GetSystemMetrics(SM_CXSCREEN) - Width) / 2;
        const int y = (GetSystemMetrics(SM_CYSCREEN) - Height) / 2;
        SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        state_->placed = true;
    }
    if (!IsWindowVisible(window)) {
        state_->decodePicture();
        InvalidateRect(window, nullptr, FALSE);
    }
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    SetForegroundWindow(window);
    SetFocus(window);
}

HWND AboutWindow::handle() const
{
    return state_->window;
}

std::string AboutWindow::pictureError() const
{
    return state_->picture.error;
}

} // namespace tevrin::win
