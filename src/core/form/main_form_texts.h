#pragma once

#include "core/settings/settings.h"
#include "core/watch/keep_alive_state.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tevrin {

// What each control of the main window shows, UTF-8. The controller writes
// it and says which part changed; a control shows its part, and one made
// later (the shell makes its controls when the window first shows) reads it
// then, so that nothing is laid out for a window nobody has seen.
struct MainFormTexts {
    // The parts, each named for the control that shows it.
    enum class Part {
        EditWeb,
        EditByteCheck,
        EditInterval,
        EditHangUp,
        MenuStartMinimized,
        MenuLoadOnStartup,
        MenuHangUp, // and cbHangUp, which shows the same mark
        MenuTevrin,
        GroupBox,
        LabelExpectData,
        LabelExpectBandwidth,
        LabelCurrentData,
        LabelCurrentBandwidth,
        ButtonEnable,
        DataWeb,
        Caption,
        TrayTip,
        StatusIcon,
        // Beside the main window's own: the Notify menu item's mark, and the
        // traffic history (a shown traffic picture redraws; a hidden one
        // does nothing).
        MenuNotify,
        TrafficHistory,
    };
    static constexpr Part partOf(SettingsView::Edit edit)
    {
        return static_cast<Part>(static_cast<int>(Part::EditWeb) + static_cast<int>(edit));
    }
    static constexpr Part partOf(SettingsView::Mark mark)
    {
        return static_cast<Part>(static_cast<int>(Part::MenuStartMinimized) +
                                 static_cast<int>(mark));
    }

    // The four boxes, in the order of SettingsView::Edit.
    std::array<std::string, 4> edits;
    // The four check items, in the order of SettingsView::Mark.
    std::array<bool, 4> marks{};
    std::string groupBoxCaption;
    std::string labelExpectData;
    std::string labelExpectBandwidth;
    std::string labelCurrentData;
    std::string labelCurrentBandwidth;
    std::string buttonEnableCaption = "Enable";
    std::string page;
    // The tray entry's tip, and its icon (none: the design icon).
    std::string trayTip = "Tevrin";
    std::optional<KeepAliveState> statusIcon;
    // The session clock the tick gave last, kept as a number: a title
    // nobody sees is not worth formatting each second.
    std::optional<std::int64_t> sessionClock;
    // The Notify menu item's mark: word on the desktop when the line goes.
    bool notify = false;

    const std::string& edit(SettingsView::Edit which) const
    {
        return edits.at(static_cast<std::size_t>(which));
    }
    bool mark(SettingsView::Mark which) const { return marks.at(static_cast<std::size_t>(which)); }
    // The window's title: the session clock's, "Tevrin" before the first.
    std::string caption() const;
};

} // namespace tevrin
