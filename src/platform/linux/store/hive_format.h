#pragma once

#include "platform/linux/store/hive.h"

#include <QByteArray>
#include <vector>

namespace tevrin {

// The first line this program writes. Files beginning with the headers of
// registry exports ("REGEDIT4", "Windows Registry Editor Version 5.00") load too.
inline constexpr char HiveHeader[] = "Tevrin Registry Hive 1";

// The deepest key path accepted, as on the registry itself: it also keeps
// the recursive walks over the tree shallow.
inline constexpr int MaxKeyDepth = 512;

struct HiveParse {
    // False when the text does not begin with a known header: it is not a
    // hive at all and nothing of it is loaded.
    bool recognised = false;
    // Lines (1-based, the first line of a continued value) that did not load.
    // A bad section line also drops the value lines under it, which are
    // listed too: they cannot be placed in any key.
    std::vector<int> badLines;
    HiveKey root; // HKEY_CURRENT_USER

    bool clean() const { return recognised && badLines.empty(); }
};

// Reads the text form: UTF-8 with or without a byte order mark, LF or CRLF
// line ends, blank lines and comment lines (first non-blank character ";" or
// "#") anywhere, sections and values in any order; a section named twice
// adds to the same key; of a value given twice the later one stands. An
// empty file is an empty hive.
HiveParse parseHive(const QByteArray& text);

// Writes the tree in the text form, every key as a section (parents first,
// in tree order), every value so that it reads back with the same type and
// the same bytes: REG_SZ as "text" when its data is one valid UTF-8 text
// without control characters ended by a single zero byte, otherwise as
// hex(1):; REG_DWORD of four bytes as dword:; REG_BINARY as hex:; any other
// type, and a REG_DWORD of another length, as hex(N):.
QByteArray serializeHive(const HiveKey& root);

} // namespace tevrin
