#pragma once

// The test's side of the fake rasapi32.dll: a state file of the test's own,
// named to the fake through TEVRIN_FAKE_RAS for as long as it lives, and the
// log of the calls the fake answered.

#include "unit/ras/fake_ras_state.h"

#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <windows.h>

namespace tevrin::test {

class FakeRasLine {
public:
    FakeRasLine()
    {
        WCHAR dir[MAX_PATH + 1] = {};
        GetTempPathW(MAX_PATH + 1, dir);
        static int made = 0;
        path_ = std::wstring(dir) + L"fake_ras_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                std::to_wstring(++made) + L".txt";
        previous_ = fakeRasPath();
        SetEnvironmentVariableW(L"TEVRIN_FAKE_RAS", path_.c_str());
        write({});
    }
    ~FakeRasLine()
    {
        // A line made inside another one's life hands the fake back to it.
        SetEnvironmentVariableW(L"TEVRIN_FAKE_RAS",
                                previous_.empty() ? nullptr : previous_.c_str());
        DeleteFileW(path_.c_str());
        DeleteFileW((path_ + L".log").c_str());
    }
    FakeRasLine(const FakeRasLine&) = delete;
    FakeRasLine& operator=(const FakeRasLine&) = delete;

    FakeRasState state() const { return loadFakeRasState(path_); }
    void write(const FakeRasState& state)
    {
        ASSERT_TRUE(saveFakeRasState(path_, state)) << "the fake's file can't be written";
    }
    void change(const std::function<void(FakeRasState&)>& edit)
    {
        FakeRasState s = state();
        edit(s);
        write(s);
    }
    void add(const FakeRasConnection& c)
    {
        change([&](FakeRasState& s) { s.connections.push_back(c); });
    }
    void setText(std::uint32_t code, const std::string& text)
    {
        change([&](FakeRasState& s) { s.texts[code] = text; });
    }
    void setCounters(std::uint64_t handle, std::uint32_t tx, std::uint32_t rx)
    {
        change([&](FakeRasState& s) {
            FakeRasConnection* c = s.find(handle);
            ASSERT_NE(c, nullptr) << "no connection " << handle;
            c->tx = tx;
            c->rx = rx;
        });
    }

    // The calls the fake answered, oldest first, e.g. "RasHangUpW 5".
    std::vector<std::string> calls() const
    {
        std::vector<std::string> lines;
        FILE* f = _wfopen((path_ + L".log").c_str(), L"rb");
        if (f == nullptr)
            return lines;
        char line[512];
        while (std::fgets(line, sizeof line, f) != nullptr) {
            std::string l(line);
            while (!l.empty() && (l.back() == '\n' || l.back() == '\r'))
                l.pop_back();
            lines.push_back(l);
        }
        std::fclose(f);
        return lines;
    }
    // How many calls began with `prefix`.
    int count(const std::string& prefix) const
    {
        int n = 0;
        for (const std::string& l : calls())
            n += l.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
    void clearCalls() { DeleteFileW((path_ + L".log").c_str()); }

private:
    std::wstring path_;
    std::wstring previous_;
};

} // namespace tevrin::test
