#pragma once

#include "core/ports/autostart_entry.h"

#include <optional>
#include <string>
#include <string_view>

namespace tevrin {

// The current user's Run key, where Windows finds the programs it starts at
// logon.
inline constexpr wchar_t RunKeyPath[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// The entry that makes Windows start this program at logon: the value
// "Tevrin" under the Run key of HKEY_CURRENT_USER, naming the program's file.
class RunKeyAutostart : public AutostartEntry {
public:
    // programPath: the program's full path, UTF-8 (runningProgramPath());
    // runKey: the key below HKEY_CURRENT_USER that holds the value.
    explicit RunKeyAutostart(std::string programPath, std::wstring runKey = RunKeyPath)
        : programPath_(std::move(programPath)), runKey_(std::move(runKey))
    {
    }

    std::string programPath() const override { return programPath_; }
    bool canNameProgram() const override { return canName(programPath_); }
    // A REG_SZ holding runValue(); the Run key is made when missing.
    bool write() override;
    bool remove() override;
    bool present() const override;

    // Whether the Run value can name the program: a full path (a drive's
    // "C:\..." or a share's "\\server\..."), in UTF-8 that held no lone
    // surrogate (U+FFFD stands for one), with no control character and no
    // '"', which no quoting can carry through the command line's rules.
    static bool canName(std::string_view programPath);

    // The value's text: the path, in double quotes when it holds a blank
    // (the command line would end the program's name there); nothing for a
    // path that cannot be named.
    static std::optional<std::wstring> runValue(std::string_view programPath);

private:
    std::string programPath_;
    std::wstring runKey_;
};

// The running program's full path, UTF-8; empty when the system gives none.
std::string runningProgramPath();

} // namespace tevrin
