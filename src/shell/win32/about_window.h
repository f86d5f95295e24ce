#pragma once

#include <memory>
#include <string>
#include <windows.h>

namespace tevrin::win {

// The About window: a frameless 500 x 350 picture, topmost, with no taskbar
// button, moved by dragging it with the left button (the system's move
// command), hidden by a double click or Escape. Made hidden at start-up; the
// picture is decoded at its first showing.
// It is a top-level window of its own rather than owned by the main window:
// an owned window would go with the main window when that is minimised.
// Its window class is "TevrinAboutWindow", by which another process finds it.
class AboutWindow {
public:
    static constexpr const wchar_t* ClassName = L"TevrinAboutWindow";
    static constexpr int Width = 500;
    static constexpr int Height = 350;

    AboutWindow(HINSTANCE instance, HWND owner);
    ~AboutWindow();
    AboutWindow(const AboutWindow&) = delete;
    AboutWindow& operator=(const AboutWindow&) = delete;

    // Shows it without waiting for it: centred on the screen the first time,
    // where it last was after that; one already shown is brought to the front.
    void showAbout();
    HWND handle() const;
    // Why the picture could not be decoded (empty when it was, or before the
    // first showing). The window works either way, with no picture.
    std::string pictureError() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace tevrin::win
