#pragma once

// Cases that hold for TMyReg on any store: the core's tests run them on the
// in-memory store, the Linux platform's on the hive file, the Windows
// platform's on the registry.

#include "core/ports/registry_store.h"
#include "core/settings/my_reg.h"

#include <climits>
#include <cstdint>
#include <gtest/gtest.h>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace tevrin::test {

inline std::string byteString(std::initializer_list<int> list)
{
    std::string out;
    for (int b : list)
        out.push_back(static_cast<char>(b));
    return out;
}

// A value stored as another program might have stored it, and what each read gives.
struct StoredCase {
    const char* what;
    std::uint32_t type;
    std::string data;
    std::string asString; // ReadString with default "def"
    std::int32_t asInt;   // ReadInteger with default 12345
    bool asBool;          // ReadBool with default true
};

inline std::vector<StoredCase> storedCases()
{
    const auto b = byteString;
    return {
        {"text", RegSz, std::string("hello", 6), "hello", 12345, true},
        {"empty text is not the default", RegSz, std::string(1, '\0'), "", 12345, true},
        {"number as text reads as the integer default", RegSz, std::string("50", 3), "50", 12345,
         true},
        {"zero inside text cuts it", RegSz, std::string("ab\0cd", 6), "ab", 12345, true},
        {"text without terminator", RegSz, "abc", "abc", 12345, true},
        {"a leading U+FEFF is text, not a mark to drop", RegSz, std::string("\xef\xbb\xbfhi", 6),
         "\ufeffhi", 12345, true},
        {"text with no data", RegSz, "", "", 12345, true},
        {"expand string unexpanded", RegExpandSz, std::string("%HOME%/x", 9), "%HOME%/x", 12345,
         true},
        {"dword 1", RegDword, b({1, 0, 0, 0}), "def", 1, true},
        {"dword 0 is false", RegDword, b({0, 0, 0, 0}), "def", 0, false},
        {"any non-zero dword is true", RegDword, b({0, 0, 0, 0x80}), "def", INT32_MIN, true},
        {"high byte alone", RegDword, b({0, 0, 2, 0}), "def", 0x20000, true},
        {"-1", RegDword, b({0xff, 0xff, 0xff, 0xff}), "def", -1, true},
        {"dword shorter than four bytes", RegDword, b({0, 0}), "def", 12345, true},
        {"dword longer than four bytes", RegDword, b({0, 0, 0, 0, 0}), "def", 12345, true},
        {"four binary bytes are no number", RegBinary, b({0, 0, 0, 0}), "def", 12345, true},
        {"binary with no data reads as empty text", RegBinary, "", "", 12345, true},
    };
}

// What each read gives of a case stored as value "Value" of section
// "Option"; the names are spelled in other cases, which match.
inline void expectReadsOfStoredCase(TMyReg& reg, const StoredCase& c)
{
    EXPECT_EQ(reg.ReadString("option", "VALUE", "def"), c.asString);
    EXPECT_EQ(reg.ReadInteger("OPTION", "value", 12345), c.asInt);
    EXPECT_EQ(reg.ReadBool("Option", "Value", true), c.asBool);
}

// A value missing from a key that exists reads as each read's default.
inline void expectMissingValueReadsTheDefault(TMyReg& reg)
{
    reg.WriteString("Option", "Other", "x");
    EXPECT_EQ(reg.ReadString("Option", "Web", "d"), "d");
    EXPECT_EQ(reg.ReadInteger("Option", "Web", -5), -5);
    EXPECT_FALSE(reg.ReadBool("Option", "Web", false));
}

// A write and the type and bytes it stores.
struct WriteCase {
    const char* what;
    void (*write)(TMyReg&); // into section "S", value "v"
    std::uint32_t type;
    std::string data;
};

inline std::vector<WriteCase> writeCases()
{
    const auto b = byteString;
    return {
        {"text", [](TMyReg& r) { r.WriteString("S", "v", "http://x/"); }, RegSz,
         std::string("http://x/", 10)},
        {"empty text", [](TMyReg& r) { r.WriteString("S", "v", ""); }, RegSz, std::string(1, '\0')},
        {"UTF-8 text", [](TMyReg& r) { r.WriteString("S", "v", "\u00e9"); }, RegSz,
         std::string("\xc3\xa9", 3)},
        {"integer", [](TMyReg& r) { r.WriteInteger("S", "v", 0x01020304); }, RegDword,
         b({4, 3, 2, 1})},
        {"-1", [](TMyReg& r) { r.WriteInteger("S", "v", -1); }, RegDword,
         b({0xff, 0xff, 0xff, 0xff})},
        {"lowest", [](TMyReg& r) { r.WriteInteger("S", "v", INT32_MIN); }, RegDword,
         b({0, 0, 0, 0x80})},
        {"true", [](TMyReg& r) { r.WriteBool("S", "v", true); }, RegDword, b({1, 0, 0, 0})},
        {"false", [](TMyReg& r) { r.WriteBool("S", "v", false); }, RegDword, b({0, 0, 0, 0})},
    };
}

// A RegKey and the key under which section "Section" lands.
struct KeyPathCase {
    const char* what;
    std::optional<std::string> regKey; // nothing: the built-in key
    std::vector<std::string> key;
};

inline std::vector<KeyPathCase> keyPathCases()
{
    return {
        {"built-in key", std::nullopt, {"Software", "Company Name", "Software Name", "Section"}},
        {"design key", DesignRegKey, {"Software", "Garrund Software", "Tevrin", "Section"}},
        {"no trailing backslash runs the section into the last name",
         "\\Software\\Garrund Software\\Tevrin",
         {"Software", "Garrund Software", "TevrinSection"}},
        {"no leading backslash",
         "Software\\Garrund Software\\Tevrin\\",
         {"Software", "Garrund Software", "Tevrin", "Section"}},
        {"root", "\\", {"Section"}},
    };
}

// RegKeys with an empty key name in them: nothing can be read or written.
inline std::vector<const char*> invalidRegKeys()
{
    return {"\\Software\\\\Tevrin\\", "\\\\Software\\"};
}

} // namespace tevrin::test
