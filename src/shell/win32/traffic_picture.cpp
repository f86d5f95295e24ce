/*
 * Draws the traffic history as a bar chart and runs the window that shows it. open() makes the
 * window on first use, and handle() receives its messages. historyChanged() only marks the window
 * for repainting, so the drawing happens later, when WM_PAINT takes the controller's history
 * through paint() to paintTrafficPicture(). That function keeps no state and works on whatever DC
 * it is given, which lets the screen buffer and a printed copy share it. The density, the font and
 * the two visibility flags are the state the messages keep up to date between paints.
 */
#include "shell/win32/traffic_picture.h"

#include "core/base/exception_hook.h"
#include "platform/windows/utf16.h"
#include "shell/win32/control_ids.h"
#include "shell/win32/hooked_window_proc.h"
#include "shell/win32/window_metrics.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tevrin::win {
namespace {

constexpr DWORD WindowStyle = WS_OVERLAPPEDWINDOW;
// At 96 dots per inch, the whole window.
constexpr int DefaultWidth = 480;
constexpr int DefaultHeight = 260;
constexpr int MinimumWidth = 320;
constexpr int MinimumHeight = 200;

// GDI objects chosen into a DC for one drawing step, given back after it.
class Chosen {
public:
    Chosen(HDC dc, HGDIOBJ object) : dc_(dc), object_(object), old_(SelectObject(dc, object)) {}
    ~Chosen()
    {
        // The old object goes back first, because GDI does not delete an object that is still
        // selected. Nested Chosen objects unwind in reverse order, so each one puts back what it
        // found.
        SelectObject(dc_, old_);
        DeleteObject(object_);
    }
    Chosen(const Chosen&) = delete;
    Chosen& operator=(const Chosen&) = delete;

private:
    HDC dc_;
    HGDIOBJ object_;
    HGDIOBJ old_;
};

void fill(HDC dc, int left, int top, int right, int bottom, int colour)
{
    // The right and bottom edges are not painted. The brush belongs to the system and is not
    // deleted.
    const RECT r{left, top, right, bottom};
    FillRect(dc, &r, GetSysColorBrush(colour));
}

int textWidth(HDC dc, const std::wstring& text)
{
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    return extent.cx;
}

} // namespace

void paintTrafficPicture(HDC dc, int width, int height, int dpi, HFONT font,
                         const TrafficHistory& history, const std::string& decimalSeparator)
{
    // Lengths are written for 96 dots per inch: the margin of 8 becomes 12 at 144.
    const auto s = [dpi](int pixels) { return MulDiv(pixels, dpi, 96); };
    fill(dc, 0, 0, width, height, COLOR_WINDOW);
    const HGDIOBJ oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    const int lineHeight = metrics.tmHeight;
    const int margin = s(8);

    const bool on = history.keepAliveOn();
    // At least one second, so that the slot count further down never reaches zero and the slot
    // width can be divided by it.
    const std::int32_t interval = std::max<std::int32_t>(history.intervalSeconds(), 1);
    const double expectedRate = expectedKbPerSecond(history);

    // The plot's left edge follows its widest label, and the labels follow
    // the bars, which the plot's width sets: the labels' width is taken
    // again until it stays.
    TrafficBars bars;
    RateAxis axis = rateAxis(expectedRate, decimalSeparator);
    std::vector<std::wstring> labels;
    int labelWidth = 0;
    int left = 0;
    const int right = width - margin;
    // Wider labels narrow the plot, which can change the bars, their largest rate and so the
    // labels again. Three passes bound this in case the width keeps changing. With keep-alive off
    // there are no bars, and one pass over the expected rate's axis is enough.
    for (int pass = 0; pass < 3; ++pass) {
        labels.clear();
        int widest = 0;
        for (const std::string& label : axis.labels) {
            labels.push_back(toUtf16Lossy(label));
            widest = std::max(widest, textWidth(dc, labels.back()));
        }
        widest = std::max(widest, textWidth(dc, L"Kb/s"));
        if (pass > 0 && widest == labelWidth)
            break;
        labelWidth = widest;
        left = margin + labelWidth + s(4);
        if (!on)
            break;
        // The plot's width is handed over in 96-dpi units, so the same window has equally fine
        // bars at any density: 600 pixels at 144 dots per inch count as 400.
        const int plotDips = std::max(MulDiv(right - left, 96, dpi), 1);
        bars = history.bars(plotDips);
        // The axis starts from the expected rate, so the expected line stays within the plot even
        // when all bars are lower.
        double largest = expectedRate;
        for (const std::int64_t bytes : bars.bytes)
            largest = std::max(largest, barKbPerSecond(bytes, bars.secondsPerBar));
        axis = rateAxis(largest, decimalSeparator);
    }

    // The text lines, then the unit over the labels, then the plot.
    const std::vector<std::string> lines =
        trafficTextLines(history, decimalSeparator, on ? bars.secondsPerBar : 0);
    int y = margin;
    for (const std::string& line : lines) {
        const std::wstring text = toUtf16Lossy(line);
        TextOutW(dc, margin, y, text.c_str(), static_cast<int>(text.size()));
        y += lineHeight;
    }
    // Room for the scale's line whether it shows or not: the plot does not
    // jump when a longer window needs buckets.
    y = margin + static_cast<int>(MostTrafficTextLines) * lineHeight;
    TextOutW(dc, margin, y, L"Kb/s", 4);
    // Half a line is left free above the plot and below it, because the tick labels are centred on
    // their ticks and reach that far past its ends.
    const int top = y + lineHeight + lineHeight / 2;
    const int bottom = height - margin - lineHeight / 2;
    // Too small for a plot: the text lines stay and the rest is left out. The font is put back on
    // this way out too.
    if (bottom - top < s(16) || right - left < s(16)) {
        SelectObject(dc, oldFont);
        return;
    }
    const int plotHeight = bottom - top;
    const auto yOf = [&](double rate) {
        // A rate above the axis is held at the plot's top, and an axis without height puts
        // everything on the bottom line. With a top of 8 and a plot 200 pixels high, a rate of 2
        // lies 50 pixels above the bottom.
        const double share = axis.top > 0 ? std::min(rate / axis.top, 1.0) : 0.0;
        return bottom - static_cast<int>(std::lround(share * plotHeight));
    };

    // The ticks: a dotted line across and the label at its left.
    {
        // The pen must stay one pixel wide at every density, since wider pens of this kind draw
        // solid lines.
        Chosen pen(dc, CreatePen(PS_DOT, 1, GetSysColor(COLOR_GRAYTEXT)));
        SetBkMode(dc, TRANSPARENT);
        for (std::size_t i = 0; i < labels.size(); ++i) {
            const int at = yOf(static_cast<double>(i) * axis.step);
            // Tick 0 gets its label but no dotted line, as the horizontal axis is drawn there at
            // the end.
            if (i > 0) {
                MoveToEx(dc, left, at, nullptr);
                LineTo(dc, right, at);
            }
            const int w = textWidth(dc, labels[i]);
            TextOutW(dc, left - s(4) - w, at - lineHeight / 2, labels[i].c_str(),
                     static_cast<int>(labels[i].size()));
        }
    }

    if (!on) {
        // An empty plot, and why.
        RECT box{left + s(4), top, right - s(4), bottom};
        const std::wstring text = toUtf16Lossy(TrafficOffText);
        // The first DrawTextW call only measures the wrapped text. It may change the rectangle's
        // width as well, so it works on a copy and the box keeps the full width for centring.
        RECT measured = box;
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &measured,
                  DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
        const int textHeight = measured.bottom - measured.top;
        box.top = top + (plotHeight - textHeight) / 2;
        box.bottom = box.top + textHeight;
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box,
                  DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
    } else {
        // The bars stand in slots across the plot, the newest at the right:
        // as many slots as a full window takes, so a window that is still
        // filling grows from the right.
        const std::int32_t perBar = std::max<std::int32_t>(bars.secondsPerBar, 1);
        const std::size_t count = bars.bytes.size();
        // The seconds are rounded up to whole bars, with one more for buckets, as a window that
        // starts inside one bucket can end inside another. 60 seconds at 1 per bar take 60 slots;
        // 3600 at 10 take 361.
        const std::int64_t fullSlots = (interval + perBar - 1) / perBar + (perBar > 1 ? 1 : 0);
        // No more slots than the plot has 96-dpi units, but never fewer than there are bars, so
        // firstSlot cannot be negative.
        const std::int64_t slots = std::max<std::int64_t>(
            std::min<std::int64_t>(fullSlots, std::max(MulDiv(right - left, 96, dpi), 1)),
            static_cast<std::int64_t>(count));
        const double slotWidth = static_cast<double>(right - left) / static_cast<double>(slots);
        // Each edge is rounded from the exact position instead of adding up rounded widths, so
        // errors do not pile up and the last slot ends at the plot's right edge. 400 pixels in 60
        // slots give edges at 0, 7, 13 and 20.
        const auto slotLeft = [&](std::int64_t slot) {
            return left + static_cast<int>(std::lround(static_cast<double>(slot) * slotWidth));
        };
        const std::int64_t firstSlot = slots - static_cast<std::int64_t>(count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::int64_t slot = firstSlot + static_cast<std::int64_t>(i);
            const int x0 = slotLeft(slot);
            int x1 = slotLeft(slot + 1);
            if (x1 - x0 >= 3)
                --x1; // a gap between bars wide enough to show one
            // A bar that rounds to no height, such as one without bytes, is not drawn.
            const int barTop = yOf(barKbPerSecond(bars.bytes[i], perBar));
            if (barTop < bottom)
                fill(dc, x0, barTop, x1, bottom, COLOR_HIGHLIGHT);
        }

        // The expected line, across the bars.
        {
            Chosen pen(dc, CreatePen(PS_SOLID, std::max(s(1), 1), GetSysColor(COLOR_WINDOWTEXT)));
            const int at = yOf(expectedRate);
            MoveToEx(dc, left, at, nullptr);
            LineTo(dc, right, at);
        }

        // A fetch: a thin grey line down its bar and a triangle in the text's
        // colour on the plot's top.
        const std::vector<std::int64_t> marks = history.fetchMarks();
        if (!marks.empty()) {
            Chosen line(dc, CreatePen(PS_SOLID, 1, GetSysColor(COLOR_GRAYTEXT)));
            Chosen brush(dc, CreateSolidBrush(GetSysColor(COLOR_WINDOWTEXT)));
            std::vector<int> xs;
            for (const std::int64_t second : marks) {
                const std::int64_t index = (second - bars.firstSecond) / perBar;
                // The second is compared as well as the index, because integer division rounds
                // towards zero: with bars of 10 seconds from second 100, a fetch at 95 would give
                // index 0 and land in the first bar. One at 127 gives 2, the third bar.
                if (second < bars.firstSecond || index >= static_cast<std::int64_t>(count))
                    continue;
                const int x = (slotLeft(firstSlot + index) + slotLeft(firstSlot + index + 1)) / 2;
                MoveToEx(dc, x, top, nullptr);
                LineTo(dc, x, bottom);
                xs.push_back(x);
            }
            // The triangles wait until all the lines are down, so that no line crosses one. This
            // pen takes the grey one's place for their outlines, while the brush chosen above
            // fills them.
            Chosen outline(dc, CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWTEXT)));
            for (const int x : xs) {
                const POINT triangle[] = {{x - s(4), top}, {x + s(4), top}, {x, top + s(6)}};
                Polygon(dc, triangle, 3);
            }
        }
    }

    // The axes over all.
    {
        Chosen pen(dc, CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWTEXT)));
        MoveToEx(dc, left, top, nullptr);
        LineTo(dc, left, bottom);
        LineTo(dc, right, bottom);
    }
    // The font remains the caller's, who can delete it only once it is out of the DC.
    SelectObject(dc, oldFont);
}

// Makes no window yet. The controller and the hook are held by reference and must outlive this
// object.
TrafficPicture::TrafficPicture(HINSTANCE instance, MainFormController& controller,
                               ExceptionHook& hook, std::string decimalSeparator)
    : instance_(instance), controller_(controller), hook_(hook),
      decimalSeparator_(std::move(decimalSeparator))
{
}

TrafficPicture::~TrafficPicture()
{
    if (hwnd_) {
        // Cleared before DestroyWindow, which still sends messages, so that they do not find this
        // object in the window's user data.
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
    if (font_)
        DeleteObject(font_);
}

void TrafficPicture::create()
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // The whole layout follows the client area's size, so any change of width or height must
    // redraw all of it, not just the uncovered strip.
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = hookedWindowProc<TrafficPicture>;
    wc.hInstance = instance_;
    wc.hIcon = LoadIconW(instance_, MAKEINTRESOURCEW(IDI_TEVRIN));
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    wc.lpszClassName = TEVRIN_TRAFFIC_WINDOW_CLASS;
    RegisterClassExW(&wc);
    // Before the window exists only the system's density is known. Its own is read once it stands
    // on a monitor, and the default size is corrected if they differ: 480 x 260 becomes 720 x 390
    // at 144.
    const int dpi = dpiOf(nullptr);
    hwnd_ = CreateWindowExW(0, TEVRIN_TRAFFIC_WINDOW_CLASS, L"Tevrin - Traffic", WindowStyle,
                            CW_USEDEFAULT, CW_USEDEFAULT, MulDiv(DefaultWidth, dpi, 96),
                            MulDiv(DefaultHeight, dpi, 96), nullptr, nullptr, instance_, this);
    if (!hwnd_)
        throw std::runtime_error("The traffic window could not be created.");
    dpi_ = dpiOf(hwnd_);
    font_ = createShellFont(dpi_);
    if (const auto stored = controller_.trafficGeometry()) {
        // The stored frame is in real pixels, as keepPlace() took it, and is not scaled.
        const RECT wanted{stored->left, stored->top, stored->left + stored->width,
                          stored->top + stored->height};
        const RECT kept = onNearestWorkArea(wanted);
        SetWindowPos(hwnd_, nullptr, kept.left, kept.top, kept.right - kept.left,
                     kept.bottom - kept.top, SWP_NOZORDER | SWP_NOACTIVATE);
    } else if (dpi_ != dpi) {
        SetWindowPos(hwnd_, nullptr, 0, 0, scaled(DefaultWidth), scaled(DefaultHeight),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void TrafficPicture::open()
{
    if (!hwnd_)
        create();
    if (IsIconic(hwnd_))
        ShowWindow(hwnd_, SW_RESTORE);
    else
        ShowWindow(hwnd_, SW_SHOW);
    // Not every way of showing it sends WM_SHOWWINDOW or WM_SIZE.
    shown_ = true;
    minimised_ = false;
    InvalidateRect(hwnd_, nullptr, FALSE);
    SetForegroundWindow(hwnd_);
    SetActiveWindow(hwnd_);
}

// Cheap to call often: changes that arrive before the next WM_PAINT end in a single drawing.
void TrafficPicture::historyChanged()
{
    if (hwnd_ && shown_ && !minimised_)
        InvalidateRect(hwnd_, nullptr, FALSE);
}

void TrafficPicture::keepPlace()
{
    // The place it has when neither minimised nor maximised, as the user left it.
    if (IsIconic(hwnd_) || IsZoomed(hwnd_))
        return;
    RECT frame;
    if (!GetWindowRect(hwnd_, &frame))
        return;
    controller_.setTrafficGeometry(
        {frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top});
}

void TrafficPicture::paint(HDC dc)
{
    RECT client{};
    GetClientRect(hwnd_, &client);
    const int width = client.right;
    const int height = client.bottom;
    if (width <= 0 || height <= 0)
        return;
    // Drawn off screen and put up at once: no flicker each second.
    HDC buffer = CreateCompatibleDC(dc);
    // Made to match the target DC: a new memory DC holds a monochrome bitmap, and one matching
    // that would lose the colours.
    HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
    // Without a buffer the picture is drawn straight to the window, which may flicker but still
    // shows it.
    if (!buffer || !bitmap) {
        if (bitmap)
            DeleteObject(bitmap);
        if (buffer)
            DeleteDC(buffer);
        paintTrafficPicture(dc, width, height, dpi_, font_, controller_.history(),
                            decimalSeparator_);
        return;
    }
    const HGDIOBJ old = SelectObject(buffer, bitmap);
    paintTrafficPicture(buffer, width, height, dpi_, font_, controller_.history(),
                        decimalSeparator_);
    BitBlt(dc, 0, 0, width, height, buffer, 0, 0, SRCCOPY);
    SelectObject(buffer, old);
    DeleteObject(bitmap);
    DeleteDC(buffer);
}

// Cases that return have dealt with the message; those that break only take note of it and let
// DefWindowProcW do its usual work.
LRESULT TrafficPicture::handle(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd_, &ps);
        paint(dc);
        EndPaint(hwnd_, &ps);
        return 0;
    }
    case WM_PRINTCLIENT: {
        // A copy of the window, as PrintWindow asks for.
        RECT client{};
        GetClientRect(hwnd_, &client);
        paintTrafficPicture(reinterpret_cast<HDC>(wParam), client.right, client.bottom, dpi_, font_,
                            controller_.history(), decimalSeparator_);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1; // WM_PAINT covers it all
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        // Limits for the whole frame in pixels of the present density: 320 x 200 becomes 480 x 300
        // at 144.
        info->ptMinTrackSize.x = scaled(MinimumWidth);
        info->ptMinTrackSize.y = scaled(MinimumHeight);
        return 0;
    }
    case WM_SHOWWINDOW:
        shown_ = wParam != FALSE;
        break;
    case WM_SIZE:
        minimised_ = wParam == SIZE_MINIMIZED;
        break;
    case WM_WINDOWPOSCHANGED:
        keepPlace();
        break; // on to WM_SIZE and WM_MOVE
    case WM_CLOSE:
        // Only out of sight: it is made once.
        keepPlace();
        // Returning without DefWindowProcW matters here, since its answer to WM_CLOSE is to
        // destroy the window.
        ShowWindow(hwnd_, SW_HIDE);
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) {
            PostMessageW(hwnd_, WM_CLOSE, 0, 0);
            return 0;
        }
        break;
    case WM_DPICHANGED: {
        // The density and font change before the window is resized, because the resizing sends
        // messages that already use them, such as the one asking for the minimum size.
        dpi_ = HIWORD(wParam);
        if (font_)
            DeleteObject(font_);
        font_ = createShellFont(dpi_);
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        InvalidateRect(hwnd_, nullptr, FALSE);
        return 0;
    }
    default:
        break;
    }
    return DefWindowProcW(hwnd_, msg, wParam, lParam);
}

} // namespace tevrin::win
