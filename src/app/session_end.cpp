#include "app/session_end.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tevrin {

namespace {

int g_signalFd = -1;

void onSignal(int signo)
{
    const int saved = errno;
    const char byte = static_cast<char>(signo);
    if (g_signalFd >= 0)
        [[maybe_unused]] auto n = write(g_signalFd, &byte, 1);
    errno = saved;
}

} // namespace

SessionEnd::SessionEnd(QObject* parent) : QObject(parent)
{
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds_.data()) == 0) {
        g_signalFd = fds_[0];
        struct sigaction sa {};
        sa.sa_handler = onSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        for (int signo : {SIGTERM, SIGHUP, SIGINT})
            sigaction(signo, &sa, nullptr);
        notifier_ = new QSocketNotifier(fds_[1], QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &SessionEnd::readSignal);
    }

    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::commitDataRequest, this,
                [this](QSessionManager&) { emit endRequested(); });
    }
}

SessionEnd::~SessionEnd()
{
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    for (int signo : {SIGTERM, SIGHUP, SIGINT})
        sigaction(signo, &sa, nullptr);
    g_signalFd = -1;
    for (int fd : fds_)
        if (fd >= 0)
            close(fd);
}

void SessionEnd::readSignal()
{
    char buffer[64];
    while (read(fds_[1], buffer, sizeof buffer) > 0) {
    }
    emit endRequested();
}

} // namespace tevrin
