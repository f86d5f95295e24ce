#include "shell/qt/main_form_settings.h"

#include "base/qt_utf8.h"
#include "base/timestamp.h"
#include "core/ports/autostart_entry.h"
#include "core/settings/my_reg.h"
#include "core/settings/settings.h"
#include "shell/qt/status_log.h"
#include "shell/qt/window_placement.h"

#include <QAction>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QSignalBlocker>
#include <QWidget>

namespace tevrin {

EditBox::EditBox(QString text, std::function<void(const QString&)> changed)
    : text_(std::move(text)), changed_(std::move(changed))
{
}

QString EditBox::text() const
{
    return box_ ? box_->text() : text_;
}

void EditBox::setText(const QString& text)
{
    if (!box_) {
        text_ = text;
        return;
    }
    const QSignalBlocker blocker(box_);
    box_->setText(text);
}

void EditBox::attach(QLineEdit* box)
{
    box->setText(text_);
    text_.clear();
    box_ = box;
}

// The main window as the persisted settings see it.
class MainFormSettingsView : public SettingsView {
public:
    MainFormSettingsView(const MainFormControls& controls, const QString& windowSystem)
        : controls_(controls), placesWindow_(programPlacesWindow(windowSystem))
    {
    }

    // Where the window cannot be placed, the place it reports is not the
    // user's: the stored one is kept as it was loaded.
    int windowTop() const override { return placesWindow_ ? window()->y() : stored_.y(); }
    int windowLeft() const override { return placesWindow_ ? window()->x() : stored_.x(); }

    void moveWindow(int left, int top) override
    {
        stored_ = QPoint(left, top);
        if (!placesWindow_)
            return;
        // A place from another screen layout must not leave the title bar,
        // and with it the window, out of the user's reach.
        QList<QRect> screens;
        for (const QScreen* screen : QGuiApplication::screens())
            screens.append(screen->availableGeometry());
        window()->move(placeOnScreens(stored_, window()->frameGeometry().size(), screens));
    }

    std::string editText(Edit edit) const override { return toUtf8String(box(edit).text()); }

    void loadEditText(Edit edit, std::string_view stored) override
    {
        const QString text = toQString(stored);
        EditBox& target = box(edit);
        if (target.text() == text)
            return;
        // The change handling runs here, not from the signal, so that its
        // failure leaves the load (and the start-up) at this value.
        target.setText(text);
        if (target.changed())
            target.changed()(text);
    }

    bool mark(Mark which) const override { return item(which)->isChecked(); }
    void setMark(Mark which, bool on) override { item(which)->setChecked(on); }

private:
    QWidget* window() const { return controls_.window; }
    EditBox& box(Edit edit) const { return *controls_.edits.at(static_cast<std::size_t>(edit)); }
    QAction* item(Mark which) const { return controls_.marks.at(static_cast<std::size_t>(which)); }

    MainFormControls controls_;
    const bool placesWindow_;
    QPoint stored_;
};

struct MainFormSettings::Impl {
    Impl(const MainFormControls& controls, const Platform& platform)
        : log(controls.log), reg(*platform.registry), view(controls, platform.windowSystem),
          settings(reg, view), autostart(*platform.autostart)
    {
        applyDesignValues(reg);
    }

    LogDocument* log;
    TMyReg reg;
    MainFormSettingsView view;
    PersistedSettings settings;
    AutostartEntry& autostart;
};

MainFormSettings::MainFormSettings(const MainFormControls& controls, const Platform& platform)
    : d(std::make_unique<Impl>(controls, platform))
{
}

MainFormSettings::~MainFormSettings() = default;

void MainFormSettings::LoadSettings()
{
    d->settings.LoadSettings();
}

void MainFormSettings::SaveSettings(SaveReport report)
{
    const std::optional<RegWriteFailure> failure = d->settings.SaveSettings();
    if (!failure)
        return;
    const QString line =
        Timestamp() + QStringLiteral(" - Settings not saved to %1: %2")
                          .arg(toQString(failure->file), toQString(failure->reason));
    if (report == SaveReport::StatusLog)
        d->log->logLine(line);
    else
        qCWarning(tevrinLog).noquote() << line;
}

void MainFormSettings::writeAutostart(bool present)
{
    if (present && !d->autostart.canNameProgram()) {
        // Shown, but never split into lines by a character in it.
        QString shown = toQString(d->autostart.programPath());
        for (QChar& c : shown)
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                c = QChar::ReplacementCharacter;
        d->log->logLine(
            Timestamp() +
            QStringLiteral(" - Autostart entry not written: it cannot name the program's path %1")
                .arg(shown));
        return;
    }
    // Not done is not told: the mark keeps its new state either way.
    if (present)
        d->autostart.write();
    else
        d->autostart.remove();
}

} // namespace tevrin
