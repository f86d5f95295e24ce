#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace tevrin {

// The window's first text needs the font configuration read (fontconfig's
// files and caches) and Qt's list of fonts filled, several milliseconds of
// work that waits on nothing the UI thread does. This reads the configuration
// on a thread of its own while the display connection is being made, and
// fills Qt's list (whose functions are thread-safe) as soon as the
// application object stands, while the UI thread builds the tray icon.
//
// Made before the application object; fillFontList() once that stands, and
// wait() before it goes. Where no thread can be started, nothing is done
// ahead and Qt does it all when first asked.
class FontWarmUp {
public:
    FontWarmUp();
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

    // The application object stands: Qt's font list may be filled now.
    void fillFontList();
    // Returns once the thread has ended; without fillFontList() it only reads
    // the configuration.
    void wait();

private:
    enum class Next { Undecided, Fill, Stop };
    void run();

    std::mutex mutex_;
    std::condition_variable decided_;
    Next next_ = Next::Undecided;
    std::thread thread_;
};

} // namespace tevrin
