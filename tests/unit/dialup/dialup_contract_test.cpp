// What the status tick relies on from a dial-up layer (the cases of
// dialup_contract.h), run over the fake the other tests use and over the Linux
// layer on fixture trees, so the fake cannot drift from the real thing.

#include "dialup_contract.h"
#include "link_owned_by_child.h"
#include "net_fixture.h"
#include "platform/linux/dialup/linux_dialup_connection.h"
#include "platform/linux/dialup/linux_dialup_statistics.h"
#include "support/fake_dialup.h"

#include <QDir>
#include <QString>
#include <cstdint>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace tevrin {
namespace {

using contract::Line;
using test::NetFixture;

// Both layers offer the same hands to the tests; `ways` lists every way the
// layer has of showing a line in a state.
class FakeLayer {
public:
    // What add() needs to show a line in the fake is just the state code, so a Way here is a label
    // and that code.
    struct Way {
        std::string name;
        std::uint16_t code;
    };
    static std::vector<Way> ways(Line line)
    {
        return {line == Line::Connected ? Way{"scripted 8192", StateConnected}
                                        : Way{"scripted 8193", StateDisconnected}};
    }

    void add(std::uint32_t handle, const Way& way)
    {
        // The state is scripted directly as a code, with no flags or carrier behind it as in
        // LinuxLayer.
        fake_.addConnection({.handle = handle, .code = way.code});
    }
    void addOwned(std::uint32_t handle) { add(handle, ways(Line::Connected).front()); }
    void remove(std::uint32_t handle) { fake_.removeConnection(handle); }
    void addTraffic(std::uint32_t handle, std::uint64_t tx, std::uint64_t rx)
    {
        fake_.addTraffic(handle, tx, rx);
    }
    void setListReadable(bool readable) { fake_.setListReadable(readable); }
    // The fake scripts the start of statistics apart from the list, so its connections stay
    // readable while starts fail. In LinuxLayer the two go together.
    void setStatisticsAvailable(bool available)
    {
        if (available)
            fake_.scriptStarts({});
        else
            fake_.scriptStarts({{false, "No Performance Statistics Available."}});
    }
    void makeStatusUnreadable(std::uint32_t handle) { fake_.connection(handle).failure = 6; }
    static std::string noHandleText() { return "The connection is gone"; }
    static std::string goneText() { return "The connection is gone"; }

    DialUpConnection& connection() { return fake_; }
    DialUpStatistics& statistics() { return fake_; }

private:
    FakeDialUp fake_;
};

// Builds a fixture tree and points the real connection and statistics classes at it. A handle
// doubles as the ifindex, and names_ leads from it back to the interface name that the fixture's
// calls take.
class LinuxLayer {
public:
    struct Way {
        std::string name;
        int type;
        const char* devType;
        unsigned flags;
        std::optional<int> carrier;
    };
    // Pairs each link kind with each state of the wanted line, so three kinds give 3 * 2 = 6
    // connected ways and 3 * 4 = 12 disconnected ones.
    static std::vector<Way> ways(Line line)
    {
        // A mobile broadband link reads as a PPP link does.
        const struct {
            const char* name;
            int type;
            const char* devType;
        } kinds[] = {{"ppp", 512, ""}, {"wwan 519", 519, ""}, {"wwan 65534", 65534, "wwan"}};
        struct State {
            const char* name;
            unsigned flags;
            std::optional<int> carrier;
        };
        // Connected takes both the lowest flag bit, IFF_UP, and a carrier of 1. 0x1090 below is
        // 0x1091 with that bit cleared, so "down with carrier" must read as disconnected.
        const std::vector<State> connected = {
            {"up with carrier", 0x1091, 1},
            {"up with carrier, bare IFF_UP", 0x1, 1},
        };
        const std::vector<State> disconnected = {
            {"up without carrier", 0x1091, 0},
            {"up, carrier unreadable", 0x1091, std::nullopt},
            {"down with carrier", 0x1090, 1},
            {"down", 0x1090, std::nullopt},
        };
        std::vector<Way> out;
        for (const auto& kind : kinds) {
            for (const State& s : line == Line::Connected ? connected : disconnected) {
                out.push_back({std::string(kind.name) + ": " + s.name, kind.type, kind.devType,
                               s.flags, s.carrier});
            }
        }
        return out;
    }

    // config() already reads net_ here, which works because net_ is declared before conn_ and
    // stats_ and so is built first.
    LinuxLayer() : conn_(config()), stats_(config()) {}

    void add(std::uint32_t handle, const Way& way)
    {
        NetFixture::Link l;
        // Handle 7 becomes "ppp7" for type 512 and "wwan7" for the other types.
        l.name = QStringLiteral("%1%2")
                     .arg(way.type == 512 ? QStringLiteral("ppp") : QStringLiteral("wwan"))
                     .arg(handle);
        l.ifindex = handle;
        l.type = way.type;
        l.devType = QString::fromLatin1(way.devType);
        l.flags = way.flags;
        l.carrier = way.carrier;
        net_.add(l);
        names_[handle] = l.name;
    }
    // A line whose pppd (a child that stands in for it) a hang-up can end.
    void addOwned(std::uint32_t handle)
    {
        const QString name = QStringLiteral("ppp%1").arg(handle);
        // One owned line at a time: a second call replaces the child held here.
        owned_ = std::make_unique<test::LinkOwnedByChild>(net_, name, handle);
        names_[handle] = name;
        NetFixture::writeFile(net_.root() + QStringLiteral("/%1.pid").arg(name),
                              QStringLiteral("%1\n").arg(owned_->pid()));
    }
    // at() throws for a handle that was never added, so a mistaken case fails instead of passing
    // quietly.
    void remove(std::uint32_t handle) { net_.remove(names_.at(handle)); }
    void addTraffic(std::uint32_t handle, std::uint64_t tx, std::uint64_t rx)
    {
        // The fixture takes totals, not steps, so they are summed here: tx 100 and then tx 50
        // writes 150. A new handle starts from zero.
        auto& [txTotal, rxTotal] = totals_[handle];
        txTotal += tx;
        rxTotal += rx;
        net_.setCounters(names_.at(handle), txTotal, rxTotal);
    }
    // The interface folder moved away and back.
    void setListReadable(bool readable)
    {
        // The rename fails when its source is missing, so calls must alternate between false and
        // true; setting the same state twice fails the assertion.
        const QString away = net_.classNet() + QStringLiteral("-away");
        ASSERT_TRUE(readable ? QDir().rename(away, net_.classNet())
                             : QDir().rename(net_.classNet(), away));
    }
    void setStatisticsAvailable(bool available) { setListReadable(available); }
    // The handle is ignored: taking the folder away makes the status of each line unreadable, not
    // just this one's.
    void makeStatusUnreadable(std::uint32_t) { setListReadable(false); }
    static std::string noHandleText() { return "The connection is gone"; }
    static std::string goneText() { return "The connection is gone"; }

    DialUpConnection& connection() { return conn_; }
    DialUpStatistics& statistics() { return stats_; }

private:
    LinuxDialUpConfig config() const
    {
        LinuxDialUpConfig config;
        config.classNetDir = net_.classNet();
        config.pidFileDirs = {net_.root()};
        config.pppdSearchDirs = {};
        // The child standing in for pppd does not bear that name, so the owner name to accept is
        // given here.
        config.ownerNames = {QStringLiteral("sleep")};
        return config;
    }

    NetFixture net_;
    LinuxDialUpConnection conn_;
    LinuxDialUpStatistics stats_;
    std::map<std::uint32_t, QString> names_;
    std::map<std::uint32_t, std::pair<std::uint64_t, std::uint64_t>> totals_;
    // Declared last and so destroyed first, while the fixture tree it was made over still exists.
    std::unique_ptr<test::LinkOwnedByChild> owned_;
};

// Names the typed suites in the test output. Whatever is not FakeLayer is called "Linux", so a
// third layer needs its own branch here.
struct LayerNames {
    template <typename T> static std::string GetName(int)
    {
        return std::is_same_v<T, FakeLayer> ? "Fake" : "Linux";
    }
};
using Layers = testing::Types<FakeLayer, LinuxLayer>;
} // namespace

// In the cases' own namespace, as GoogleTest's macros ask.
namespace contract {
INSTANTIATE_TYPED_TEST_SUITE_P(Layer, DialUpContract, Layers, LayerNames);
} // namespace contract

} // namespace tevrin
