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

    void LoadSettings();
    void SaveSettings();
    // Writes (true) or deletes (false) the autostart entry at once.
    void writeAutostart(bool present);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace tevrin
