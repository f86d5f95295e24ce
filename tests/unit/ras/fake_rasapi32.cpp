// A rasapi32.dll for the tests: the RAS functions the dial-up roles call,
// answering from the file that fake_ras_state.h describes. Built once whole
// and once for each function a variant leaves out (FAKE_RAS_LEAVE_OUT_<name>),
// to stand for a RAS that lacks it.

#include "platform/windows/ras_api.h"
#include "unit/ras/fake_ras_state.h"

#include <cstdint>
#include <cstring>
#include <string>

using tevrin::RasConnection7;
using tevrin::RasConnStatus7;
using namespace tevrin::test;

#define FAKE_RAS_EXPORT extern "C" __declspec(dllexport)

namespace {

// The cast goes through uintptr_t, so a handle is never sign-extended on the way to 64 bits. The
// result is compared whole with the handle= values of the state.
std::uint64_t value(HRASCONN h)
{
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(h));
}

// Gives the log line its form, for example "RasHangUpW 5", with the handle in decimal. The tests
// count calls by this text.
std::string called(const char* function, HRASCONN h)
{
    return std::string(function) + " " + std::to_string(value(h));
}

void copyName(WCHAR* out, std::size_t size, const std::string& name)
{
    // One unit is held back for the terminator, which is not converted because the length is
    // given. A name that is empty or does not fit makes the conversion return 0, and the caller
    // then gets an empty string, not a cut one.
    const int n = MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), out,
                                      static_cast<int>(size - 1));
    out[n > 0 ? n : 0] = L'\0';
}

} // namespace

#ifndef FAKE_RAS_LEAVE_OUT_RasEnumConnectionsW
// The signatures are ras.h's; the structures are Windows 7's (ras_api.h).
FAKE_RAS_EXPORT DWORD WINAPI RasEnumConnectionsW(LPRASCONNW entries, DWORD* bytes, DWORD* count)
{
    auto* list = reinterpret_cast<RasConnection7*>(entries);
    const std::wstring path = fakeRasPath();
    const FakeRasState state = loadFakeRasState(path);
    // Logged before any check, so refused calls count too. A null pointer is logged as 0.
    appendFakeRasLog(path, "RasEnumConnectionsW size=" +
                               std::to_string(list == nullptr ? 0 : list->conn.dwSize) +
                               " bytes=" + std::to_string(bytes == nullptr ? 0 : *bytes));
    // A scripted error comes before the argument checks, so it is returned whatever the caller
    // passed.
    if (state.enumError != 0)
        return state.enumError;
    if (bytes == nullptr || count == nullptr)
        return ERROR_INVALID_PARAMETER;
    // The caller states its structure size in the first entry only.
    if (list != nullptr && list->conn.dwSize != sizeof(RasConnection7))
        return ERROR_INVALID_SIZE;
    const DWORD needed = static_cast<DWORD>(state.connections.size() * sizeof(RasConnection7));
    *count = 0;
    // The needed size goes back through bytes so that the caller can enlarge its buffer and ask
    // again. With a buffer given, an empty list needs 0 bytes and passes on to success with a
    // count of 0.
    if (list == nullptr || *bytes < needed) {
        *bytes = needed;
        return ERROR_BUFFER_TOO_SMALL;
    }
    for (const FakeRasConnection& c : state.connections) {
        RasConnection7& entry = list[*count];
        // Clears the caller's leftovers from the fields that are not set here. It also wipes the
        // dwSize checked above, so that is written again after it.
        std::memset(&entry, 0, sizeof entry);
        entry.conn.dwSize = sizeof entry;
        entry.conn.hrasconn = reinterpret_cast<HRASCONN>(static_cast<std::uintptr_t>(c.handle));
        copyName(entry.conn.szEntryName, std::size(entry.conn.szEntryName), c.name);
        ++*count;
    }
    *bytes = needed;
    return ERROR_SUCCESS;
}
#endif

#ifndef FAKE_RAS_LEAVE_OUT_RasGetConnectStatusW
// Besides answering, a read moves a hung-up line one step on. With after=3, three reads count it
// down to 0 and still show the old state. The fourth removes the line or sets it to 8193.
FAKE_RAS_EXPORT DWORD WINAPI RasGetConnectStatusW(HRASCONN h, LPRASCONNSTATUSW given)
{
    auto* status = reinterpret_cast<RasConnStatus7*>(given);
    const std::wstring path = fakeRasPath();
    FakeRasState state = loadFakeRasState(path);
    appendFakeRasLog(path, called("RasGetConnectStatusW", h));
    FakeRasConnection* c = state.find(value(h));
    if (c == nullptr)
        return ERROR_INVALID_HANDLE;
    if (status == nullptr || status->status.dwSize != sizeof(RasConnStatus7))
        return ERROR_INVALID_SIZE;
    if (c->hungUp && c->hangUp != "stay") {
        if (c->after > 0) {
            --c->after;
        } else if (c->hangUp == "vanish") {
            // The pointer's distance from the vector's start is the index to erase. After that c
            // no longer points at this connection, so the branch returns at once.
            state.connections.erase(state.connections.begin() + (c - state.connections.data()));
            saveFakeRasState(path, state);
            return ERROR_INVALID_HANDLE;
        } else {
            c->state = RASCS_Disconnected;
        }
        // Every call loads the state afresh, so a countdown that is not written back would start
        // again at the next read.
        saveFakeRasState(path, state);
    }
    // Tested after the hang-up step, so a read that is scripted to fail still uses up one of the
    // after reads.
    if (c->statusError != 0)
        return c->statusError;
    status->status.rasconnstate = static_cast<RASCONNSTATE>(c->state);
    status->status.dwError = c->error;
    return ERROR_SUCCESS;
}
#endif

#ifndef FAKE_RAS_LEAVE_OUT_RasHangUpW
FAKE_RAS_EXPORT DWORD WINAPI RasHangUpW(HRASCONN h)
{
    const std::wstring path = fakeRasPath();
    FakeRasState state = loadFakeRasState(path);
    appendFakeRasLog(path, called("RasHangUpW", h));
    FakeRasConnection* c = state.find(value(h));
    if (c == nullptr)
        return ERROR_INVALID_HANDLE;
    // A refused hang-up leaves hungUp unset, and later status reads go on showing the line as it
    // is.
    if (c->hangUpError != 0)
        return c->hangUpError;
    // Only marks the line. What the hang-up does to it is left to the status reads that follow.
    c->hungUp = true;
    saveFakeRasState(path, state);
    return ERROR_SUCCESS;
}
#endif

#ifndef FAKE_RAS_LEAVE_OUT_RasGetErrorStringW
FAKE_RAS_EXPORT DWORD WINAPI RasGetErrorStringW(UINT code, LPWSTR text, DWORD size)
{
    const std::wstring path = fakeRasPath();
    const FakeRasState state = loadFakeRasState(path);
    appendFakeRasLog(path, "RasGetErrorStringW " + std::to_string(code));
    const auto it = state.texts.find(code);
    if (it == state.texts.end())
        return ERROR_INVALID_PARAMETER;
    // The size is held against the UTF-8 byte count. UTF-16 never needs more units than that, so a
    // text that passes also has room for its terminator.
    if (text == nullptr || size <= it->second.size())
        return ERROR_INSUFFICIENT_BUFFER;
    copyName(text, size, it->second);
    return ERROR_SUCCESS;
}
#endif

#ifndef FAKE_RAS_LEAVE_OUT_RasGetConnectionStatistics
FAKE_RAS_EXPORT DWORD WINAPI RasGetConnectionStatistics(HRASCONN h, RAS_STATS* stats)
{
    const std::wstring path = fakeRasPath();
    FakeRasState state = loadFakeRasState(path);
    appendFakeRasLog(path, called("RasGetConnectionStatistics", h));
    const FakeRasConnection* c = state.find(value(h));
    if (c == nullptr)
        return ERROR_INVALID_HANDLE;
    // The caller must fill in dwSize before the call, or it gets no counters.
    if (stats == nullptr || stats->dwSize != sizeof(RAS_STATS))
        return ERROR_INVALID_SIZE;
    if (c->statsError != 0)
        return c->statsError;
    stats->dwBytesXmited = c->tx;
    stats->dwBytesRcved = c->rx;
    return ERROR_SUCCESS;
}
#endif

// Clears the connection's counters, as Windows does; the roles call it when
// they reset their counts (the log shows that they did).
FAKE_RAS_EXPORT DWORD WINAPI RasClearConnectionStatistics(HRASCONN h)
{
    const std::wstring path = fakeRasPath();
    FakeRasState state = loadFakeRasState(path);
    appendFakeRasLog(path, called("RasClearConnectionStatistics", h));
    FakeRasConnection* c = state.find(value(h));
    if (c == nullptr)
        return ERROR_INVALID_HANDLE;
    // Both counters go to 0 and are saved, so the next statistics call counts up from there.
    c->tx = 0;
    c->rx = 0;
    saveFakeRasState(path, state);
    return ERROR_SUCCESS;
}
