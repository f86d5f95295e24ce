#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include <windows.h>

namespace tevrin::win {

// The program's icon in the notification area: one icon with a tip and a popup menu.
// The tray knows it as icon IconId of the owner window.
class NotifyIcon {
public:
    static constexpr UINT IconId = 1;
    struct Item {
        int id;
        std::wstring text;
        bool checked;
        bool isDefault;
        bool separator;
    };
    // owner: the window that receives the icon's messages (callbackMessage) and WM_COMMAND
    // from the menu; it forwards them to handleMessage().
    NotifyIcon(HWND owner, UINT callbackMessage, HINSTANCE instance);
    ~NotifyIcon(); // removes the icon
    NotifyIcon(const NotifyIcon&) = delete;
    NotifyIcon& operator=(const NotifyIcon&) = delete;

    void show(int statusIcon, const std::string& tipUtf8); // adds or modifies
    void setIcon(int statusIcon);                          // 0..3
    void setTip(const std::string& tipUtf8);               // first 127 characters shown
    std::string tip() const;                               // the whole tip as given
    void setMenu(std::vector<Item> items);                 // the popup menu's items
    const std::vector<Item>& menu() const;                 // as the menu opens them
    // The notification area's balloon over the icon: the information mark,
    // no sound; title and text cut to what its buffers hold. None while the
    // icon is not in the notification area.
    void showBalloon(const std::string& titleUtf8, const std::string& textUtf8);
    // Routes the callback message, TaskbarCreated (re-adds the icon) and the menu's commands.
    // Returns true when it handled msg.
    bool handleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    std::function<void(int id)> onCommand; // a menu item chosen
    std::function<void()> onDefault;       // double click: the default item
    bool present() const;                  // the icon is in the notification area
    // Opens the popup menu at a point of the screen (the tray's right click,
    // or the main window's) and runs the item chosen through onCommand.
    void popupMenu(POINT at);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The popup menu of these items, in their order: check marks, the default
// item drawn bold, separators; each item's command is its id. The caller
// owns it (DestroyMenu).
HMENU createPopupMenu(const std::vector<NotifyIcon::Item>& items);

// What the tray shows of a text: its first maxUnits UTF-16 units, fewer
// rather than a character cut in two.
std::wstring shownUnits(std::string_view utf8Text, std::size_t maxUnits);
// A tip, and a balloon's title and text: what their buffers hold less the terminator.
inline constexpr std::size_t MaxTipUnits = 127;
inline constexpr std::size_t MaxBalloonTitleUnits = 63;
inline constexpr std::size_t MaxBalloonTextUnits = 255;
inline std::wstring shownTip(std::string_view tipUtf8)
{
    return shownUnits(tipUtf8, MaxTipUnits);
}

} // namespace tevrin::win
