#include "unit/ras/fake_ras_state.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <windows.h>

namespace tevrin::test {

namespace {

std::uint64_t number(const std::string& text)
{
    return std::strtoull(text.c_str(), nullptr, 0);
}

std::uint32_t number32(const std::string& text)
{
    return static_cast<std::uint32_t>(number(text));
}

std::string unescape(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char c = text[++i];
            out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string escape(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\\')
            out += "\\\\";
        else
            out += c;
    }
    return out;
}

FakeRasConnection parseConnection(std::istringstream& words)
{
    FakeRasConnection c;
    std::string word;
    while (words >> word) {
        const std::size_t eq = word.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = word.substr(0, eq);
        const std::string value = word.substr(eq + 1);
        if (key == "handle")
            c.handle = number(value);
        else if (key == "state")
            c.state = number32(value);
        else if (key == "tx")
            c.tx = number32(value);
        else if (key == "rx")
            c.rx = number32(value);
        else if (key == "error")
            c.error = number32(value);
        else if (key == "status_error")
            c.statusError = number32(value);
        else if (key == "stats_error")
            c.statsError = number32(value);
        else if (key == "hangup_error")
            c.hangUpError = number32(value);
        else if (key == "hangup")
            c.hangUp = value;
        else if (key == "after")
            c.after = number32(value);
        else if (key == "hung_up")
            c.hungUp = number(value) != 0;
        else if (key == "name")
            c.name = value;
    }
    return c;
}

std::string readFile(const std::wstring& path)
{
    std::string text;
    FILE* f = _wfopen(path.c_str(), L"rb");
    if (f == nullptr)
        return text;
    char chunk[4096];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        text.append(chunk, n);
    std::fclose(f);
    return text;
}

} // namespace

FakeRasConnection* FakeRasState::find(std::uint64_t handle)
{
    for (FakeRasConnection& c : connections) {
        if (c.handle == handle)
            return &c;
    }
    return nullptr;
}

FakeRasState parseFakeRasState(std::string_view text)
{
    FakeRasState state;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream words(line);
        std::string item;
        words >> item;
        if (item == "enum_error") {
            std::string value;
            words >> value;
            state.enumError = number32(value);
        } else if (item == "conn") {
            state.connections.push_back(parseConnection(words));
        } else if (item == "text") {
            std::string code;
            words >> code;
            std::string rest;
            std::getline(words, rest);
            if (!rest.empty() && rest.front() == ' ')
                rest.erase(0, 1);
            state.texts[number32(code)] = unescape(rest);
        }
    }
    return state;
}

std::string formatFakeRasState(const FakeRasState& state)
{
    std::ostringstream out;
    out << "enum_error " << state.enumError << "\n";
    for (const FakeRasConnection& c : state.connections) {
        out << "conn handle=0x" << std::hex << c.handle << std::dec << " state=" << c.state
            << " tx=" << c.tx << " rx=" << c.rx << " error=" << c.error
            << " status_error=" << c.statusError << " stats_error=" << c.statsError
            << " hangup_error=" << c.hangUpError << " hangup=" << c.hangUp << " after=" << c.after
            << " hung_up=" << (c.hungUp ? 1 : 0) << " name=" << c.name << "\n";
    }
    for (const auto& [code, text] : state.texts)
        out << "text " << code << " " << escape(text) << "\n";
    return out.str();
}

std::wstring fakeRasPath()
{
    WCHAR path[MAX_PATH * 4];
    const DWORD n = GetEnvironmentVariableW(L"TEVRIN_FAKE_RAS", path, MAX_PATH * 4);
    return n == 0 || n >= MAX_PATH * 4 ? std::wstring() : std::wstring(path, n);
}

FakeRasState loadFakeRasState(const std::wstring& path)
{
    return path.empty() ? FakeRasState{} : parseFakeRasState(readFile(path));
}

bool saveFakeRasState(const std::wstring& path, const FakeRasState& state)
{
    const std::wstring temporary = path + L".new";
    FILE* f = _wfopen(temporary.c_str(), L"wb");
    if (f == nullptr)
        return false;
    const std::string text = formatFakeRasState(state);
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (std::fclose(f) != 0 || !written)
        return false;
    return MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

void appendFakeRasLog(const std::wstring& path, const std::string& line)
{
    if (path.empty())
        return;
    FILE* f = _wfopen((path + L".log").c_str(), L"ab");
    if (f == nullptr)
        return;
    std::fputs((line + "\n").c_str(), f);
    std::fclose(f);
}

} // namespace tevrin::test
