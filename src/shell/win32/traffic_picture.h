#pragma once

#include "core/form/main_form_controller.h"
#include "core/watch/traffic_history.h"

#include <string>
#include <vector>
#include <windows.h>

namespace tevrin {
class ExceptionHook;
}

namespace tevrin::win {

// The picture of history over a client area of width x height pixels at dpi:
// the text lines, a rate axis in Kb/s with round ticks, one bar per second
// or bucket (the newest at the right), the expected line and a mark where
// each keep-alive fetch started; in the system's colours.
void paintTrafficPicture(HDC dc, int width, int height, int dpi, HFONT font,
                         const TrafficHistory& history, const std::string& decimalSeparator);

// The traffic picture's window, made at its first opening and kept (closing
// only hides it). It draws only when it is asked to while in sight: it has no
// timer of its own. Its place and size go to the controller, which stores them.
class TrafficPicture {
public:
    TrafficPicture(HINSTANCE instance, MainFormController& controller, ExceptionHook& hook,
                   std::string decimalSeparator);
    ~TrafficPicture();
    TrafficPicture(const TrafficPicture&) = delete;
    TrafficPicture& operator=(const TrafficPicture&) = delete;

    // Shows the window (made now the first time), up from the taskbar, in
    // front and active.
    void open();
    // The history changed: drawn again if the window is in sight.
    void historyChanged();
    HWND handle() const { return hwnd_; }

private:
    template <typename T>
    friend LRESULT CALLBACK hookedWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT msg, WPARAM wParam, LPARAM lParam);
    void create();
    void keepPlace();
    void paint(HDC dc);
    int scaled(int pixels) const { return MulDiv(pixels, dpi_, 96); }

    HINSTANCE instance_;
    MainFormController& controller_;
    ExceptionHook& hook_;
    std::string decimalSeparator_;
    HWND hwnd_ = nullptr;
    int dpi_ = 96;
    HFONT font_ = nullptr;
    // Kept from WM_SHOWWINDOW and WM_SIZE, so that a tick asks nothing of
    // the window manager.
    bool shown_ = false;
    bool minimised_ = false;
};

} // namespace tevrin::win
