#pragma once

#include "core/base/errors.h"
#include "core/watch/keep_alive.h"
#include "core/watch/log_view.h"
#include "qt/qt_utf8.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <ostream>
#include <vector>

namespace tevrin {

inline const char* nameOf(KeepAliveState state)
{
    switch (state) {
    case KeepAliveState::Off:
        return "Off";
    case KeepAliveState::On:
        return "On";
    case KeepAliveState::Fetching:
        return "Fetching";
    case KeepAliveState::Error:
        break;
    }
    return "Error";
}

inline void PrintTo(KeepAliveState state, std::ostream* os)
{
    *os << nameOf(state);
}

namespace test {

// Stands in for the main window, its log and the tray. The log keeps its
// newest line on top; reportException() does what the application's hook
// does (the timestamped line in tip and log, the error icon). Every write is
// also noted in `calls`, in order.
class FakeKeepAliveView : public KeepAliveView, public LogView {
public:
    QString editWeb;
    bool checked = false;
    QString caption;
    QString tip;
    std::vector<KeepAliveState> icons;
    QStringList log;
    QString dataWeb;
    int dataWebWrites = 0;
    QStringList exceptions;
    QStringList calls;
    // When set, called at the start of setDataWeb (lets a test make it throw).
    std::function<void()> onSetDataWeb;

    std::optional<KeepAliveState> icon() const
    {
        return icons.empty() ? std::nullopt : std::optional(icons.back());
    }

    std::string editWebText() const override { return toUtf8String(editWeb); }
    bool keepAliveChecked() const override { return checked; }
    void setKeepAliveChecked(bool value) override
    {
        checked = value;
        calls << QStringLiteral("check %1").arg(value);
    }
    void setButtonEnableCaption(const std::string& text) override
    {
        caption = toQString(text);
        calls << QStringLiteral("caption ") + caption;
    }
    void setTrayTip(const std::string& text) override
    {
        tip = toQString(text);
        calls << QStringLiteral("tip ") + tip;
    }
    std::string trayTip() const override { return toUtf8String(tip); }
    void showStatusIcon(KeepAliveState state) override
    {
        icons.push_back(state);
        calls << QStringLiteral("icon ") + QString::fromLatin1(nameOf(state));
    }
    void logLine(const std::string& line) override
    {
        log.prepend(toQString(line));
        calls << QStringLiteral("log ") + toQString(line);
    }
    void setDataWeb(const std::string& text) override
    {
        if (onSetDataWeb)
            onSetDataWeb();
        dataWeb = toQString(text);
        ++dataWebWrites;
        calls << QStringLiteral("dataweb");
    }
    // The tick's fetches as counted: "started", and "finished <ok|code>
    // [interrupted] <bytes>".
    QStringList counted;
    void tickFetchStarted() override { counted << QStringLiteral("started"); }
    void tickFetchFinished(bool ok, bool interrupted, int code, const std::string&,
                           std::int64_t bytes) override
    {
        counted << QStringLiteral("finished %1%2 %3")
                       .arg(ok ? QStringLiteral("ok") : QString::number(code),
                            interrupted ? QStringLiteral(" interrupted") : QString(),
                            QString::number(bytes));
    }
    void reportException(const std::exception& e)
    {
        exceptions << messageOf(e);
        setTrayTip(timestamp() + " - Exception " + toUtf8String(messageOf(e)));
        showStatusIcon(KeepAliveState::Error);
        logLine(trayTip());
    }
    std::string timestamp() const override { return "TS"; }
};

} // namespace test
} // namespace tevrin
