#pragma once

#include "core/form/log_lines.h"
#include "core/form/main_form_controller.h"
#include "shell/win32/notify_icon.h"

#include <array>
#include <memory>
#include <string>
#include <vector>
#include <windows.h>

namespace tevrin {
class ExceptionHook;
}

namespace tevrin::win {

class AboutWindow;
class TrafficPicture;
struct ControlPlace;

// The main window: its controls, their events and the Win32 window's
// behaviour; everything else is the controller's, whose texts it shows.
class MainWindow : private MainFormView {
public:
    MainWindow(HINSTANCE instance, const MainFormParts& parts, ExceptionHook& hook);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    HWND handle() const { return hwnd_; }
    MainFormController& controller() { return controller_; }
    void setAboutWindow(AboutWindow* about) { about_ = about; }

    // The start-up steps, then the window shown unless it starts in the tray.
    void FormCreate();
    void showAtStartIfAsked();
    // "Show Window": out of the tray (or up from the taskbar) and in front.
    void MenuShowWindowClick();
    // "Traffic...": the traffic picture, made at the first opening, shown and in front.
    void MenuTrafficClick();
    // A double click at a point of the window's client area: on the figures'
    // group box it opens the traffic picture.
    void GroupBoxDblClick(POINT at);
    // The traffic picture, once it has been opened.
    TrafficPicture* trafficPicture() { return traffic_.get(); }
    // The dialog keys (Tab, Esc) of the window's controls; true when taken.
    bool dialogMessage(MSG& msg);

    const LogLines& log() const { return log_; }
    // The program's icon is in the notification area.
    bool trayIconPresent() const { return tray_ && tray_->present(); }
    const NotifyIcon& trayIcon() const { return *tray_; }

private:
    template <typename T>
    friend LRESULT CALLBACK hookedWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT msg, WPARAM wParam, LPARAM lParam);
    void createControls();
    void layout();
    void place(const ControlPlace& place);
    // A label that shows a new text takes its width.
    void placeLabel(int id);
    void applyFont();
    int scaled(int pixels) const { return MulDiv(pixels, dpi_, 96); }
    void command(int id, int code, HWND control);
    void menuCommand(int id);
    std::vector<NotifyIcon::Item> menuItems() const;
    void updateMenu();
    void showContextMenu(int x, int y);
    HWND control(int id) const { return GetDlgItem(hwnd_, id); }
    void setControlText(int id, const std::string& utf8);
    std::string controlText(int id) const;
    void showCaption();
    bool onScreen() const;
    RECT normalPlace() const;

    // MainFormView
    void shown(MainFormTexts::Part part) override;
    void clearLog() override;
    void logLine(const std::string& line) override;
    void logToStandardErrorOnly(const std::string& line) override;
    std::string timestamp() const override;
    bool windowShown() const override;
    void startStatusTimer() override;
    int windowLeft() const override;
    int windowTop() const override;
    void moveWindow(int left, int top) override;
    void showWindow() override;
    void startMinimized() override;
    void minimizeApplication() override;
    void closeWindow() override;
    void endProgram() override;
    void notify(const std::string& title, const std::string& text) override;

    HINSTANCE instance_;
    ExceptionHook& hook_;
    HWND hwnd_ = nullptr;
    int dpi_ = 96;
    HFONT font_ = nullptr;
    // The edit control breaks its lines with CR LF.
    LogLines log_{"\r\n"};
    std::unique_ptr<NotifyIcon> tray_;
    std::unique_ptr<TrafficPicture> traffic_;
    AboutWindow* about_ = nullptr;
    // Set while the program puts a text into an edit box: its change handling
    // has run already.
    bool settingText_ = false;
    MainFormController controller_;
};

} // namespace tevrin::win
