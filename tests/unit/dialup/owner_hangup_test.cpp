/*
 * Checks how LinuxDialUpConnection shares a hang-up between the link's owner and the pppd named in
 * a pid file. The tests that hang up put a link into a temporary folder, hand the connection a
 * ScriptedOwner and call hangUp with the link's ifindex and a time-out in milliseconds. The
 * connection and the test share that owner object: the test sets its answers beforehand and reads
 * its recorded requests afterwards. Nothing rewrites the link's files during a hang-up, so the
 * link stays up in the folder whatever the owner or the pppd did.
 */
#include "child_process.h"
#include "core/dialup/link_owner.h"
#include "net_fixture.h"
#include "platform/linux/dialup/linux_dialup_connection.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tevrin {
namespace {

using test::link;
using test::NetFixture;
using test::SleepingChild;
using Claim = LinkOwner::Claim;
using Way = LinuxDialUpConnection::HangUpWay;

// An owner that answers as told and records what it was asked.
class ScriptedOwner final : public LinkOwner {
public:
    Claim claimed = Claim::None;
    // The answer to endLink. False plays a refusal, after which a PPP link's pppd has to be tried
    // instead.
    bool ends = true;
    // The answer to linkEnded, which the connection asks while it waits. False keeps it waiting
    // until its time-out.
    bool endedAnswer = true;
    std::vector<std::string> endRequests;
    int endedQuestions = 0;

    bool present() const override { return true; }
    std::string description() const override { return "NetworkManager 1.42.4"; }
    Claim claim(const char*) const override { return claimed; }
    bool endLink(const char* name, int timeoutMs) override
    {
        EXPECT_GT(timeoutMs, 0);
        endRequests.emplace_back(name);
        return ends;
    }
    bool linkEnded(int timeoutMs) override
    {
        EXPECT_GT(timeoutMs, 0);
        ++endedQuestions;
        return endedAnswer;
    }
};

// Ownership decides first and the kind of link second. With Owned the owner is asked; if it
// refuses, or the claim is External or None, a PPP link falls back to its pppd. A mobile broadband
// link has no such fallback, so its way is None and the failure text says why.
TEST(OwnerHangUp, TheOwnerEndsWhatItOwnsAndPppdOnlyWhatItDoesNot)
{
    const struct {
        const char* name;
        int type;
        const char* devType;
        Claim claim;
        bool ends;
        Way way;
        bool pppdSignalled;
        // What the hang-up says it could not do; {pid} and {pidFile} stand
        // for the pppd's.
        const char* failure;
    } cases[] = {
        {"a PPP link the owner made", 512, "", Claim::Owned, true, Way::Owner, false, ""},
        {"a wwan link the owner made", 65534, "wwan", Claim::Owned, true, Way::Owner, false, ""},
        {"a PPP link the owner merely found", 512, "", Claim::External, true, Way::Pppd, true,
         "link0 still up 100 ms after pppd, pid {pid} in {pidFile}, was asked to end"},
        {"a PPP link the owner does not list", 512, "", Claim::None, true, Way::Pppd, true,
         "link0 still up 100 ms after pppd, pid {pid} in {pidFile}, was asked to end"},
        {"a PPP link the owner refuses to end", 512, "", Claim::Owned, false, Way::Pppd, true,
         "NetworkManager 1.42.4 did not end the connection of link0; link0 still up 100 ms after "
         "pppd, pid {pid} in {pidFile}, was asked to end"},
        {"a raw-IP link nobody owns", 519, "", Claim::None, true, Way::None, false,
         "link0 not hung up: no NetworkManager connection owns it, and a mobile broadband link "
         "has no pppd to end"},
        {"a wwan link the owner merely found", 65534, "wwan", Claim::External, true, Way::None,
         false,
         "link0 not hung up: no NetworkManager connection owns it, and a mobile broadband link "
         "has no pppd to end"},
        {"a wwan link the owner refuses to end", 65534, "wwan", Claim::Owned, false, Way::None,
         false,
         "link0 not hung up: NetworkManager 1.42.4 did not end its connection, and a mobile "
         "broadband link has no pppd to end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NetFixture net;
        net.add(link("link0", 9, c.type, c.devType));
        // A new child for each case, because each case ends by killing it.
        SleepingChild child;
        const QString pidFile = net.root() + QStringLiteral("/link0.pid");
        NetFixture::writeFile(pidFile, QStringLiteral("%1\nlink0\n").arg(child.pid()));
        ScriptedOwner owner;
        owner.claimed = c.claim;
        owner.ends = c.ends;
        LinuxDialUpConfig config = net.config();
        // The child is not called pppd, so the name it does run under is set as the accepted one;
        // otherwise it would not be signalled.
        config.ownerNames = {QStringLiteral("sleep")};
        LinuxDialUpConnection conn(config, &owner);

        // The fixture's link never goes down, so the pppd cases use up the 100 ms and report the
        // link as still up.
        conn.hangUp(9, 100, true);
        EXPECT_EQ(conn.lastHangUpWay(), c.way);
        const QString failure = QString::fromUtf8(c.failure)
                                    .replace(QStringLiteral("{pid}"), QString::number(child.pid()))
                                    .replace(QStringLiteral("{pidFile}"), pidFile);
        EXPECT_EQ(conn.hangUpFailure(), failure.toStdString());
        // A link the owner merely found or does not list must not reach endLink at all, not even
        // as a first attempt.
        const bool asked = c.claim == Claim::Owned;
        EXPECT_EQ(owner.endRequests,
                  asked ? std::vector<std::string>{"link0"} : std::vector<std::string>{});
        EXPECT_EQ(conn.lastHangUpOutcome() == PppdOwner::Outcome::Signalled, c.pppdSignalled);
        // A child that got SIGTERM has had the 100 ms wait to die of it, so this SIGKILL changes
        // nothing there. A child left alone dies of SIGKILL, and the exit status tells the two
        // apart.
        child.signal(SIGKILL);
        const int status = child.wait();
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), c.pppdSignalled ? SIGTERM : SIGKILL);
    }
}

// The owner's word that the connection ended counts as success even while the link's files still
// show it up.
TEST(OwnerHangUp, WaitsUntilTheOwnerSaysTheConnectionEnded)
{
    NetFixture net;
    net.add(link("wwan0", 4, 519));
    ScriptedOwner owner;
    owner.claimed = Claim::Owned;
    LinuxDialUpConnection conn(net.config(), &owner);

    // Deactivated at the first question: no more polling, though the link is
    // still listed and up.
    conn.hangUp(4, 3'600'000, true);
    EXPECT_EQ(owner.endedQuestions, 1);
    EXPECT_EQ(conn.stateCode(), 8192);
    EXPECT_EQ(conn.hangUpFailure(), std::string());

    // Never deactivated: asked at each poll until the time-out.
    owner.endedAnswer = false;
    // Reset so that the next count covers the second hang-up alone; endRequests is kept and goes
    // on counting over both.
    owner.endedQuestions = 0;
    conn.hangUp(4, 200, true);
    EXPECT_GE(owner.endedQuestions, 2);
    // One request for each of the two hang-ups: polling repeats the question whether the link
    // ended, not the request to end it.
    EXPECT_EQ(owner.endRequests.size(), 2u);
    EXPECT_EQ(conn.hangUpFailure(),
              "wwan0 still up 200 ms after NetworkManager 1.42.4 was asked to end its connection");
}

TEST(OwnerHangUp, BannerNamesWhatWasFound)
{
    ScriptedOwner owner;
    LinuxDialUpConfig config;
    // With no folder to search, no pppd can be found, so the installed answer and the text must
    // both come from the owner.
    config.pppdSearchDirs = {};
    LinuxDialUpConnection withOwner(config, &owner);
    EXPECT_TRUE(withOwner.rasInstalled());
    EXPECT_EQ(withOwner.DUNInfo(), std::string("NetworkManager 1.42.4"));
}

} // namespace
} // namespace tevrin
