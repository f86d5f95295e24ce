/*
 * Carries the window's place, its edit texts and its check marks between the registry and the
 * view, in one fixed order. Loading counts each value once it has reached the view, and saving
 * walks the same tables and stops at that count. The two tables' order is therefore part of the
 * contract: both directions must go through them alike, position first.
 */
#include "core/settings/settings.h"

#include "core/settings/my_reg.h"

#include <array>

namespace tevrin {

namespace {

using Edit = SettingsView::Edit;
using Mark = SettingsView::Mark;

constexpr std::string_view Position = "Position";
constexpr std::string_view Option = "Option";

constexpr int DefaultTop = 50;
constexpr int DefaultLeft = 50;
constexpr int PositionCount = 2;

struct TextSetting {
    Edit edit;
    const char* name;
    const char* def;
};
constexpr std::array<TextSetting, 4> Texts = {{
    {Edit::Web, "Web", DefaultWebPage},
    {Edit::ByteCheck, "ByteCheck", DefaultByteCheck},
    {Edit::Interval, "Interval", DefaultInterval},
    {Edit::HangUp, "Disconnect", DefaultHangUp},
}};

struct MarkSetting {
    Mark mark;
    const char* name;
};
constexpr std::array<MarkSetting, 4> Marks = {{
    {Mark::StartMinimized, "StartMinimized"},
    {Mark::LoadOnStartup, "LoadOnStartup"},
    {Mark::HangUp, "HangUp"},
    {Mark::Tevrin, "Tevrin"},
}};

} // namespace

void PersistedSettings::LoadSettings()
{
    loaded_ = 0;
    addedLoaded_ = false;
    const int top = reg_.ReadInteger(Position, "MainTop", DefaultTop);
    const int left = reg_.ReadInteger(Position, "MainLeft", DefaultLeft);
    view_.moveWindow(left, top);
    // The position counts as a whole, after the move: if moveWindow throws, the count stays 0 and
    // a save writes nothing.
    loaded_ = PositionCount;
    for (const TextSetting& t : Texts) {
        const std::string text = reg_.ReadString(Option, t.name, t.def);
        view_.loadEditText(t.edit, text);
        ++loaded_;
    }
    for (const MarkSetting& m : Marks) {
        view_.setMark(m.mark, reg_.ReadBool(Option, m.name, false));
        ++loaded_;
    }
    if (added_) {
        added_->loadAdded(reg_);
        addedLoaded_ = true;
    }
}

std::optional<RegWriteFailure> PersistedSettings::SaveSettings()
{
    reg_.takeWriteFailure(); // an earlier write's failure is not this save's
    writeValues();
    return reg_.takeWriteFailure();
}

void PersistedSettings::writeValues()
{
    if (loaded_ < PositionCount)
        return;
    // The window's last known place, also while it is hidden in the tray.
    reg_.WriteInteger(Position, "MainTop", view_.windowTop());
    reg_.WriteInteger(Position, "MainLeft", view_.windowLeft());
    int next = PositionCount;
    for (const TextSetting& t : Texts) {
        // If the Interval text throws while loading, loaded_ stays at 4: place, Web and ByteCheck.
        // Saving then writes Web at 2 and ByteCheck at 3, and returns at 4 before Interval.
        if (next++ >= loaded_)
            return;
        reg_.WriteString(Option, t.name, view_.editText(t.edit));
    }
    for (const MarkSetting& m : Marks) {
        if (next++ >= loaded_)
            return;
        reg_.WriteBool(Option, m.name, view_.mark(m.mark));
    }
    if (added_ && addedLoaded_)
        added_->writeAdded(reg_);
}

} // namespace tevrin
