#pragma once

#include "core/settings/defaults.h"
#include "core/settings/my_reg.h"

#include <optional>
#include <string>
#include <string_view>

namespace tevrin {

// What the persisted settings need of the main window.
class SettingsView {
public:
    enum class Edit { Web, ByteCheck, Interval, HangUp };
    enum class Mark { StartMinimized, LoadOnStartup, HangUp, Tevrin };

    virtual ~SettingsView() = default;

    virtual int windowTop() const = 0;
    virtual int windowLeft() const = 0;
    virtual void moveWindow(int left, int top) = 0;

    // The box's text, UTF-8.
    virtual std::string editText(Edit edit) const = 0;
    // Sets the box's text; when that changes it, the box's change handling
    // runs at once and may throw, which ends the load.
    virtual void loadEditText(Edit edit, std::string_view text) = 0;

    virtual bool mark(Mark mark) const = 0;
    virtual void setMark(Mark mark, bool on) = 0;
};

// Values kept beside the ten, read after them (only when all ten loaded)
// and written after them (only when they were read).
class AddedSettings {
public:
    virtual ~AddedSettings() = default;
    virtual void loadAdded(TMyReg& reg) = 0;
    virtual void writeAdded(TMyReg& reg) const = 0;
};

// The ten values kept between runs: the window's place (section "Position")
// and the four edit texts and four check marks (section "Option"), read once
// at start-up and written once at the real close.
class PersistedSettings {
public:
    PersistedSettings(TMyReg& reg, SettingsView& view, AddedSettings* added = nullptr)
        : reg_(reg), view_(view), added_(added)
    {
    }

    // Reads the values in order into the window. An exception from a box's
    // change handling leaves this function; the values after it stay unread.
    void LoadSettings();

    // Writes the values back, in the same order: the texts exactly as they
    // stand, the marks as 1 or 0. Only the values that LoadSettings finished
    // are written: a value that was never loaded (or whose loading threw)
    // still holds the window's initial content, not the user's setting, so
    // the stored one is left as it is.
    // The writes stay silent; what the first one that was not done met is
    // the answer (nothing when all were done).
    std::optional<RegWriteFailure> SaveSettings();

    // How many of the ten values, counted in order, the last load finished.
    int loadedCount() const { return loaded_; }

private:
    void writeValues();

    TMyReg& reg_;
    SettingsView& view_;
    AddedSettings* added_;
    int loaded_ = 0;
    bool addedLoaded_ = false;
};

} // namespace tevrin
