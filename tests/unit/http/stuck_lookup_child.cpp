#include "platform/linux/net/linux_http_client.h"
#include "unit/http/stuck_lookup.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace tevrin::test {

namespace {

// Prints the fetch's end and quits the loop.
class FinishedReport : public HttpClientListener {
public:
    explicit FinishedReport(QCoreApplication& app) : app_(app) {}
    void Finished(bool ok, int code, const std::string& text) override
    {
        std::printf("finished %s\n", ok ? "ok" : (std::to_string(code) + ": " + text).c_str());
        std::fflush(stdout);
        app_.quit();
    }

private:
    QCoreApplication& app_;
};

// A resolver that never returns. mode "interrupt" interrupts the fetch and
// waits for Finished; "destroy" just destroys the client mid-lookup.
int injectedChild(int argc, char** argv, const char* mode)
{
    QCoreApplication app(argc, argv);
    auto entered = std::make_shared<QSemaphore>();
    FinishedReport report(app);
    auto client = std::make_unique<LinuxHttpClient>();
    client->setResolver([entered](const std::string&) -> LookupResult {
        entered->release();
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
    });
    client->Get("http://never.example/");
    QMetaObject::invokeMethod(
        &app,
        [&] {
            entered->acquire();
            std::printf("lookup entered\n");
            std::fflush(stdout);
            if (std::strcmp(mode, "destroy") == 0) {
                client.reset();
                app.quit();
            } else {
                client->Interrupt();
            }
        },
        Qt::QueuedConnection);
    client->setListener(&report);
    return app.exec();
}

bool bringLoopbackUp()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    // The flags are read first so that setting IFF_UP keeps the others. Loopback starts out down
    // in a new network namespace.
    bool ok = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    ok = ok && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    ::close(fd);
    return ok;
}

// The system's resolver, in network and mount namespaces of our own where
// resolv.conf names a server on loopback that never answers.
int systemChild(int argc, char** argv, const char* resolvConf)
{
    if (::unshare(CLONE_NEWNS | CLONE_NEWNET) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(resolvConf, "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0 ||
        !bringLoopbackUp()) {
        std::perror("namespace setup");
        return ChildCannotRun;
    }
    const int silent = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(53);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (silent < 0 ||
        ::bind(silent, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        std::perror("silent name server");
        return ChildCannotRun;
    }

    QCoreApplication app(argc, argv);
    FinishedReport report(app);
    LinuxHttpClient client;
    client.setListener(&report);
    client.Get("http://stuck.example/");
    QMetaObject::invokeMethod(
        &app,
        [&] {
            // The query reaching the silent server shows the lookup is stuck.
            pollfd query{silent, POLLIN, 0};
            if (::poll(&query, 1, 30'000) != 1) {
                std::printf("no query seen\n");
                std::fflush(stdout);
                std::exit(ChildCannotRun);
            }
            std::printf("query seen\n");
            std::fflush(stdout);
            client.Interrupt();
        },
        Qt::QueuedConnection);
    return app.exec();
}

} // namespace

// A flag without its argument also gives -1, and main then runs the tests.
int runStuckLookupChild(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], InjectedChildFlag) == 0)
        return injectedChild(argc, argv, argv[2]);
    if (argc >= 3 && std::strcmp(argv[1], SystemChildFlag) == 0)
        return systemChild(argc, argv, argv[2]);
    return -1;
}

} // namespace tevrin::test
