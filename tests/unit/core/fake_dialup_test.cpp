#include "support/fake_dialup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tevrin {
namespace {

using testing::ElementsAre;
using Connection = FakeDialUp::Connection;

// The list keeps the order it was scripted in, whatever the handles.
TEST(FakeDialUpList, TheScriptedOrderNotTheHandles)
{
    // 7 stands before 3, so a fake that sorted by handle would fail here. Once 7 is removed and
    // the list refreshed, the next in line is current.
    FakeDialUp fake;
    fake.setConnections({Connection{.handle = 7}, Connection{.handle = 3}});
    fake.refreshConnections();
    EXPECT_EQ(fake.currentHandle(), 7u);

    fake.removeConnection(7);
    fake.refreshConnections();
    EXPECT_EQ(fake.currentHandle(), 3u);
}

TEST(FakeDialUpStatus, CodesAndTexts)
{
    // Two kinds of trouble are told apart. With failure set, the query itself fails: the state
    // code is 601 in all four such rows, and the number only picks the text. With error set, the
    // state was read, so its code 8193 stays and just the text speaks of the error.
    const struct {
        const char* name;
        Connection connection;
        std::uint32_t asked;
        std::uint16_t code;
        const char* text;
    } cases[] = {
        {"dialling", {.handle = 5, .code = 2}, 5, 2, "Connecting/Dialling"},
        {"an unknown state", {.handle = 5, .code = 9}, 5, 9, "Unknown State (9)"},
        {"query fails with 6", {.handle = 5, .failure = 6}, 5, 601, "Disconnected"},
        {"query fails with 8", {.handle = 5, .failure = 8}, 5, 601, "Not enough memory"},
        {"query fails with 600",
         {.handle = 5, .failure = 600},
         5,
         601,
         "Device Connecting/Dialling"},
        {"query fails with 678", {.handle = 5, .failure = 678}, 5, 601, "Dial-up error 678"},
        {"state with an error",
         {.handle = 5, .code = 8193, .error = 629},
         5,
         8193,
         "Dial-up error 629"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDialUp fake;
        fake.setConnections({c.connection});
        fake.readStatus(c.asked);
        EXPECT_EQ(fake.stateCode(), c.code);
        EXPECT_EQ(fake.stateText(), c.text);
    }
}

TEST(FakeDialUpHangUp, EffectsOnTheLine)
{
    // The code is read before the list is refreshed, afterwards is the current handle after it.
    // Disconnects leaves the entry in the list with a new state; Vanishes takes it out, and handle
    // 0 then means that no connection is left.
    const struct {
        FakeDialUp::HangUpEffect effect;
        std::uint16_t code;
        std::uint32_t afterwards;
    } cases[] = {
        {FakeDialUp::HangUpEffect::Nothing, 8192, 5},
        {FakeDialUp::HangUpEffect::Disconnects, 8193, 5},
        {FakeDialUp::HangUpEffect::Vanishes, 601, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.effect));
        FakeDialUp fake;
        fake.setConnections({Connection{.handle = 5}});
        fake.setHangUpEffect(c.effect);
        std::vector<std::uint32_t> hooked;
        // Called once with the handle under each effect, including the one that changes nothing.
        fake.setOnHangUp([&](std::uint32_t h) { hooked.push_back(h); });
        fake.hangUp(5, 3000, true);
        EXPECT_EQ(fake.stateCode(), c.code);
        EXPECT_THAT(hooked, ElementsAre(5u));
        fake.refreshConnections();
        EXPECT_EQ(fake.currentHandle(), c.afterwards);
        EXPECT_THAT(fake.calls(), ElementsAre("hangUp(5,3000,true)", "refreshConnections"));
    }
}

TEST(FakeDialUpStatistics, ScriptedStartsAndErrInfo)
{
    FakeDialUp fake;
    // Each start takes the next entry, a result and the text for errInfo(). Two entries serve
    // three starts, so the third falls back to success.
    fake.scriptStarts({{false, std::string("first reason")}, {false, std::string()}});
    EXPECT_FALSE(fake.startStatistics(true, true));
    EXPECT_EQ(fake.errInfo(), std::string("first reason"));
    // Recorded like a client call, as the list below shows, unlike scriptStarts.
    fake.setUsePDH(true);
    EXPECT_FALSE(fake.startStatistics(true, true));
    EXPECT_EQ(fake.errInfo(), std::string()) << "a start empties ErrInfo first";
    EXPECT_TRUE(fake.startStatistics(true, true)) << "once the script is used up";
    EXPECT_TRUE(fake.usePDH());
    EXPECT_THAT(fake.calls(),
                ElementsAre("startStatistics(true,true)", "setUsePDH(true)",
                            "startStatistics(true,true)", "startStatistics(true,true)"));
}

TEST(FakeDialUpRecord, EveryCallInOrder)
{
    FakeDialUp fake;
    fake.setConnections({Connection{.handle = 5}});
    fake.rasInstalled();
    fake.DUNInfo();
    fake.DUNVersion();
    fake.refreshConnections();
    // currentHandle() is asked here and again in the next line, yet it has no entry in the record.
    fake.setSlotConnection(1, fake.currentHandle());
    fake.readStatus(fake.currentHandle());
    fake.refreshStatistics();
    fake.xmitCount(0);
    fake.recvCount(0);
    fake.resetStatistics();
    EXPECT_THAT(fake.calls(),
                ElementsAre("rasInstalled", "DUNInfo", "DUNVersion", "refreshConnections",
                            "setSlotConnection(1,5)", "readStatus(5)", "refreshStatistics",
                            "xmitCount(0)", "recvCount(0)", "resetStatistics"));
    // Lets a test make its preparations first and then check only the calls that follow.
    fake.clearCalls();
    EXPECT_TRUE(fake.calls().empty());
}

TEST(FakeDialUpInfo, ScriptedTexts)
{
    FakeDialUp fake;
    // A new fake counts as installed, so a test has to script only the opposite.
    EXPECT_TRUE(fake.rasInstalled());
    fake.setInstalled(false);
    EXPECT_FALSE(fake.rasInstalled());
    fake.setDUNInfo(std::string("DUN 1.3/Win98SE"));
    fake.setDUNVersion(std::string("4.10.2222"));
    EXPECT_EQ(fake.DUNInfo(), std::string("DUN 1.3/Win98SE"));
    EXPECT_EQ(fake.DUNVersion(), std::string("4.10.2222"));
}

} // namespace
} // namespace tevrin
