#include "shell/qt/font_warm_up.h"

#include "shell/qt/window_font.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>
#include <fontconfig/fontconfig.h>
#include <pthread.h>
#include <system_error>

namespace tevrin {

FontWarmUp::FontWarmUp()
{
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        // No thread to be had: Qt reads it all itself when first asked.
    }
}

FontWarmUp::~FontWarmUp()
{
    wait();
}

void FontWarmUp::fillFontList()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (next_ == Next::Undecided)
        next_ = Next::Fill;
    decided_.notify_one();
}

void FontWarmUp::wait()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (next_ == Next::Undecided)
            next_ = Next::Stop;
        decided_.notify_one();
    }
    if (thread_.joinable())
        thread_.join();
}

void FontWarmUp::run()
{
    pthread_setname_np(pthread_self(), "FontWarmUp");
    // What fails here fails again, and is reported, where Qt asks for it.
    FcInit();
    std::unique_lock<std::mutex> lock(mutex_);
    decided_.wait(lock, [this] { return next_ != Next::Undecided; });
    const bool fill = next_ == Next::Fill;
    lock.unlock();
    if (!fill)
        return;
    QFontDatabase::families();
    // The window's face: which families stand in for its characters is
    // worked out once, and kept for every thread.
    (void)QFontMetrics(mainWindowFont()).height();
}

} // namespace tevrin
