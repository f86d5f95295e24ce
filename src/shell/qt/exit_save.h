#pragma once

#include <functional>

namespace tevrin {

// Runs a save when the process leaves through exit() while this object lives:
// Qt's X11 plugin calls exit(1) once the display is gone, and a log-out can
// take the display down before any signal or session-manager request comes.
// The save runs at most once, and never once the object is destroyed, which a
// normal return from main() does before the exit handlers run.
class SaveAtExit {
public:
    explicit SaveAtExit(std::function<void()> save);
    ~SaveAtExit();

    // Registers the exit handler anew. Exit handlers and the destructors of
    // static objects run in the reverse order of their making, so the save
    // runs before the statics made since (Qt makes its logging categories
    // and other state on first use): call it once the save's statics exist.
    void renew();

    SaveAtExit(const SaveAtExit&) = delete;
    SaveAtExit& operator=(const SaveAtExit&) = delete;

private:
    std::function<void()> save_;
};

} // namespace tevrin
