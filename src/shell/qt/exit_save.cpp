#include "shell/qt/exit_save.h"

#include <atomic>
#include <cstdlib>
#include <utility>

namespace tevrin {

namespace {

std::atomic<std::function<void()>*> g_armed{nullptr};

void saveAtExit()
{
    // Taken out first, so that an exit() from inside the save cannot repeat it.
    std::function<void()>* save = g_armed.exchange(nullptr);
    if (!save)
        return;
    try {
        (*save)();
    } catch (...) {
        // The process is ending; there is nowhere left to report to.
    }
}

// Each registration takes a slot of the C library's list; a few suffice.
constexpr int MaxRegistrations = 16;
int g_registrations = 0;

bool registerHandler()
{
    if (g_registrations >= MaxRegistrations || std::atexit(saveAtExit) != 0)
        return false;
    ++g_registrations;
    return true;
}

} // namespace

SaveAtExit::SaveAtExit(std::function<void()> save) : save_(std::move(save))
{
    if (registerHandler())
        g_armed.store(&save_);
}

void SaveAtExit::renew()
{
    if (g_armed.load() == &save_)
        registerHandler();
}

SaveAtExit::~SaveAtExit()
{
    std::function<void()>* mine = &save_;
    g_armed.compare_exchange_strong(mine, nullptr);
}

} // namespace tevrin
