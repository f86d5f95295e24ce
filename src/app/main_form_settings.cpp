/*
 * Ties the persisted settings to the main window's boxes, menu items and position. Loading and
 * saving go through PersistedSettings, which works on the store and on a view of the form; the
 * view reads and writes the widgets directly, so apart from the last loaded position it holds no
 * values of its own. A failed save, or an autostart entry that cannot be written, ends as a
 * timestamped log line.
 */
#include "app/main_form_settings.h"

#include "app/main_form.h"
#include "app/status_log.h"
#include "app/window_placement.h"
#include "base/timestamp.h"
#include "settings/autostart.h"
#include "settings/my_reg.h"
#include "settings/settings.h"

#include <QAction>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QSignalBlocker>

namespace tevrin {

// The main window as the persisted settings see it.
class MainFormSettingsView : public SettingsView {
public:
    MainFormSettingsView(TMainForm& form, const QString& windowSystem)
        : form_(form), placesWindow_(programPlacesWindow(windowSystem))
    {
    }

    // Where the window cannot be placed, the place it reports is not the
    // user's: the stored one is kept as it was loaded.
    int windowTop() const override { return placesWindow_ ? form_.y() : stored_.y(); }
    int windowLeft() const override { return placesWindow_ ? form_.x() : stored_.x(); }

    void moveWindow(int left, int top) override
    {
        // Recorded before the early return, so that a later save gives back what was loaded: left
        // 40, top 60 stay 40 and 60 where the window cannot be placed.
        stored_ = QPoint(left, top);
        if (!placesWindow_)
            return;
        // A place from another screen layout must not leave the title bar,
        // and with it the window, out of the user's reach.
        QList<QRect> screens;
        for (const QScreen* screen : QGuiApplication::screens())
            screens.append(screen->availableGeometry());
        // move() positions the outer frame, so the size passed is the frame's, title bar included.
        form_.move(placeOnScreens(stored_, form_.frameGeometry().size(), screens));
    }

    QString editText(Edit edit) const override { return box(edit)->text(); }

    void loadEditText(Edit edit, const QString& text) override
    {
        QLineEdit* target = box(edit);
        if (target->text() == text)
            return;
        // The change handling runs here, not from the signal, so that its
        // failure leaves the load (and the start-up) at this value.
        {
            // The inner scope restores the box's signals before the handlers below run.
            const QSignalBlocker blocker(target);
            target->setText(text);
        }
        switch (edit) {
        case Edit::Web:
            break;
        case Edit::ByteCheck:
            form_.traffic().EditByteCheckChange();
            break;
        case Edit::Interval:
        case Edit::HangUp:
            form_.traffic().EditIntervalChange();
            break;
        }
    }

    bool mark(Mark which) const override { return item(which)->isChecked(); }
    // setChecked() emits toggled() on a change but not triggered(), so slots on triggered() stay
    // quiet during a load.
    void setMark(Mark which, bool on) override { item(which)->setChecked(on); }

private:
    // The last case breaks to the final return, so that each path yields a box.
    QLineEdit* box(Edit edit) const
    {
        switch (edit) {
        case Edit::Web:
            return form_.EditWeb;
        case Edit::ByteCheck:
            return form_.EditByteCheck;
        case Edit::Interval:
            return form_.EditInterval;
        case Edit::HangUp:
            break;
        }
        return form_.EditHangUp;
    }

    QAction* item(Mark which) const
    {
        switch (which) {
        case Mark::StartMinimized:
            return form_.MenuStartMinimized;
        case Mark::LoadOnStartup:
            return form_.MenuLoadOnStartup;
        case Mark::HangUp:
            return form_.MenuHangUp;
        case Mark::Tevrin:
            break;
        }
        return form_.MenuTevrin;
    }

    TMainForm& form_;
    const bool placesWindow_;
    // Holds the place as loaded, before it is fitted to the screens; (0, 0) until moveWindow()
    // runs.
    QPoint stored_;
};

// Members are built in declaration order: reg and view must stay above settings, which is
// constructed from both.
struct MainFormSettings::Impl {
    Impl(TMainForm& form, const Platform& platform)
        : form(form), reg(platform.hivePath), view(form, platform.windowSystem),
          settings(reg, view),
          autostart(platform.autostartDir, platform.programPath)
    {
        // Runs during construction, so the design values are applied before any load or save.
        applyDesignValues(reg);
    }

    TMainForm& form;
    TMyReg reg;
    MainFormSettingsView view;
    PersistedSettings settings;
    Autostart autostart;
};

MainFormSettings::MainFormSettings(TMainForm& form, const Platform& platform)
    : d(std::make_unique<Impl>(form, platform))
{
}

// Defined here because unique_ptr needs the complete Impl to delete it.
MainFormSettings::~MainFormSettings() = default;

void MainFormSettings::LoadSettings()
{
    d->settings.LoadSettings();
}

void MainFormSettings::SaveSettings(SaveReport report)
{
    // An empty result means the save succeeded.
    const std::optional<RegWriteFailure> failure = d->settings.SaveSettings();
    if (!failure)
        return;
    const QString line =
        Timestamp() +
        QStringLiteral(" - Settings not saved to %1: %2").arg(failure->file, failure->reason());
    if (report == SaveReport::StatusLog)
        d->form.DataLog->logLine(line);
    else
        qCWarning(tevrinLog).noquote() << line;
}

void MainFormSettings::writeAutostart(bool present)
{
    const QString& path = d->autostart.programPath();
    // Only writing needs a path that can be named; a removal goes straight to setEntry().
    if (present && !Autostart::canName(path)) {
        // Shown, but never split into lines by a character in it.
        QString shown = path;
        for (QChar& c : shown) {
            // Replaces one for one: a newline (0x0A) is caught, a space (0x20) stays.
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                c = QChar::ReplacementCharacter;
        }
        d->form.DataLog->logLine(
            Timestamp() +
            QStringLiteral(" - Autostart entry not written: it cannot name the program's path %1")
                .arg(shown));
        // Leaves without calling setEntry(), so an entry already there is not touched.
        return;
    }
    d->autostart.setEntry(present);
}

} // namespace tevrin
