#include "shell/win32/main_window.h"

#include "core/base/exception_hook.h"
#include "core/base/timestamp.h"
#include "platform/windows/utf16.h"
#include "shell/win32/about_window.h"
#include "shell/win32/control_ids.h"
#include "shell/win32/hooked_window_proc.h"
#include "shell/win32/traffic_picture.h"
#include "shell/win32/window_metrics.h"
#include "shell/win32/windows_locale.h"

#include <cstdio>

namespace tevrin::win {

// A control's place at 96 dots per inch: left, top, width, height.
struct ControlPlace {
    int id;
    int left, top, width, height;
};

namespace {

constexpr UINT TrayMessage = WM_APP + 1;
constexpr UINT_PTR StatusTimerId = 1;
constexpr DWORD WindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// In tab order (the child list's order is the dialog keys' order): the
// switch, the boxes and buttons, then what takes no focus.
constexpr ControlPlace Places[] = {
    {IDC_BUTTONENABLE, 402, 126, 100, 22},
    {IDC_EDITWEB, 64, 10, 197, 19},
    {IDC_EDITBYTECHECK, 328, 10, 30, 19},
    {IDC_EDITINTERVAL, 428, 10, 30, 19},
    {IDC_CBHANGUP, 13, 46, 164, 15},
    {IDC_EDITHANGUP, 174, 44, 30, 19},
    {IDC_BUTTONTEST, 402, 95, 100, 22},
    // The figures lie in the group box, 11, 82.
    {IDC_LABELEXPECTDATA, 11 + 30, 82 + 22, 82, 13},
    {IDC_LABELCURRENTDATA, 11 + 30, 82 + 44, 83, 13},
    {IDC_LABELEXPECTBANDWIDTH, 11 + 170, 82 + 22, 109, 13},
    {IDC_LABELCURRENTBANDWIDTH, 11 + 170, 82 + 44, 110, 13},
    {IDC_GROUPBOX, 11, 82, 377, 73},
    {IDC_LABEL1, 13, 12, 47, 13},
    {IDC_LABEL2, 266, 12, 57, 13},
    {IDC_LABEL3, 361, 12, 62, 13},
    {IDC_LABEL4, 462, 12, 40, 13},
    {IDC_LABEL5, 208, 46, 36, 13},
    {IDC_DATALOG, 11, 168, 492, 102},
    {IDC_DATAWEB, 11, 282, 492, 103},
};
constexpr int ClientWidth = 515;
constexpr int ClientHeight = 396;

constexpr std::array EditIds{IDC_EDITWEB, IDC_EDITBYTECHECK, IDC_EDITINTERVAL, IDC_EDITHANGUP};

using Part = MainFormTexts::Part;
using Edit = SettingsView::Edit;
using Mark = SettingsView::Mark;

bool isLabel(int id)
{
    switch (id) {
    case IDC_LABEL1:
    case IDC_LABEL2:
    case IDC_LABEL3:
    case IDC_LABEL4:
    case IDC_LABEL5:
    case IDC_LABELEXPECTDATA:
    case IDC_LABELCURRENTDATA:
    case IDC_LABELEXPECTBANDWIDTH:
    case IDC_LABELCURRENTBANDWIDTH:
        return true;
    default:
        return false;
    }
}

} // namespace

MainWindow::MainWindow(HINSTANCE instance, const MainFormParts& parts, ExceptionHook& hook)
    : instance_(instance), hook_(hook), controller_(*this, parts, hook)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // The double click on the figures' group box opens the traffic picture.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = hookedWindowProc<MainWindow>;
    wc.hInstance = instance;
    wc.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_TEVRIN));
    wc.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_TEVRIN), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON),
                                               GetSystemMetrics(SM_CYSMICON), 0));
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = TEVRIN_MAIN_WINDOW_CLASS;
    RegisterClassExW(&wc);

    // Made hidden; FormCreate shows it or leaves it in the tray.
    hwnd_ =
        CreateWindowExW(0, TEVRIN_MAIN_WINDOW_CLASS, L"Tevrin", WindowStyle, CW_USEDEFAULT,
                        CW_USEDEFAULT, ClientWidth, ClientHeight, nullptr, nullptr, instance, this);
    if (!hwnd_)
        throw std::runtime_error("The main window could not be created.");
    dpi_ = dpiOf(hwnd_);
    createControls();
    applyFont();
    layout();

    // The tray entry is there while the window is being created, with the
    // design icon and tip.
    tray_ = std::make_unique<NotifyIcon>(hwnd_, TrayMessage, instance);
    tray_->onCommand = hook_.guard([this](int id) { menuCommand(id); });
    tray_->onDefault = hook_.guard([this] { MenuShowWindowClick(); });
    updateMenu();
    tray_->show(1, controller_.texts().trayTip);
}

MainWindow::~MainWindow()
{
    traffic_.reset();
    tray_.reset();
    if (hwnd_) {
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
    }
    if (font_)
        DeleteObject(font_);
}

void MainWindow::createControls()
{
    const MainFormTexts& texts = controller_.texts();
    const auto make = [this](int id, const wchar_t* cls, const std::wstring& text, DWORD style,
                             DWORD exStyle = 0) {
        CreateWindowExW(exStyle, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                        hwnd_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance_,
                        nullptr);
    };
    const auto edit = [&](int id, Edit which) {
        make(id, L"EDIT", toUtf16Lossy(texts.edit(which)), WS_TABSTOP | ES_AUTOHSCROLL,
             WS_EX_STATICEDGE);
        // No limit of its own: what is stored or pasted comes back out unchanged.
        SendMessageW(control(id), EM_SETLIMITTEXT, 0, 0);
    };
    make(IDC_BUTTONENABLE, L"BUTTON", toUtf16Lossy(texts.buttonEnableCaption),
         WS_TABSTOP | BS_PUSHBUTTON);
    edit(IDC_EDITWEB, Edit::Web);
    edit(IDC_EDITBYTECHECK, Edit::ByteCheck);
    edit(IDC_EDITINTERVAL, Edit::Interval);
    make(IDC_CBHANGUP, L"BUTTON", L"Auto disconnect modem after", WS_TABSTOP | BS_CHECKBOX);
    edit(IDC_EDITHANGUP, Edit::HangUp);
    make(IDC_BUTTONTEST, L"BUTTON", L"Test", WS_TABSTOP | BS_PUSHBUTTON);
    make(IDC_LABELEXPECTDATA, L"STATIC", toUtf16Lossy(texts.labelExpectData), SS_NOPREFIX);
    make(IDC_LABELCURRENTDATA, L"STATIC", toUtf16Lossy(texts.labelCurrentData), SS_NOPREFIX);
    make(IDC_LABELEXPECTBANDWIDTH, L"STATIC", toUtf16Lossy(texts.labelExpectBandwidth),
         SS_NOPREFIX);
    make(IDC_LABELCURRENTBANDWIDTH, L"STATIC", toUtf16Lossy(texts.labelCurrentBandwidth),
         SS_NOPREFIX);
    make(IDC_GROUPBOX, L"BUTTON", toUtf16Lossy(texts.groupBoxCaption), BS_GROUPBOX);
    make(IDC_LABEL1, L"STATIC", L"Webpage", SS_NOPREFIX);
    make(IDC_LABEL2, L"STATIC", L"Expect data", SS_NOPREFIX);
    make(IDC_LABEL3, L"STATIC", L"Kb within last", SS_NOPREFIX);
    make(IDC_LABEL4, L"STATIC", L"seconds", SS_NOPREFIX);
    make(IDC_LABEL5, L"STATIC", L"minutes", SS_NOPREFIX);
    // Read-only, no scroll bars, lines wrap; not tab stops.
    const DWORD view = ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL;
    make(IDC_DATALOG, L"EDIT", std::wstring(), view, WS_EX_CLIENTEDGE);
    make(IDC_DATAWEB, L"EDIT", toUtf16Lossy(texts.page), view, WS_EX_CLIENTEDGE);
    for (int id : {IDC_DATALOG, IDC_DATAWEB})
        SendMessageW(control(id), EM_SETLIMITTEXT, 0, 0);
}

void MainWindow::applyFont()
{
    if (font_)
        DeleteObject(font_);
    font_ = createShellFont(dpi_);
    for (const ControlPlace& place : Places)
        SendMessageW(control(place.id), WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
}

void MainWindow::place(const ControlPlace& place)
{
    HWND box = control(place.id);
    int width = scaled(place.width);
    // Labels size themselves to their text in the window's font.
    if (isLabel(place.id)) {
        const int length = GetWindowTextLengthW(box);
        std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
        GetWindowTextW(box, text.data(), length + 1);
        HDC dc = GetDC(box);
        const HGDIOBJ old = SelectObject(dc, font_);
        SIZE extent{};
        GetTextExtentPoint32W(dc, text.c_str(), length, &extent);
        SelectObject(dc, old);
        ReleaseDC(box, dc);
        width = extent.cx;
    }
    MoveWindow(box, scaled(place.left), scaled(place.top), width, scaled(place.height), TRUE);
}

void MainWindow::placeLabel(int id)
{
    for (const ControlPlace& p : Places) {
        if (p.id == id)
            place(p);
    }
}

void MainWindow::layout()
{
    for (const ControlPlace& p : Places)
        place(p);
    RECT frame{0, 0, scaled(ClientWidth), scaled(ClientHeight)};
    AdjustWindowRectEx(&frame, WindowStyle, FALSE, 0);
    SetWindowPos(hwnd_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainWindow::FormCreate()
{
    controller_.FormCreate();
    // The check box mirrors the menu's mark.
    shown(Part::MenuHangUp);
}

void MainWindow::showAtStartIfAsked()
{
    if (controller_.showAtStart())
        showWindow();
}

std::vector<NotifyIcon::Item> MainWindow::menuItems() const
{
    const MainFormTexts& texts = controller_.texts();
    return {
        {IDM_SHOWWINDOW, L"Show Window", false, true, false},
        {IDM_TRAFFIC, L"Traffic...", false, false, false},
        {IDM_STARTMINIMIZED, L"Start Minimized", texts.mark(Mark::StartMinimized), false, false},
        {IDM_LOADONSTARTUP, L"Load on Startup", texts.mark(Mark::LoadOnStartup), false, false},
        {IDM_HANGUP, L"Auto Disconnect", texts.mark(Mark::HangUp), false, false},
        {IDM_TEVRIN, L"Tevrin...", texts.mark(Mark::Tevrin), false, false},
        {IDM_NOTIFY, L"Notify", texts.notify, false, false},
        {0, std::wstring(), false, false, true},
        {IDM_ABOUT, L"About Tevrin", false, false, false},
        {0, std::wstring(), false, false, true},
        {IDM_EXIT, L"Exit...", false, false, false},
    };
}

void MainWindow::updateMenu()
{
    if (tray_)
        tray_->setMenu(menuItems());
}

void MainWindow::showContextMenu(int x, int y)
{
    HMENU menu = CreatePopupMenu();
    for (const NotifyIcon::Item& item : menuItems()) {
        if (item.separator) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        AppendMenuW(menu, MF_STRING | (item.checked ? MF_CHECKED : 0u),
                    static_cast<UINT_PTR>(item.id), item.text.c_str());
        if (item.isDefault)
            SetMenuDefaultItem(menu, static_cast<UINT>(item.id), FALSE);
    }
    if (x == -1 && y == -1) {
        // From the keyboard: at the window's top left corner.
        POINT corner{0, 0};
        ClientToScreen(hwnd_, &corner);
        x = corner.x;
        y = corner.y;
    }
    const UINT id = static_cast<UINT>(TrackPopupMenu(
        menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, x, y, 0, hwnd_, nullptr));
    DestroyMenu(menu);
    if (id)
        menuCommand(static_cast<int>(id));
}

void MainWindow::menuCommand(int id)
{
    switch (id) {
    case IDM_SHOWWINDOW:
        MenuShowWindowClick();
        return;
    case IDM_TRAFFIC:
        MenuTrafficClick();
        return;
    case IDM_NOTIFY:
        controller_.MenuNotifyClick();
        return;
    case IDM_STARTMINIMIZED:
        controller_.MenuStartMinimizedClick();
        return;
    case IDM_LOADONSTARTUP:
        controller_.MenuLoadOnStartupClick();
        return;
    case IDM_HANGUP:
        controller_.MenuHangUpClick();
        return;
    case IDM_TEVRIN:
        controller_.MenuTevrinClick();
        return;
    case IDM_ABOUT:
        if (about_)
            about_->showAbout();
        return;
    case IDM_EXIT:
        controller_.MenuExitClick();
        return;
    default:
        return;
    }
}

void MainWindow::MenuShowWindowClick()
{
    showWindow();
}

void MainWindow::MenuTrafficClick()
{
    // Made at the first opening: a program that never shows it pays nothing for it.
    if (!traffic_)
        traffic_ = std::make_unique<TrafficPicture>(instance_, controller_, hook_,
                                                    userLocaleFormats().decimalSeparator());
    traffic_->open();
}

void MainWindow::GroupBoxDblClick(POINT at)
{
    // A group box lets the mouse through to the window (it answers
    // HTTRANSPARENT), and so do the labels inside it: the window sees the
    // double click and looks where it fell.
    RECT box;
    GetWindowRect(control(IDC_GROUPBOX), &box);
    MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&box), 2);
    if (PtInRect(&box, at))
        MenuTrafficClick();
}

bool MainWindow::dialogMessage(MSG& msg)
{
    if (!hwnd_ || (msg.hwnd != hwnd_ && !IsChild(hwnd_, msg.hwnd)))
        return false;
    return IsDialogMessageW(hwnd_, &msg) != FALSE;
}

void MainWindow::command(int id, int code, HWND)
{
    if (code == EN_CHANGE) {
        if (settingText_)
            return;
        const std::string text = controlText(id);
        switch (id) {
        case IDC_EDITWEB:
            controller_.EditWebChange(text);
            return;
        case IDC_EDITBYTECHECK:
            controller_.EditByteCheckChange(text);
            return;
        case IDC_EDITINTERVAL:
            controller_.EditIntervalChange(text);
            return;
        case IDC_EDITHANGUP:
            controller_.EditHangUpChange(text);
            return;
        default:
            return;
        }
    }
    if (code != BN_CLICKED)
        return;
    switch (id) {
    case IDC_CBHANGUP: {
        // A plain check box: the mark follows the controller, not the click.
        const bool checked = SendMessageW(control(id), BM_GETCHECK, 0, 0) != BST_CHECKED;
        controller_.cbHangUpClick(checked);
        shown(Part::MenuHangUp);
        return;
    }
    case IDC_BUTTONTEST:
        controller_.ButtonTestClick();
        return;
    case IDC_BUTTONENABLE:
        controller_.ButtonEnableClick();
        return;
    case IDCANCEL:
        // Esc: as the close box, into the tray.
        PostMessageW(hwnd_, WM_CLOSE, 0, 0);
        return;
    default:
        if (id >= IDM_SHOWWINDOW && id <= IDM_NOTIFY)
            menuCommand(id);
        return;
    }
}

LRESULT MainWindow::handle(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (tray_ && tray_->handleMessage(msg, wParam, lParam))
        return 0;
    switch (msg) {
    case WM_COMMAND:
        command(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
        return 0;
    case WM_TIMER:
        if (wParam == StatusTimerId) {
            controller_.TimerStatusTimer();
            return 0;
        }
        break;
    case WM_LBUTTONDBLCLK:
        GroupBoxDblClick(
            POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        return 0;
    case WM_CONTEXTMENU:
        showContextMenu(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        return 0;
    case WM_SYSCOMMAND:
        // Minimising takes the program into the tray, when there is one.
        if ((wParam & 0xFFF0) == SC_MINIMIZE && tray_ && tray_->present()) {
            minimizeApplication();
            return 0;
        }
        break;
    case WM_SHOWWINDOW:
        if (wParam) {
            controller_.windowShowing();
            showCaption();
        }
        break;
    case WM_CLOSE:
        // The close box, Alt+F4, Esc: into the tray until Exit or the
        // session's end unbinds the close query.
        // The tray icon stays until the window goes, after the loop: this may
        // run inside the icon's own menu.
        if (controller_.closeRequested())
            ShowWindow(hwnd_, SW_HIDE);
        return 0;
    case WM_QUERYENDSESSION:
        // Yes, and the settings saved now: the session may end as soon as
        // the answer is given, even if another program later cancels it.
        controller_.WMQueryEndSession();
        return TRUE;
    case WM_ENDSESSION:
        if (wParam && !controller_.closing())
            controller_.WMQueryEndSession();
        return 0;
    case WM_DPICHANGED: {
        dpi_ = HIWORD(wParam);
        applyFont();
        layout();
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_CTLCOLORSTATIC:
        // The labels and the read-only views on the button face, as the window.
        SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    default:
        break;
    }
    return DefWindowProcW(hwnd_, msg, wParam, lParam);
}

// --- the view the controller sees ------------------------------------------------

std::string MainWindow::controlText(int id) const
{
    HWND box = control(id);
    const int length = GetWindowTextLengthW(box);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(box, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    return toUtf8(text);
}

void MainWindow::setControlText(int id, const std::string& utf8)
{
    SetWindowTextW(control(id), toUtf16Lossy(utf8).c_str());
}

bool MainWindow::onScreen() const
{
    return IsWindowVisible(hwnd_) && !IsIconic(hwnd_);
}

void MainWindow::showCaption()
{
    SetWindowTextW(hwnd_, toUtf16Lossy(controller_.texts().caption()).c_str());
}

void MainWindow::shown(MainFormTexts::Part part)
{
    const MainFormTexts& texts = controller_.texts();
    switch (part) {
    case Part::EditWeb:
    case Part::EditByteCheck:
    case Part::EditInterval:
    case Part::EditHangUp: {
        const auto edit =
            static_cast<Edit>(static_cast<int>(part) - static_cast<int>(Part::EditWeb));
        // The controller has run the change handling already.
        settingText_ = true;
        setControlText(EditIds.at(static_cast<std::size_t>(edit)), texts.edit(edit));
        settingText_ = false;
        return;
    }
    case Part::MenuStartMinimized:
    case Part::MenuLoadOnStartup:
    case Part::MenuTevrin:
    case Part::MenuNotify:
        updateMenu();
        return;
    case Part::MenuHangUp:
        updateMenu();
        SendMessageW(control(IDC_CBHANGUP), BM_SETCHECK,
                     texts.mark(Mark::HangUp) ? BST_CHECKED : BST_UNCHECKED, 0);
        return;
    case Part::GroupBox:
        setControlText(IDC_GROUPBOX, texts.groupBoxCaption);
        return;
    case Part::LabelExpectData:
        setControlText(IDC_LABELEXPECTDATA, texts.labelExpectData);
        placeLabel(IDC_LABELEXPECTDATA);
        return;
    case Part::LabelExpectBandwidth:
        setControlText(IDC_LABELEXPECTBANDWIDTH, texts.labelExpectBandwidth);
        placeLabel(IDC_LABELEXPECTBANDWIDTH);
        return;
    case Part::LabelCurrentData:
        setControlText(IDC_LABELCURRENTDATA, texts.labelCurrentData);
        placeLabel(IDC_LABELCURRENTDATA);
        return;
    case Part::LabelCurrentBandwidth:
        setControlText(IDC_LABELCURRENTBANDWIDTH, texts.labelCurrentBandwidth);
        placeLabel(IDC_LABELCURRENTBANDWIDTH);
        return;
    case Part::ButtonEnable:
        setControlText(IDC_BUTTONENABLE, texts.buttonEnableCaption);
        return;
    case Part::DataWeb:
        setControlText(IDC_DATAWEB, texts.page);
        return;
    case Part::Caption:
        // A title bar nobody sees is not worth the work each second; it is
        // put up when the window shows.
        if (onScreen())
            showCaption();
        return;
    case Part::TrayTip:
        if (tray_)
            tray_->setTip(texts.trayTip);
        return;
    case Part::StatusIcon:
        if (tray_ && texts.statusIcon)
            tray_->setIcon(static_cast<int>(*texts.statusIcon));
        return;
    case Part::TrafficHistory:
        if (traffic_)
            traffic_->historyChanged();
        return;
    }
}

void MainWindow::notify(const std::string& title, const std::string& text)
{
    if (tray_)
        tray_->showBalloon(title, text);
}

void MainWindow::clearLog()
{
    log_.clear();
    SetWindowTextW(control(IDC_DATALOG), L"");
}

void MainWindow::logLine(const std::string& line)
{
    // Standard error gets the line as the log bounds its copy, as on Linux.
    std::string copy;
    const LogLines::Change change = log_.add(line, &copy);
    logToStandardErrorOnly(copy);
    const std::wstring inserted = toUtf16Lossy(change.inserted);
    HWND box = control(IDC_DATALOG);
    // In at the top, and the oldest cut off at the bottom: the control's
    // text is never set whole, which would cost the whole log each line.
    SendMessageW(box, EM_SETSEL, 0, 0);
    SendMessageW(box, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(inserted.c_str()));
    if (static_cast<std::size_t>(GetWindowTextLengthW(box)) > change.keptChars) {
        SendMessageW(box, EM_SETSEL, static_cast<WPARAM>(change.keptChars), -1);
        SendMessageW(box, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L""));
    }
    // The newest line in sight.
    SendMessageW(box, EM_SETSEL, 0, 0);
    SendMessageW(box, EM_SCROLLCARET, 0, 0);
}

void MainWindow::logToStandardErrorOnly(const std::string& line)
{
    std::fputs(line.c_str(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

std::string MainWindow::timestamp() const
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    const LocalDateTime when{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
    return tevrin::timestamp(when, userLocaleFormats());
}

bool MainWindow::windowShown() const
{
    return IsWindowVisible(hwnd_) != FALSE;
}

void MainWindow::startStatusTimer()
{
    SetTimer(hwnd_, StatusTimerId, 1000, nullptr);
}

RECT MainWindow::normalPlace() const
{
    // The place it has when not minimised, hidden or not.
    WINDOWPLACEMENT place{};
    place.length = sizeof place;
    GetWindowPlacement(hwnd_, &place);
    return place.rcNormalPosition;
}

int MainWindow::windowLeft() const
{
    return normalPlace().left;
}

int MainWindow::windowTop() const
{
    return normalPlace().top;
}

void MainWindow::moveWindow(int left, int top)
{
    RECT frame;
    GetWindowRect(hwnd_, &frame);
    OffsetRect(&frame, left - frame.left, top - frame.top);
    const RECT kept = onNearestWorkArea(frame);
    SetWindowPos(hwnd_, nullptr, kept.left, kept.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The monitor there may have another density.
    const int dpi = dpiOf(hwnd_);
    if (dpi != dpi_) {
        dpi_ = dpi;
        applyFont();
        layout();
    }
}

void MainWindow::showWindow()
{
    if (IsIconic(hwnd_))
        ShowWindow(hwnd_, SW_RESTORE);
    else
        ShowWindow(hwnd_, SW_SHOW);
    SetForegroundWindow(hwnd_);
    SetFocus(control(IDC_BUTTONENABLE));
}

void MainWindow::startMinimized()
{
    // In the tray: hidden, no taskbar button, until "Show Window".
    minimizeApplication();
}

void MainWindow::minimizeApplication()
{
    if (tray_ && tray_->present())
        ShowWindow(hwnd_, SW_HIDE);
    else
        ShowWindow(hwnd_, SW_MINIMIZE);
}

void MainWindow::closeWindow()
{
    SendMessageW(hwnd_, WM_CLOSE, 0, 0);
}

void MainWindow::endProgram()
{
    PostQuitMessage(0);
}

} // namespace tevrin::win
