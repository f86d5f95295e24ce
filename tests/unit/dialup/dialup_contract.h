#pragma once

// What the status tick relies on from a dial-up layer, as cases any layer's
// test instantiates (INSTANTIATE_TYPED_TEST_SUITE_P) over its own, so that
// no layer, and no fake of one, drifts from the others. Standard C++ and
// GoogleTest alone, so every edition's tests run it.
//
// A layer type offers the tests the same hands: ways(Line), every way it has
// of showing a line in that state (each with a `name`); add(handle, way);
// addOwned(handle), a connected line that a hang-up ends; remove(handle);
// addTraffic(handle, tx, rx); setListReadable(bool); setStatisticsAvailable(bool);
// makeStatusUnreadable(handle); connection() and statistics(); and the
// texts of code 601 that are its platform's: noHandleText() for handle 0,
// goneText() for a line that is not (or no longer) there.

#include "core/dialup/dialup.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>

namespace tevrin::contract {

enum class Line { Connected, Disconnected };

template <typename Layer> class DialUpContract : public testing::Test {
protected:
    void add(std::uint32_t handle, Line line) { layer.add(handle, Layer::ways(line).front()); }
    DialUpConnection& conn() { return layer.connection(); }
    DialUpStatistics& stats() { return layer.statistics(); }

    Layer layer;
};
TYPED_TEST_SUITE_P(DialUpContract);

TYPED_TEST_P(DialUpContract, StatusCodeAndText)
{
    const struct {
        const char* name;
        Line line; // of connection 5
        std::uint32_t asked;
        std::uint16_t code;
        std::string text;
    } cases[] = {
        {"connected", Line::Connected, 5, 8192, "Connected/Online"},
        {"disconnected", Line::Disconnected, 5, 8193, "Disconnected/Offline"},
        {"handle 0", Line::Connected, 0, 601, TypeParam::noHandleText()},
        {"not in the list", Line::Connected, 6, 601, TypeParam::goneText()},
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

TYPED_TEST_P(DialUpContract, GoneOrNoHandleIs601)
{
    this->add(5, Line::Connected);
    EXPECT_EQ(this->conn().stateCode(), 601) << "before any read";
    EXPECT_EQ(this->conn().stateText(), TypeParam::noHandleText());

    for (const std::uint32_t handle : {0u, 77u}) {
        SCOPED_TRACE(handle);
        this->conn().readStatus(5);
        ASSERT_EQ(this->conn().stateCode(), 8192);
        this->conn().readStatus(handle);
        EXPECT_EQ(this->conn().stateCode(), 601);
        EXPECT_EQ(this->conn().stateText(),
                  handle == 0 ? TypeParam::noHandleText() : TypeParam::goneText());
    }

    this->conn().readStatus(5);
    ASSERT_EQ(this->conn().stateCode(), 8192);
    this->layer.remove(5);
    this->conn().readStatus(5);
    EXPECT_EQ(this->conn().stateCode(), 601);
    EXPECT_EQ(this->conn().stateText(), TypeParam::goneText());
}

TYPED_TEST_P(DialUpContract, AStatusThatCannotBeReadIs601WithAText)
{
    this->add(5, Line::Connected);
    this->layer.makeStatusUnreadable(5);
    this->conn().readStatus(5);
    EXPECT_EQ(this->conn().stateCode(), 601);
    EXPECT_FALSE(this->conn().stateText().empty());
}

TYPED_TEST_P(DialUpContract, CurrentHandleIsTheFirstConnection)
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

TYPED_TEST_P(DialUpContract, StatisticsStartEmptiesErrInfo)
{
    // Asked afresh after each change: a layer may stand for it with another
    // statistics role.
    this->layer.setStatisticsAvailable(false);
    EXPECT_FALSE(this->stats().startStatistics(true, true));
    EXPECT_FALSE(this->stats().errInfo().empty()) << "a failed start says why";

    this->layer.setStatisticsAvailable(true);
    DialUpStatistics& stats = this->stats();
    EXPECT_TRUE(stats.startStatistics(true, true));
    EXPECT_EQ(stats.errInfo(), std::string());
    EXPECT_EQ(stats.xmitCount(0), 0);
    EXPECT_EQ(stats.recvCount(0), 0);

    // Stopping is not a way to read counts.
    EXPECT_FALSE(stats.startStatistics(false, false));
    EXPECT_EQ(stats.errInfo(), std::string());
}

TYPED_TEST_P(DialUpContract, CountsFromTheStartAndTheLastReset)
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

TYPED_TEST_P(DialUpContract, HangUpEndsTheLine)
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

TYPED_TEST_P(DialUpContract, HangUpWithoutALineReturnsAtOnce)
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

REGISTER_TYPED_TEST_SUITE_P(DialUpContract, StatusCodeAndText, GoneOrNoHandleIs601,
                            AStatusThatCannotBeReadIs601WithAText,
                            CurrentHandleIsTheFirstConnection, StatisticsStartEmptiesErrInfo,
                            CountsFromTheStartAndTheLastReset, HangUpEndsTheLine,
                            HangUpWithoutALineReturnsAtOnce);

} // namespace tevrin::contract
