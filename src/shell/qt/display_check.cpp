/*
 * Replaces Qt's abort for want of a display with one plain line, in two stages.
 * missingDisplayMessage() judges the environment and command line without trying to connect.
 * DisplayConnectGuard covers the attempt itself: its constructor installs holdMessage(), which
 * stores messages and, on a fatal one, searches them for a failed connection; its destructor
 * restores the earlier handler and replays what was stored. Both work on the same file-level
 * state, so two guards must not overlap.
 */
#include "shell/qt/display_check.h"

#include <QByteArray>
#include <QList>
#include <QMessageLogContext>
#include <QString>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace tevrin {

namespace {

bool isSet(const char* value)
{
    return value && *value;
}

// The platform Qt will try: -platform NAME on the command line, else
// QT_QPA_PLATFORM; empty for Qt's default.
QByteArray requestedPlatform(const DisplayEnvironment& env, int argc, const char* const* argv)
{
    // The bound leaves room for a value: a trailing -platform with nothing after it is passed
    // over, and the environment decides.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return argv[i + 1];
    return env.qpaPlatform ? QByteArray(env.qpaPlatform) : QByteArray();
}

// Whether every platform of Qt's list ("wayland;xcb", "xcb:option") is X11.
// Wayland is left to try: without WAYLAND_DISPLAY it still looks for its
// default socket.
bool onlyX11(const QByteArray& platforms, const DisplayEnvironment& env)
{
    // With no platform named, X11 is assumed unless the session type is exactly "wayland".
    if (platforms.trimmed().isEmpty())
        return !(env.sessionType && std::strcmp(env.sessionType, "wayland") == 0);
    for (const QByteArray& entry : platforms.split(';')) {
        // "xcb:option;wayland" gives the names "xcb" and "wayland", so the answer is false; empty
        // entries do not count.
        const QByteArray name = entry.split(':').constFirst().trimmed();
        if (!name.isEmpty() && name != "xcb")
            return false;
    }
    return true;
}

std::string describe(const char* name, const char* value)
{
    if (!value)
        return std::string(name) + " unset";
    return std::string(name) + "=\"" + value + "\"";
}

// Owns copies of the context's strings, because the message is replayed long after the handler
// call that brought it.
struct Held {
    QtMsgType type;
    QByteArray file, function, category;
    int line;
    QString text;
};

// Guards g_held, since Qt may call the handler from more than one thread.
std::mutex g_mutex;
std::vector<Held> g_held;
QtMessageHandler g_previous = nullptr;

// The match rests on the wording of Qt's platform plugins; a failure worded otherwise is treated
// as any other fatal error.
bool tellsOfUnreachableDisplay(const QString& text)
{
    return text.contains(QLatin1String("connect to display")) ||
           text.contains(QLatin1String("wl_display"));
}

void holdMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    const std::lock_guard<std::mutex> lock(g_mutex);
    if (type != QtFatalMsg) {
        g_held.push_back(
            {type, context.file, context.function, context.category, context.line, text});
        return;
    }
    // The reason stands in the earlier warnings, so those are searched and not the fatal text
    // itself.
    bool unreachable = false;
    for (const Held& held : g_held)
        unreachable = unreachable || tellsOfUnreachableDisplay(held.text);
    if (unreachable) {
        // Nothing is loaded yet, so nothing is lost by leaving here.
        const std::string line = unreachableDisplayMessage(DisplayEnvironment::current()) + '\n';
        [[maybe_unused]] auto n = write(STDERR_FILENO, line.data(), line.size());
        // Unlike exit(), this runs no exit handlers or static destructors.
        _exit(1);
    }
    // Some other failure: show what led to it; Qt then aborts as it would.
    for (const Held& held : g_held) {
        const QByteArray shown =
            (held.category.isEmpty() || held.category == "default" ? QByteArray()
                                                                   : held.category + ": ") +
            held.text.toLocal8Bit() + '\n';
        [[maybe_unused]] auto n = write(STDERR_FILENO, shown.data(), shown.size());
    }
    const QByteArray shown = text.toLocal8Bit() + '\n';
    [[maybe_unused]] auto n = write(STDERR_FILENO, shown.data(), shown.size());
}

} // namespace

DisplayEnvironment DisplayEnvironment::current()
{
    // The pointers belong to the process environment and may go stale once a variable is changed.
    return {std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"),
            std::getenv("XDG_SESSION_TYPE")};
}

std::string missingDisplayMessage(const DisplayEnvironment& env, int argc, const char* const* argv)
{
    // Either variable is enough to let Qt try, even WAYLAND_DISPLAY with -platform xcb; a failure
    // then shows only on connecting.
    if (isSet(env.display) || isSet(env.waylandDisplay) ||
        !onlyX11(requestedPlatform(env, argc, argv), env))
        return {};
    const bool unset = !env.display && !env.waylandDisplay;
    return std::string("tevrin: no display to show the window on (DISPLAY and WAYLAND_DISPLAY "
                       "are ") +
           (unset ? "unset)" : "unset or empty)");
}

std::string unreachableDisplayMessage(const DisplayEnvironment& env)
{
    return "tevrin: could not connect to the display (" + describe("DISPLAY", env.display) + ", " +
           describe("WAYLAND_DISPLAY", env.waylandDisplay) + ")";
}

DisplayConnectGuard::DisplayConnectGuard()
{
    g_previous = qInstallMessageHandler(holdMessage);
}

DisplayConnectGuard::~DisplayConnectGuard()
{
    std::vector<Held> held;
    {
        const std::lock_guard<std::mutex> lock(g_mutex);
        // Restored before the replay; otherwise each message would come back to holdMessage() and
        // be stored again.
        qInstallMessageHandler(g_previous);
        held.swap(g_held);
    }
    for (const Held& m : held) {
        const auto text = [](const QByteArray& b) { return b.isEmpty() ? nullptr : b.constData(); };
        // Carries the original file, line and category, so the restored handler sees where the
        // message came from.
        const QMessageLogger logger(text(m.file), m.line, text(m.function), text(m.category));
        switch (m.type) {
        case QtDebugMsg:
            // The text goes in as an argument, so a percent sign in it is not read as a format.
            logger.debug("%s", qUtf8Printable(m.text));
            break;
        case QtInfoMsg:
            logger.info("%s", qUtf8Printable(m.text));
            break;
        case QtWarningMsg:
            logger.warning("%s", qUtf8Printable(m.text));
            break;
        case QtCriticalMsg:
        // holdMessage() stores no fatal message; critical is used here because a fatal call would
        // abort.
        case QtFatalMsg:
            logger.critical("%s", qUtf8Printable(m.text));
            break;
        }
    }
}

} // namespace tevrin
