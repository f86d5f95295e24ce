// The roles on the rasapi32.dll the system has, which under Wine is Wine's
// own: no connections, and no fake's file behind it. Run without the
// override that puts the fake in its place (see CMakeLists.txt).

#include "platform/windows/ras_dialup_connection.h"
#include "platform/windows/ras_dialup_statistics.h"
#include "unit/ras/fake_ras_line.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace tevrin {
namespace {

TEST(RasOnTheSystemsLibrary, NoConnectionAndNothingToHangUp)
{
    // A line the fake would list, were it the library loaded.
    test::FakeRasLine line;
    line.add({.handle = 5});
    auto ras = std::make_shared<RasApi>();
    ASSERT_TRUE(ras->installed());
    RasDialUpConnection conn(ras);
    RasDialUpStatistics stats(ras);
    EXPECT_EQ(conn.DUNVersion().rfind("rasapi32.dll", 0), 0u) << conn.DUNVersion();
    conn.refreshConnections();
    EXPECT_EQ(conn.currentHandle(), 0u);
    EXPECT_TRUE(line.calls().empty()) << "the fake answered";
    conn.readStatus(conn.currentHandle());
    EXPECT_EQ(conn.stateCode(), 601);
    EXPECT_FALSE(conn.stateText().empty());
    conn.hangUp(conn.currentHandle(), 3'600'000, true);
    EXPECT_EQ(conn.stateCode(), 601);
    EXPECT_TRUE(stats.startStatistics(true, true));
    EXPECT_EQ(stats.xmitCount(0), 0);
}

} // namespace
} // namespace tevrin
