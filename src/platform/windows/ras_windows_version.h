#pragma once

#include <string>
#include <windows.h>

namespace tevrin {

// "Windows 10.0 build 19045" (with the service pack after it where there is
// one), as the kernel reports it: RtlGetVersion, which a program without a
// compatibility manifest gets the truth from, unlike GetVersionEx. Only
// "Windows" when ntdll does not say.
std::string windowsVersionText();

// The file name of a loaded module and its file version, e.g.
// "rasapi32.dll 10.0.19041.1"; the name alone when the file has no version
// resource, and `fallbackName` for a module that is not loaded.
std::string moduleVersionText(HMODULE module, const char* fallbackName);

} // namespace tevrin
