#pragma once

#include "app/platform.h"

#include <memory>

namespace tevrin {

class TMainForm;

// The ten settings and the autostart entry, as the main window keeps them:
// loads them into its controls at start-up and saves them at close.
class MainFormSettings {
public:
    MainFormSettings(TMainForm& form, const Platform& platform);
    ~MainFormSettings();

    // Where a save that could not write the settings says so: in the status
    // log (which copies its lines to standard error), or, when the window
    // may no longer be usable, on standard error alone, through the log's
    // category. The line names the hive's file and the system's reason.
    enum class SaveReport { StatusLog, StandardErrorOnly };

    void LoadSettings();
    void SaveSettings(SaveReport report = SaveReport::StatusLog);
    // Writes (true) or deletes (false) the autostart entry at once. A program
    // path that the entry cannot name is refused with a line in the log.
    void writeAutostart(bool present);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace tevrin
