#pragma once

#include <memory>
#include <windows.h>

namespace tevrin::win {

// The About window: frameless, owned by the main window, topmost, moved by dragging.
class AboutWindow {
public:
    AboutWindow(HINSTANCE instance, HWND owner);
    ~AboutWindow();
    AboutWindow(const AboutWindow&) = delete;
    AboutWindow& operator=(const AboutWindow&) = delete;

    void showAbout();
    HWND handle() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace tevrin::win
