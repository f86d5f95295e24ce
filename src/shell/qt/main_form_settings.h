#pragma once

#include "shell/qt/platform.h"

#include <QString>
#include <array>
#include <functional>
#include <memory>

class QAction;
class QLineEdit;
class QWidget;

namespace tevrin {

class LogDocument;

// An edit box's text, with the handling that its change runs (none for
// EditWeb): typing runs it through the box's signal, the settings' load
// directly. Until the window first shows there is no box, and the text is
// kept here; from then on the box holds it.
class EditBox {
public:
    // `changed` is handed the text the box changed to.
    EditBox(QString text, std::function<void(const QString&)> changed);

    QString text() const;
    // Sets the text without the change handling.
    void setText(const QString& text);
    const std::function<void(const QString&)>& changed() const { return changed_; }

    // The box made for it takes the text.
    void attach(QLineEdit* box);
    QLineEdit* box() const { return box_; }

private:
    QLineEdit* box_ = nullptr;
    QString text_;
    std::function<void(const QString&)> changed_;
};

// What the settings read and write of the main window.
struct MainFormControls {
    QWidget* window = nullptr;  // its place on the screen
    LogDocument* log = nullptr; // where a save or an autostart entry that failed says so
    // In the order of SettingsView::Edit and SettingsView::Mark.
    std::array<EditBox*, 4> edits{};
    std::array<QAction*, 4> marks{};
};

// The ten settings and the autostart entry, as the main window keeps them:
// loads them into its controls at start-up and saves them at close.
class MainFormSettings {
public:
    MainFormSettings(const MainFormControls& controls, const Platform& platform);
    ~MainFormSettings();

    // Where a save that could not write the settings says so: in the status
    // log (which copies its lines to standard error), or, when the window
    // may no longer be usable, on standard error alone, through the log's
    // category. The line names the hive's file and the system's reason.
    enum class SaveReport { StatusLog, StandardErrorOnly };

    void LoadSettings();
    void SaveSettings(SaveReport report = SaveReport::StatusLog);
    // Writes (true) or deletes (false) the autostart entry at once. A program
    // path that the entry cannot name is refused with a line in the log.
    void writeAutostart(bool present);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace tevrin
