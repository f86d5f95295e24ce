#pragma once

// What the fake rasapi32.dll answers, kept in a small text file that a test
// writes and the fake reads at every call (and writes back when a hang-up
// changes a line). The file is named by the environment variable
// TEVRIN_FAKE_RAS; each call the fake answers is appended as a line to the
// same name with ".log" after it. One item a line:
//
//   enum_error 0                   RasEnumConnectionsW's answer (0: the list)
//   conn handle=5 state=8192 tx=0 rx=0 name=Line ...   one connection, listed in
//                                  file order; the keys are FakeRasConnection's
//   text 601 The port is not open. RasGetErrorStringW's text for a code
//                                  (\n, \r and \\ as escapes)

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tevrin::test {

struct FakeRasConnection {
    std::uint64_t handle = 0;   // handle=, also in hex (0x...)
    std::uint32_t state = 8192; // state=, the RASCONNSTATE
    std::uint32_t tx = 0;       // tx=, rx=: the 32-bit byte counters
    std::uint32_t rx = 0;
    std::uint32_t error = 0;       // error=: dwError of the status
    std::uint32_t statusError = 0; // status_error=: RasGetConnectStatusW fails so
    std::uint32_t statsError = 0;  // stats_error=: RasGetConnectionStatistics fails so
    std::uint32_t hangUpError = 0; // hangup_error=: RasHangUpW fails so
    // hangup=: what a hang-up does: "vanish" (the handle becomes invalid),
    // "disconnect" (the state becomes 8193) or "stay" (nothing).
    std::string hangUp = "vanish";
    // after=: how many status reads after the hang-up still show the line
    // as it was.
    std::uint32_t after = 0;
    bool hungUp = false;       // hung_up=: RasHangUpW has been called for it
    std::string name = "Line"; // name=: the phone-book entry, no blanks
};

struct FakeRasState {
    std::uint32_t enumError = 0;
    std::vector<FakeRasConnection> connections;
    std::map<std::uint32_t, std::string> texts;

    FakeRasConnection* find(std::uint64_t handle);
};

FakeRasState parseFakeRasState(std::string_view text);
std::string formatFakeRasState(const FakeRasState& state);

// The file's path from TEVRIN_FAKE_RAS; empty when it is not set.
std::wstring fakeRasPath();
// A missing or unreadable file is a line with no connections.
FakeRasState loadFakeRasState(const std::wstring& path);
// Written whole under another name, then moved over the file, so a reader
// never sees half of it.
bool saveFakeRasState(const std::wstring& path, const FakeRasState& state);
void appendFakeRasLog(const std::wstring& path, const std::string& line);

} // namespace tevrin::test
