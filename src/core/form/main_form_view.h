#pragma once

#include "core/form/main_form_texts.h"

#include <string>

namespace tevrin {

// What the form controller asks of a shell's main window: its controls show
// the texts model, and the window does what its platform does with windows.
class MainFormView {
public:
    virtual ~MainFormView() = default;

    // A part of the texts model changed; the control that shows it, if it
    // has been made, shows it now.
    virtual void shown(MainFormTexts::Part part) = 0;

    // The status log: emptied, a line inserted above all older ones (and
    // copied to standard error), or a line for standard error alone, when
    // the window may no longer be usable; the timestamp that begins lines.
    virtual void clearLog() = 0;
    virtual void logLine(const std::string& line) = 0;
    virtual void logToStandardErrorOnly(const std::string& line) = 0;
    virtual std::string timestamp() const = 0;

    // Whether the window is seen now (the current figures wait while not).
    virtual bool windowShown() const = 0;
    // Switches TimerStatus on; from then on TimerStatusTimer runs every second.
    virtual void startStatusTimer() = 0;

    // The window's place on the screen, as the settings keep it.
    virtual int windowLeft() const = 0;
    virtual int windowTop() const = 0;
    virtual void moveWindow(int left, int top) = 0;

    // Start-up: the window shown, or started minimised (into the tray, or
    // iconified where there is none).
    virtual void showWindow() = 0;
    virtual void startMinimized() = 0;
    // The close the user asked for: the window goes into the tray (or is
    // iconified), the program goes on.
    virtual void minimizeApplication() = 0;
    // Closes the window for real; the shell then asks closeRequested().
    virtual void closeWindow() = 0;
    // The close has run: the program ends.
    virtual void endProgram() = 0;

    // One desktop notification (Linux: the desktop's notification service,
    // or the tray's own message; Windows: the notification area's balloon),
    // never a modal box and no sound of our own. Only called while the
    // Notify mark is on.
    virtual void notify(const std::string& title, const std::string& text) = 0;
};

} // namespace tevrin
