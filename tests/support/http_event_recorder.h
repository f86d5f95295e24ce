#pragma once

#include "core/http/http_client.h"

#include <string>
#include <vector>

namespace tevrin::test {

// Writes down every event of a client as one line, e.g.
// "OnConnected(0,OK) C", where a trailing " C" says Connected() was true
// while it ran; Finished reads "Finished(ok)" or "Finished(151,404 Not
// Found)". Standard C++ alone, for the tests of every edition; the test
// makes it the client's listener.
class HttpEventRecorder : public HttpClientListener {
public:
    explicit HttpEventRecorder(const HttpClient& client) : client_(client) {}
    void OnConnected(int code, const std::string& text) override
    {
        note("OnConnected(" + std::to_string(code) + "," + text + ")");
    }
    void OnDisconnected(int code, const std::string& text) override
    {
        note("OnDisconnected(" + std::to_string(code) + "," + text + ")");
    }
    void OnEndTransfer(int direction) override
    {
        note("OnEndTransfer(" + std::to_string(direction) + ")");
    }
    void OnError(int code, const std::string& text) override
    {
        note("OnError(" + std::to_string(code) + "," + text + ")");
    }
    void Finished(bool ok, int code, const std::string& text) override
    {
        events.push_back(ok ? "Finished(ok)"
                            : "Finished(" + std::to_string(code) + "," + text + ")");
        ++finished;
    }

    std::vector<std::string> events;
    int finished = 0;

private:
    void note(const std::string& text)
    {
        events.push_back(client_.Connected() ? text + " C" : text);
    }
    const HttpClient& client_;
};

} // namespace tevrin::test
