/*
 * Checks the wording of dial-up states and of failed queries, row by row, against literal texts.
 * One table goes through stateText with 16-bit state codes, the other through failureText with int
 * failures. The tables stay apart because a number can read differently in each: 6 is
 * "Authentication Notification" as a state but "Disconnected" as a failure, while 601 reads the
 * same in both.
 */
#include "core/dialup/state_texts.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace tevrin {
namespace {

struct TextCase {
    std::uint16_t code;
    const char* text;
};

TEST(StateTexts, EveryCodeHasItsText)
{
    // Rows sit on both sides of each change of wording: 600 is still an unknown state and 602 an
    // error, 4095 and 4101 frame the texts of 4096 to 4100, 8191 and 8194 frame the last two.
    const TextCase cases[] = {
        {0, "Opening Serial Port"},          {1, "Serial Port Opened"},
        {2, "Connecting/Dialling"},          {3, "Connected/Answered"},
        {4, "Connected/Negotiation"},        {5, "Validating User and Password"},
        {6, "Authentication Notification"},  {7, "Unknown State (7)"},
        {8, "Authentication Call Back"},     {9, "Unknown State (9)"},
        {10, "Projection Started"},          {11, "Calculating Link speed"},
        {12, "Authentication acknowledged"}, {13, "Reauthenticating"},
        {14, "Login Authenticated"},         {15, "Preparing for Callback"},
        {16, "Waiting for Modem Reset"},     {17, "Waiting for Callback"},
        {18, "Projection Completion"},       {19, "Start Authentication"},
        {20, "Callback Complete"},           {21, "Logon to Network"},
        {22, "Extra Channel Connected"},     {23, "Extra Channel Disconnected"},
        {24, "Unknown State (24)"},          {600, "Unknown State (600)"},
        {601, "The connection is gone"},     {602, "Dial-up error 602"},
        {4095, "Dial-up error 4095"},        {4096, "Interactive Terminal"},
        {4097, "Retry Authentication"},      {4098, "Callback Set By Caller"},
        {4099, "Password Expires"},          {4100, "Paused for Authentication"},
        {4101, "Dial-up error 4101"},        {8191, "Dial-up error 8191"},
        {8192, "Connected/Online"},          {8193, "Disconnected/Offline"},
        {8194, "Dial-up error 8194"},        {65535, "Dial-up error 65535"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(stateText(c.code), c.text) << "code " << c.code;
}

TEST(StateTexts, FailedQueriesHaveTheirOwnTexts)
{
    // 678 has no wording of its own and gets the numbered form.
    const struct {
        int failure;
        const char* text;
    } cases[] = {
        {6, "Disconnected"},
        {8, "Not enough memory"},
        {600, "Device Connecting/Dialling"},
        {601, "The connection is gone"},
        {678, "Dial-up error 678"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureText(c.failure), c.text) << "failure " << c.failure;
}

} // namespace
} // namespace tevrin
