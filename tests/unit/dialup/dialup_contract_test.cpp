// What the status tick relies on from a dial-up layer, run over the fake the
// other tests use and over the Linux layer on fixture trees, so the fake
// cannot drift from the real thing.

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

using test::NetFixture;

enum class Line { Connected, Disconnected };

// Both layers offer the same hands to the tests; `ways` lists every way the
// layer has of showing a line in a state.
class FakeLayer {
public:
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
        fake_.addConnection({.handle = handle, .code = way.code});
    }
    void addOwned(std::uint32_t handle) { add(handle, ways(Line::Connected).front()); }
    void remove(std::uint32_t handle) { fake_.removeConnection(handle); }
    void addTraffic(std::uint32_t handle, std::uint64_t tx, std::uint64_t rx)
    {
        fake_.addTraffic(handle, tx, rx);
    }
    void setListReadable(bool readable) { fake_.setListReadable(readable); }
    void setStatisticsAvailable(bool available)
    {
        if (available)
            fake_.scriptStarts({});
        else
            fake_.scriptStarts({{false, "No Performance Statistics Available."}});
    }
    void makeStatusUnreadable(std::uint32_t handle) { fake_.connection(handle).failure = 6; }

    DialUpConnection& connection() { return fake_; }
    DialUpStatistics& statistics() { return fake_; }

private:
    FakeDialUp fake_;
};

class LinuxLayer {
public:
    struct Way {
        std::string name;
        int type;
        const char* devType;
        unsigned flags;
        std::optional<int> carrier;
    };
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

    LinuxLayer() : conn_(config()), stats_(config()) {}

    void add(std::uint32_t handle, const Way& way)
    {
        NetFixture::Link l;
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
        owned_ = std::make_unique<test::LinkOwnedByChild>(net_, name, handle);
        names_[handle] = name;
        NetFixture::writeFile(net_.root() + QStringLiteral("/%1.pid").arg(name),
                              QStringLiteral("%1\n").arg(owned_->pid()));
    }
    void remove(std::uint32_t handle) { net_.remove(names_.at(handle)); }
    void addTraffic(std::uint32_t handle, std::uint64_t tx, std::uint64_t rx)
    {
        auto& [txTotal, rxTotal] = totals_[handle];
        txTotal += tx;
        rxTotal += rx;
        net_.setCounters(names_.at(handle), txTotal, rxTotal);
    }
    // The interface folder moved away and back.
    void setListReadable(bool readable)
    {
        const QString away = net_.classNet() + QStringLiteral("-away");
        ASSERT_TRUE(readable ? QDir().rename(away, net_.classNet())
                             : QDir().rename(net_.classNet(), away));
    }
    void setStatisticsAvailable(bool available) { setListReadable(available); }
    void makeStatusUnreadable(std::uint32_t) { setListReadable(false); }

    DialUpConnection& connection() { return conn_; }
    DialUpStatistics& statistics() { return stats_; }

private:
    LinuxDialUpConfig config() const
    {
        LinuxDialUpConfig config;
        config.classNetDir = net_.classNet();
        config.pidFileDirs = {net_.root()};
        config.pppdSearchDirs = {};
        config.ownerNames = {QStringLiteral("sleep")};
        return config;
    }

    NetFixture net_;
    LinuxDialUpConnection conn_;
    LinuxDialUpStatistics stats_;
    std::map<std::uint32_t, QString> names_;
    std::map<std::uint32_t, std::pair<std::uint64_t, std::uint64_t>> totals_;
    std::unique_ptr<test::LinkOwnedByChild> owned_;
};

template <typename Layer> class DialUpContract : public testing::Test {
protected:
    void add(std::uint32_t handle, Line line) { layer.add(handle, Layer::ways(line).front()); }
    DialUpConnection& conn() { return layer.connection(); }
    DialUpStatistics& stats() { return layer.statistics(); }

    Layer layer;
};

struct LayerNames {
    template <typename T> static std::string GetName(int)
    {
        return std::is_same_v<T, FakeLayer> ? "Fake" : "Linux";
    }
};
using Layers = testing::Types<FakeLayer, LinuxLayer>;
TYPED_TEST_SUITE(DialUpContract, Layers, LayerNames);

TYPED_TEST(DialUpContract, StatusCodeAndText)
{
    const struct {
        const char* name;
        Line line; // of connection 5
        std::uint32_t asked;
        std::uint16_t code;
        const char* text;
    } cases[] = {
        {"connected", Line::Connected, 5, 8192, "Connected/Online"},
        {"disconnected", Line::Disconnected, 5, 8193, "Disconnected/Offline"},
        {"handle 0", Line::Connected, 0, 601, "The connection is gone"},
        {"not in the list", Line::Connected, 6, 601, "The connection is gone"},
    };
    for (const auto& c : cases) {
        for (const auto& way : TypeParam::ways(c.line)) {
            SCOPED_TRACE(std::string(c.name) + " (" + way.name + ")");
            TypeParam layer;
            layer.add(5, way);
            layer.connection().readStatus(c.asked);
            EXPECT_EQ(layer.connection().stateCode(), c.code);
            EXPECT_EQ(layer.connection().stateText(), c.text);
        }
    }
}

TYPED_TEST(DialUpContract, GoneOrNoHandleIs601)
{
    this->add(5, Line::Connected);
    EXPECT_EQ(this->conn().stateCode(), 601) << "before any read";
    EXPECT_EQ(this->conn().stateText(), "The connection is gone");

    for (const std::uint32_t handle : {0u, 77u}) {
        SCOPED_TRACE(handle);
        this->conn().readStatus(5);
        ASSERT_EQ(this->conn().stateCode(), 8192);
        this->conn().readStatus(handle);
        EXPECT_EQ(this->conn().stateCode(), 601);
        EXPECT_EQ(this->conn().stateText(), "The connection is gone");
    }

    this->conn().readStatus(5);
    ASSERT_EQ(this->conn().stateCode(), 8192);
    this->layer.remove(5);
    this->conn().readStatus(5);
    EXPECT_EQ(this->conn().stateCode(), 601);
    EXPECT_EQ(this->conn().stateText(), "The connection is gone");
}

TYPED_TEST(DialUpContract, AStatusThatCannotBeReadIs601WithAText)
{
    this->add(5, Line::Connected);
    this->layer.makeStatusUnreadable(5);
    this->conn().readStatus(5);
    EXPECT_EQ(this->conn().stateCode(), 601);
    EXPECT_FALSE(this->conn().stateText().empty());
}

TYPED_TEST(DialUpContract, CurrentHandleIsTheFirstConnection)
{
    DialUpConnection& conn = this->conn();
    conn.refreshConnections();
    EXPECT_EQ(conn.currentHandle(), 0u);

    this->add(3, Line::Connected);
    this->add(7, Line::Disconnected);
    conn.refreshConnections();
    EXPECT_EQ(conn.currentHandle(), 3u);

    this->layer.setListReadable(false);
    conn.refreshConnections();
    EXPECT_EQ(conn.currentHandle(), 0u);
    this->layer.setListReadable(true);
    conn.refreshConnections();
    EXPECT_EQ(conn.currentHandle(), 3u);

    this->layer.remove(3);
    conn.refreshConnections();
    EXPECT_EQ(conn.currentHandle(), 7u) << "a line in any state is listed";
}

TYPED_TEST(DialUpContract, StatisticsStartEmptiesErrInfo)
{
    DialUpStatistics& stats = this->stats();
    this->layer.setStatisticsAvailable(false);
    EXPECT_FALSE(stats.startStatistics(true, true));
    EXPECT_FALSE(stats.errInfo().empty()) << "a failed start says why";

    this->layer.setStatisticsAvailable(true);
    EXPECT_TRUE(stats.startStatistics(true, true));
    EXPECT_EQ(stats.errInfo(), std::string());
    EXPECT_EQ(stats.xmitCount(0), 0);
    EXPECT_EQ(stats.recvCount(0), 0);

    // Stopping is not a way to read counts.
    EXPECT_FALSE(stats.startStatistics(false, false));
    EXPECT_EQ(stats.errInfo(), std::string());
}

TYPED_TEST(DialUpContract, CountsFromTheStartAndTheLastReset)
{
    DialUpStatistics& stats = this->stats();
    this->add(5, Line::Connected);
    this->layer.addTraffic(5, 1000, 2000);
    stats.setSlotConnection(1, 5);
    stats.refreshStatistics();
    this->layer.addTraffic(5, 10, 10);
    stats.refreshStatistics();
    EXPECT_EQ(stats.xmitCount(0), 0) << "nothing is counted before a start";
    EXPECT_EQ(stats.recvCount(0), 0);

    ASSERT_TRUE(stats.startStatistics(true, true));
    this->layer.addTraffic(5, 100, 300);
    EXPECT_EQ(stats.xmitCount(0), 0) << "counts move at a refresh only";
    stats.refreshStatistics();
    EXPECT_EQ(stats.xmitCount(0), 100);
    EXPECT_EQ(stats.recvCount(0), 300);
    stats.resetStatistics();
    EXPECT_EQ(stats.xmitCount(0), 0);
    this->layer.addTraffic(5, 1, 2);
    stats.refreshStatistics();
    EXPECT_EQ(stats.xmitCount(0), 1);
    EXPECT_EQ(stats.recvCount(0), 2);
}

TYPED_TEST(DialUpContract, HangUpEndsTheLine)
{
    this->layer.addOwned(9);
    // The long time-out only bounds a failure: the hang-up returns once the
    // line is gone.
    this->conn().hangUp(9, 30'000, true);
    EXPECT_EQ(this->conn().stateCode(), 601);
    EXPECT_EQ(this->conn().hangUpFailure(), std::string());
    this->conn().refreshConnections();
    EXPECT_EQ(this->conn().currentHandle(), 0u);
}

TYPED_TEST(DialUpContract, HangUpWithoutALineReturnsAtOnce)
{
    const struct {
        const char* name;
        std::uint32_t handle;
    } cases[] = {{"handle 0", 0}, {"unknown handle", 42}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TypeParam layer;
        layer.add(9, TypeParam::ways(Line::Connected).front());
        // Were it to wait for the time-out, the test would run into ctest's.
        layer.connection().hangUp(c.handle, 3'600'000, true);
        EXPECT_EQ(layer.connection().stateCode(), 601);
        EXPECT_EQ(layer.connection().hangUpFailure(), std::string()) << "there was no line";
        layer.connection().refreshConnections();
        EXPECT_EQ(layer.connection().currentHandle(), 9u) << "the line is left alone";
    }
}

} // namespace
} // namespace tevrin
