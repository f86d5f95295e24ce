#pragma once

#include "base/errors.h"
#include "idlewatch/keep_alive.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace tevrin::test {

// Stands in for the main window and the tray. The log keeps its newest line
// on top; the exception hook behaves as the application's does (the
// timestamped line in tip and log, status icon 3). Every write is also noted
// in `calls`, in order.
class FakeKeepAliveView : public KeepAliveView {
public:
    QString editWeb;
    bool checked = false;
    QString caption;
    QString tip;
    std::vector<int> icons;
    QStringList log;
    QString dataWeb;
    int dataWebWrites = 0;
    QStringList exceptions;
    QStringList calls;
    // When set, called at the start of setDataWeb (lets a test make it throw).
    std::function<void()> onSetDataWeb;

    int icon() const { return icons.empty() ? -1 : icons.back(); }

    QString editWebText() const override { return editWeb; }
    bool keepAliveChecked() const override { return checked; }
    void setKeepAliveChecked(bool value) override
    {
        checked = value;
        calls << QStringLiteral("check %1").arg(value);
    }
    void setButtonEnableCaption(const QString& text) override
    {
        caption = text;
        calls << QStringLiteral("caption ") + text;
    }
    void setTrayTip(const QString& text) override
    {
        tip = text;
        calls << QStringLiteral("tip ") + text;
    }
    QString trayTip() const override { return tip; }
    void showStatusIcon(int index) override
    {
        icons.push_back(index);
        calls << QStringLiteral("icon %1").arg(index);
    }
    void logLine(const QString& line) override
    {
        log.prepend(line);
        calls << QStringLiteral("log ") + line;
    }
    void setDataWeb(const QString& text) override
    {
        if (onSetDataWeb)
            onSetDataWeb();
        dataWeb = text;
        ++dataWebWrites;
        calls << QStringLiteral("dataweb");
    }
    void reportException(const std::exception& e) override
    {
        exceptions << messageOf(e);
        setTrayTip(timestamp() + QStringLiteral(" - Exception ") + messageOf(e));
        showStatusIcon(3);
        logLine(trayTip());
    }
    QString timestamp() const override { return QStringLiteral("TS"); }
};

} // namespace tevrin::test
