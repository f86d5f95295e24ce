/*
 * Serves a fixed response over real loopback sockets and keeps what each client sent. The
 * constructor opens the listener and starts a thread that takes one connection at a time: it reads
 * the request, records it, replies, then closes or holds the socket. The mutex guards the requests
 * and the stop flag, which the test's thread also uses. Destruction sets the flag, wakes and joins
 * the thread, then closes the remaining sockets.
 */
#include "unit/windows_net/winsock_server.h"

#include <stdexcept>
#include <ws2tcpip.h>

namespace tevrin::test {

namespace {

struct Winsock {
    Winsock()
    {
        WSADATA data;
        if (::WSAStartup(MAKEWORD(2, 2), &data) != 0)
            throw std::runtime_error("WSAStartup failed");
    }
    ~Winsock() { ::WSACleanup(); }
};

// A listening socket on 127.0.0.1 and the port it got.
SOCKET listenOnLoopback(std::uint16_t* port)
{
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        throw std::runtime_error("socket failed: " + std::to_string(::WSAGetLastError()));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    // The address was zeroed, so bind asks for port 0 and the system picks a free one, which
    // getsockname writes back into the same address.
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::closesocket(s);
        throw std::runtime_error("bind failed: " + std::to_string(::WSAGetLastError()));
    }
    *port = ::ntohs(address.sin_port);
    return s;
}

void sendAll(SOCKET s, const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const int n = ::send(s, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
}

} // namespace

WinsockServer::WinsockServer(ServerScript script) : script_(std::move(script))
{
    static const Winsock winsock;
    listener_ = listenOnLoopback(&port_);
    if (::listen(listener_, SOMAXCONN) != 0) {
        ::closesocket(listener_);
        throw std::runtime_error("listen failed: " + std::to_string(::WSAGetLastError()));
    }
    // Started last: serve() uses listener_ at once, and a throw after this would destroy a
    // joinable thread, which ends the process.
    thread_ = std::thread([this] { serve(); });
}

WinsockServer::~WinsockServer()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // A connection of its own wakes the accept() the thread waits in.
    const SOCKET waker = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
    address.sin_port = ::htons(port_);
    ::connect(waker, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // After the join no other thread touches held_, so the loop below reads it without the lock.
    thread_.join();
    ::closesocket(waker);
    ::closesocket(listener_);
    for (const SOCKET s : held_)
        ::closesocket(s);
}

std::string WinsockServer::url(const std::string& pathAndQuery) const
{
    return "http://127.0.0.1:" + std::to_string(port_) + pathAndQuery;
}

std::vector<std::string> WinsockServer::requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

void WinsockServer::serve()
{
    for (;;) {
        const SOCKET connection = ::accept(listener_, nullptr, nullptr);
        {
            std::lock_guard lock(mutex_);
            // Checked only once accept() has returned, so the connection that wakes the thread is
            // closed unread and never recorded.
            if (stopping_ || connection == INVALID_SOCKET) {
                if (connection != INVALID_SOCKET)
                    ::closesocket(connection);
                return;
            }
        }
        std::string request;
        char buffer[4096];
        // The whole text is searched each time, so a blank line split between two reads is still
        // found. If the client closes early, what it sent is recorded all the same.
        while (request.find("\r\n\r\n") == std::string::npos) {
            const int n = ::recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        {
            std::lock_guard lock(mutex_);
            // Recorded before the reply goes out, so a client that has its response finds its
            // request in requests().
            requests_.push_back(request);
        }
        sendAll(connection, script_.response);
        switch (script_.end) {
        case ServerScript::End::Close:
            ::shutdown(connection, SD_SEND);
            ::closesocket(connection);
            break;
        case ServerScript::End::Hold: {
            std::lock_guard lock(mutex_);
            held_.push_back(connection);
            break;
        }
        }
    }
}

std::uint16_t refusingPort()
{
    static const Winsock winsock;
    std::uint16_t port = 0;
    // Bound but never listening: the port is the system's to give, and
    // nothing accepts on it once closed.
    ::closesocket(listenOnLoopback(&port));
    return port;
}

} // namespace tevrin::test
