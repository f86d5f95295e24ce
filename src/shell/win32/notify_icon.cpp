#include "shell/win32/notify_icon.h"

#include "core/base/shown_text.h"
#include "core/base/utf8.h"
#include "shell/win32/status_icons.h"

#include <shellapi.h>

namespace tevrin::win {
namespace {

constexpr const char* FirstTip = "Tevrin";
constexpr int FirstIcon = 1;

// The buffers' sizes, each with its terminator.
static_assert(std::size(NOTIFYICONDATAW{}.szTip) == MaxTipUnits + 1);
static_assert(std::size(NOTIFYICONDATAW{}.szInfoTitle) == MaxBalloonTitleUnits + 1);
static_assert(std::size(NOTIFYICONDATAW{}.szInfo) == MaxBalloonTextUnits + 1);

} // namespace

struct NotifyIcon::State {
    State(HWND owner_, UINT callbackMessage_, HINSTANCE instance_)
        : owner(owner_), callbackMessage(callbackMessage_), instance(instance_),
          taskbarCreated(RegisterWindowMessageW(L"TaskbarCreated"))
    {
    }
    HWND owner;
    UINT callbackMessage;
    HINSTANCE instance;
    UINT taskbarCreated;
    int statusIcon = FirstIcon;
    HICON icon = nullptr;
    std::string tip = FirstTip;
    std::vector<Item> items;
    bool present = false;

    NOTIFYICONDATAW data(UINT flags) const
    {
        NOTIFYICONDATAW nid{};
        nid.cbSize = sizeof nid;
        nid.hWnd = owner;
        nid.uID = IconId;
        nid.uFlags = flags;
        nid.uCallbackMessage = callbackMessage;
        nid.hIcon = icon;
        const std::wstring shown = shownTip(tip);
        shown.copy(nid.szTip, std::size(nid.szTip) - 1);
        return nid;
    }

    // Adds the icon when it is not there, changes it when it is. The tray's
    // answer to a change is not examined: a refused one leaves the tray as it was.
    void send()
    {
        NOTIFYICONDATAW nid = data(NIF_MESSAGE | NIF_ICON | NIF_TIP);
        if (present)
            Shell_NotifyIconW(NIM_MODIFY, &nid);
        else
            present = Shell_NotifyIconW(NIM_ADD, &nid) != FALSE;
    }

    void takeIcon(int index)
    {
        HICON next = loadStatusIcon(instance, index, trayIconSize());
        if (next == nullptr)
            return;
        if (icon != nullptr)
            DestroyIcon(icon);
        icon = next;
        statusIcon = index;
    }
};

NotifyIcon::NotifyIcon(HWND owner, UINT callbackMessage, HINSTANCE instance)
    : state_(std::make_unique<State>(owner, callbackMessage, instance))
{
    // In the tray from the main window's creation, with the first picture
    // and the program's name until the switch's state is shown.
    state_->takeIcon(FirstIcon);
    state_->send();
}

NotifyIcon::~NotifyIcon()
{
    if (state_->present) {
        NOTIFYICONDATAW nid = state_->data(0);
        Shell_NotifyIconW(NIM_DELETE, &nid);
    }
    if (state_->icon != nullptr)
        DestroyIcon(state_->icon);
}

void NotifyIcon::show(int statusIcon, const std::string& tipUtf8)
{
    state_->tip = tipUtf8;
    state_->takeIcon(statusIcon);
    state_->send();
}

void NotifyIcon::setIcon(int statusIcon)
{
    state_->takeIcon(statusIcon);
    state_->send();
}

void NotifyIcon::setTip(const std::string& tipUtf8)
{
    state_->tip = tipUtf8;
    state_->send();
}

std::string NotifyIcon::tip() const
{
    return state_->tip;
}

void NotifyIcon::setMenu(std::vector<Item> items)
{
    state_->items = std::move(items);
}

void NotifyIcon::showBalloon(const std::string& titleUtf8, const std::string& textUtf8)
{
    if (!state_->present)
        return;
    // Only the balloon: the icon, tip and callback stay as they are.
    NOTIFYICONDATAW nid = state_->data(NIF_INFO);
    shownUnits(titleUtf8, MaxBalloonTitleUnits).copy(nid.szInfoTitle, MaxBalloonTitleUnits);
    shownUnits(textUtf8, MaxBalloonTextUnits).copy(nid.szInfo, MaxBalloonTextUnits);
    nid.dwInfoFlags = NIIF_INFO | NIIF_NOSOUND;
    Shell_NotifyIconW(NIM_MODIFY, &nid);
}

const std::vector<NotifyIcon::Item>& NotifyIcon::menu() const
{
    return state_->items;
}

bool NotifyIcon::present() const
{
    return state_->present;
}

void NotifyIcon::popupMenu(POINT at)
{
    HMENU menu = createPopupMenu(state_->items);
    if (menu == nullptr)
        return;
    // A menu from the tray closes on a click elsewhere only when its window
    // is the foreground window while it is open, and the empty message after
    // it lets the next one open at the first click.
    SetForegroundWindow(state_->owner);
    const int chosen =
        static_cast<int>(TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, at.x,
                                        at.y, 0, state_->owner, nullptr));
    PostMessageW(state_->owner, WM_NULL, 0, 0);
    DestroyMenu(menu);
    if (chosen != 0 && onCommand)
        onCommand(chosen);
}

bool NotifyIcon::handleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == state_->taskbarCreated && state_->taskbarCreated != 0) {
        // A new taskbar has no icons: add ours again.
        state_->present = false;
        state_->send();
        return true;
    }
    if (msg == state_->callbackMessage) {
        switch (static_cast<UINT>(lParam)) {
        case WM_RBUTTONUP:
        case WM_CONTEXTMENU: {
            POINT at{};
            GetCursorPos(&at);
            popupMenu(at);
            break;
        }
        case WM_LBUTTONDBLCLK:
            if (onDefault) {
                onDefault();
            } else if (onCommand) {
                for (const Item& item : state_->items)
                    if (item.isDefault && !item.separator) {
                        onCommand(item.id);
                        break;
                    }
            }
            break;
        default:
            break; // a single left click, the middle button, moves: nothing
        }
        return true;
    }
    // The menu's commands, also when sent from outside by their ids.
    if (msg == WM_COMMAND && HIWORD(wParam) == 0 && lParam == 0) {
        const int id = LOWORD(wParam);
        for (const Item& item : state_->items)
            if (!item.separator && item.id == id) {
                if (onCommand)
                    onCommand(id);
                return true;
            }
    }
    return false;
}

HMENU createPopupMenu(const std::vector<NotifyIcon::Item>& items)
{
    HMENU menu = CreatePopupMenu();
    if (menu == nullptr)
        return nullptr;
    bool defaultSet = false;
    for (const NotifyIcon::Item& item : items) {
        if (item.separator) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        AppendMenuW(menu, MF_STRING | (item.checked ? MF_CHECKED : MF_UNCHECKED),
                    static_cast<UINT_PTR>(item.id), item.text.c_str());
        // The first item marked default is the one a double click chooses.
        if (item.isDefault && !defaultSet) {
            SetMenuDefaultItem(menu, static_cast<UINT>(item.id), FALSE);
            defaultSet = true;
        }
    }
    return menu;
}

std::wstring shownUnits(std::string_view utf8Text, std::size_t maxUnits)
{
    const std::string_view shown = utf8Text.substr(0, shown::prefixBytes(utf8Text, maxUnits));
    std::wstring out;
    for (std::size_t at = 0; at < shown.size();) {
        const utf8::Decoded decoded = utf8::decode(shown, at);
        const char32_t c = decoded.codePoint;
        if (c > 0xFFFF) {
            out.push_back(static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<wchar_t>(c));
        }
        at += decoded.length;
    }
    return out;
}

} // namespace tevrin::win
