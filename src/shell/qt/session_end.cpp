#include "shell/qt/session_end.h"

#include "shell/qt/readable_group.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QSessionManager>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tevrin {

namespace {

// The write end of the socket pair. A handler can run on any thread, so the
// descriptor is atomic, and it stays open to the end of the process: closing
// it under a running handler could make it write into a reused descriptor.
std::atomic<int> g_signalFd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

void onSignal(int signo)
{
    const int saved = errno;
    const char byte = static_cast<char>(signo);
    const int fd = g_signalFd.load(std::memory_order_relaxed);
    if (fd >= 0) [[maybe_unused]]
        auto n = write(fd, &byte, 1);
    errno = saved;
}

constexpr std::array<int, 3> EndSignals{SIGTERM, SIGHUP, SIGINT};

// A signal the user's shell set to be ignored (nohup, a background job) stays ignored.
bool ignoredByParent(int signo)
{
    struct sigaction old {};
    return signo != SIGTERM && sigaction(signo, nullptr, &old) == 0 && old.sa_handler == SIG_IGN;
}

} // namespace

SessionApplication::SessionApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool SessionApplication::event(QEvent* event)
{
    if (event->type() == QEvent::Quit &&
        isSignalConnected(QMetaMethod::fromSignal(&SessionApplication::quitRequested))) {
        emit quitRequested();
        return true;
    }
    return QApplication::event(event);
}

SessionEnd::SessionEnd(QObject* parent, ReadableGroup* group)
    : QObject(parent), group_(group != nullptr ? group : new ReadableGroup(this))
{
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) == 0) {
        g_signalFd.store(fds[0]);
        readEnd_.reset(fds[1]);
        struct sigaction sa {};
        sa.sa_handler = onSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        for (int signo : EndSignals) {
            if (!ignoredByParent(signo)) {
                sigaction(signo, &sa, nullptr);
                handled_.push_back(signo);
            }
        }
        group_->add(readEnd_.get(), [this] { readSignal(); });
    }

    // The session manager first asks for the data (also at a mere checkpoint),
    // then, when the session really ends, tells the application to quit.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::commitDataRequest, this,
                [this](QSessionManager&) { emit saveRequested(); });
    if (auto* app = qobject_cast<SessionApplication*>(QCoreApplication::instance()))
        connect(app, &SessionApplication::quitRequested, this, &SessionEnd::endRequested);
}

SessionEnd::~SessionEnd()
{
    group_->remove(readEnd_.get());
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    for (int signo : handled_)
        sigaction(signo, &sa, nullptr);
    g_signalFd.store(-1);
}

void SessionEnd::readSignal()
{
    char buffer[64];
    while (read(readEnd_.get(), buffer, sizeof buffer) > 0) {
    }
    emit endRequested();
}

} // namespace tevrin
