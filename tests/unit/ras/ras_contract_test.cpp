// What the status tick relies on from a dial-up layer (the cases of
// dialup_contract.h, which the fake and the Linux layer pass), run over the
// RAS layer on the fake rasapi32.dll.

#include "platform/windows/ras_dialup_connection.h"
#include "platform/windows/ras_dialup_statistics.h"
#include "unit/dialup/dialup_contract.h"
#include "unit/ras/fake_ras_line.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tevrin {
namespace {

using contract::Line;
using test::FakeRasState;

class RasLayer {
public:
    struct Way {
        std::string name;
        std::uint32_t state;
    };
    static std::vector<Way> ways(Line line)
    {
        return {line == Line::Connected ? Way{"RASCS_Connected", 8192}
                                        : Way{"RASCS_Disconnected", 8193}};
    }

    void add(std::uint32_t handle, const Way& way)
    {
        line_.add({.handle = handle, .state = way.state, .name = "Line" + std::to_string(handle)});
    }
    // RasHangUp ends a listed line; its handle is then invalid.
    void addOwned(std::uint32_t handle) { add(handle, ways(Line::Connected).front()); }
    void remove(std::uint32_t handle)
    {
        line_.change([&](FakeRasState& s) {
            std::erase_if(s.connections, [&](const auto& c) { return c.handle == handle; });
        });
    }
    void addTraffic(std::uint32_t handle, std::uint64_t tx, std::uint64_t rx)
    {
        // The counters go on from where Windows has them, cleared by a reset or not.
        line_.change([&](FakeRasState& s) {
            test::FakeRasConnection* c = s.find(handle);
            ASSERT_NE(c, nullptr) << "no connection " << handle;
            c->tx = static_cast<std::uint32_t>(c->tx + tx);
            c->rx = static_cast<std::uint32_t>(c->rx + rx);
        });
    }
    void setListReadable(bool readable)
    {
        line_.change([&](FakeRasState& s) { s.enumError = readable ? 0 : ERROR_ACCESS_DENIED; });
    }
    // A RAS without statistics is a rasapi32.dll without
    // RasGetConnectionStatistics, so the role stands on another library.
    void setStatisticsAvailable(bool available)
    {
        stats_ = std::make_unique<RasDialUpStatistics>(
            available ? ras_
                      : std::make_shared<RasApi>(L"rasapi32_no_RasGetConnectionStatistics.dll"));
    }
    void makeStatusUnreadable(std::uint32_t handle)
    {
        line_.change(
            [&](FakeRasState& s) { s.find(handle)->statusError = ERROR_NOT_ENOUGH_MEMORY; });
    }
    // RAS's own text for 601, and the invalid handle of a status query.
    static std::string noHandleText() { return "The port handle is invalid."; }
    static std::string goneText() { return "Disconnected"; }

    DialUpConnection& connection() { return conn_; }
    DialUpStatistics& statistics() { return *stats_; }

private:
    test::FakeRasLine line_;
    // Before the connection role, which takes its first text at its making.
    bool textsWritten_ = (line_.setText(601, noHandleText()), true);
    std::shared_ptr<RasApi> ras_ = std::make_shared<RasApi>();
    RasDialUpConnection conn_{ras_};
    std::unique_ptr<RasDialUpStatistics> stats_ = std::make_unique<RasDialUpStatistics>(ras_);
};

struct LayerNames {
    template <typename T> static std::string GetName(int) { return "Ras"; }
};
using Layers = testing::Types<RasLayer>;
} // namespace

// In the cases' own namespace, as GoogleTest's macros ask.
namespace contract {
INSTANTIATE_TYPED_TEST_SUITE_P(Layer, DialUpContract, Layers, LayerNames);
} // namespace contract

} // namespace tevrin
