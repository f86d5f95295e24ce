#include "app/exit_save.h"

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

} // namespace

SaveAtExit::SaveAtExit(std::function<void()> save) : save_(std::move(save))
{
    static const bool registered = std::atexit(saveAtExit) == 0;
    if (registered)
        g_armed.store(&save_);
}

SaveAtExit::~SaveAtExit()
{
    std::function<void()>* mine = &save_;
    g_armed.compare_exchange_strong(mine, nullptr);
}

} // namespace tevrin
