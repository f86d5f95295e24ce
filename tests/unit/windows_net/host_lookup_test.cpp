#include "core/http/socket_errors.h"
#include "platform/windows/net/event_loop.h"
#include "platform/windows/net/host_lookup.h"
#include "platform/windows/net/ip_address.h"
#include "unit/windows_net/message_pump.h"

#include <algorithm>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>

namespace tevrin::test {
namespace {

// Starts a lookup and runs the loop until its answer.
std::optional<LookupResult> lookUp(const std::string& host, Resolver resolver = {})
{
    WindowsEventLoop loop;
    WindowsHostLookup lookup;
    std::optional<LookupResult> answer;
    bool inside = true;
    const auto pending = lookup.start(loop, resolver ? resolver : lookup.systemResolver(), host,
                                      [&](const LookupResult& result) {
                                          EXPECT_FALSE(inside) << "answered inside start()";
                                          answer = result;
                                      });
    inside = false;
    if (!runUntil([&] { return answer.has_value(); }))
        return std::nullopt;
    return answer;
}

TEST(WindowsHostLookup, FindsLocalhostOnTheLoopback)
{
    const std::optional<LookupResult> result = lookUp("localhost");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->error, 0);
    const IpAddress v4 = ipAddressFromText("127.0.0.1");
    const IpAddress v6 = ipAddressFromText("::1");
    ASSERT_FALSE(result->addresses.empty());
    for (const IpAddress& address : result->addresses)
        EXPECT_TRUE(address == v4 || address == v6) << "family " << ipAddressFamily(address);
}

TEST(WindowsHostLookup, ANameThatCannotExistIsHostNotFound)
{
    // The .invalid top-level domain is reserved never to resolve.
    const std::optional<LookupResult> result = lookUp("no-such-host.invalid");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->error, winsock::HostNotFound);
    EXPECT_TRUE(result->addresses.empty());
}

TEST(WindowsHostLookup, AResolverThatThrowsIsNoRecovery)
{
    const std::optional<LookupResult> result =
        lookUp("x", [](const std::string&) -> LookupResult { throw std::runtime_error("no"); });
    ASSERT_TRUE(result);
    EXPECT_EQ(result->error, winsock::NoRecovery);
}

TEST(WindowsHostLookup, ACancelledLookupNeverAnswers)
{
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool entered = false;
        bool open = false;
        bool returned = false;
    };
    auto gate = std::make_shared<Gate>();
    const Resolver held = [gate](const std::string&) {
        std::unique_lock lock(gate->mutex);
        gate->entered = true;
        gate->changed.notify_all();
        gate->changed.wait(lock, [&] { return gate->open; });
        gate->returned = true;
        gate->changed.notify_all();
        return LookupResult{0, {ipAddressFromText("127.0.0.1")}};
    };
    WindowsEventLoop loop;
    WindowsHostLookup lookup;
    bool answered = false;
    auto pending =
        lookup.start(loop, held, "held.example", [&](const LookupResult&) { answered = true; });
    {
        std::unique_lock lock(gate->mutex);
        ASSERT_TRUE(
            gate->changed.wait_for(lock, std::chrono::seconds(60), [&] { return gate->entered; }));
    }
    pending.reset();
    {
        std::unique_lock lock(gate->mutex);
        gate->open = true;
        gate->changed.notify_all();
        ASSERT_TRUE(
            gate->changed.wait_for(lock, std::chrono::seconds(60), [&] { return gate->returned; }));
    }
    // Work posted now runs after anything the thread could still post.
    bool marker = false;
    loop.post([&] { marker = true; });
    ASSERT_TRUE(runUntil([&] { return marker; }));
    EXPECT_FALSE(answered);
}

TEST(WindowsHostLookup, NumericAddressesAreReadWithoutALookup)
{
    const WindowsHostLookup lookup;
    struct Case {
        const char* text;
        int family;
    };
    const Case cases[] = {
        {"127.0.0.1", AF_INET},   {"::1", AF_INET6}, {"fe80::1%1", AF_INET6},
        {"localhost", AF_UNSPEC}, {"", AF_UNSPEC},   {"1.2.3.4.5", AF_UNSPEC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ipAddressFamily(lookup.numericAddress(c.text)), c.family);
    }
}

} // namespace
} // namespace tevrin::test
