#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <winsock2.h>

namespace tevrin::test {

// What the server does once a request's blank line has arrived.
struct ServerScript {
    enum class End {
        Close, // an orderly close once the response is sent
        Hold,  // the connection stays open until the server goes
    };
    std::string response;
    End end = End::Close;
};

// A scripted HTTP server on 127.0.0.1, on a port of the system's choosing,
// answering one connection after another on a thread of its own with
// blocking Winsock calls.
class WinsockServer {
public:
    explicit WinsockServer(ServerScript script);
    ~WinsockServer();
    WinsockServer(const WinsockServer&) = delete;
    WinsockServer& operator=(const WinsockServer&) = delete;

    std::uint16_t port() const { return port_; }
    // "http://127.0.0.1:<port>" and pathAndQuery.
    std::string url(const std::string& pathAndQuery = "/") const;
    // The bytes each connection sent, in the order they came.
    std::vector<std::string> requests() const;

private:
    void serve();

    ServerScript script_;
    SOCKET listener_ = INVALID_SOCKET;
    std::uint16_t port_ = 0;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::vector<SOCKET> held_;
    bool stopping_ = false;
    std::thread thread_;
};

// A loopback port on which nothing listens: connecting to it is refused.
std::uint16_t refusingPort();

} // namespace tevrin::test
