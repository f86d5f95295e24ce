/*
 * Turns the text of a hive into a tree of keys and notes the numbers of the lines it could not
 * use. parseHive makes a Parser, which cuts the text into line views and walks them once: the
 * header, then sections, which choose the current key, and values, which go into that key. A bad
 * line is recorded and passed over so that the rest still loads; only an unknown header gives up
 * the whole text. The views point into the caller's bytes, which must outlive the parser. The byte
 * checks at the end use no parser state.
 */
#include "platform/linux/store/hive_format.h"
#include "platform/linux/store/hive_syntax.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace tevrin {

using hive_syntax::hasControlByte;
using hive_syntax::isValidUtf8;
using hive_syntax::RootName;

namespace {

constexpr std::array<std::string_view, 3> Headers = {
    HiveHeader, "Windows Registry Editor Version 5.00", "REGEDIT4"};

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

char lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix)
{
    if (s.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (lower(s[i]) != lower(prefix[i]))
            return false;
    return true;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && startsWithNoCase(a, b);
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = lower(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// One to `maxDigits` hexadecimal digits and nothing else.
std::optional<std::uint32_t> parseHexNumber(std::string_view s, size_t maxDigits)
{
    // The callers pass at most 8 digits, which keeps the shifts below within 32 bits.
    if (s.empty() || s.size() > maxDigits)
        return std::nullopt;
    std::uint32_t v = 0;
    for (char c : s) {
        const int d = hexValue(c);
        if (d < 0)
            return std::nullopt;
        // Each digit moves the earlier ones up by four bits: "1f" gives 1, then 1 * 16 + 15 = 31.
        v = (v << 4) | static_cast<std::uint32_t>(d);
    }
    return v;
}

// Where a quoted text at s[pos] (which is '"') lies, with \\ and \" as its
// only escapes. Leaves pos just past the closing quote.
struct Quoted {
    size_t begin = 0;  // first byte inside the quotes
    size_t end = 0;    // the closing quote
    size_t length = 0; // bytes once unescaped
};

std::optional<Quoted> scanQuoted(std::string_view s, size_t& pos)
{
    Quoted q;
    q.begin = pos + 1;
    size_t i = q.begin;
    // An escape is two bytes of input but counts once in length: a\"b is four bytes with length 3.
    // Stepping over the second byte also keeps an escaped quote from ending the text.
    for (; i < s.size() && s[i] != '"'; ++i, ++q.length) {
        if (s[i] == '\\') {
            if (++i >= s.size() || (s[i] != '\\' && s[i] != '"'))
                return std::nullopt;
        }
    }
    if (i >= s.size())
        return std::nullopt;
    q.end = i;
    pos = i + 1;
    return q;
}

// The quoted text's bytes, unescaped; `terminate` adds the zero byte of
// REG_SZ data. Allocated once.
QByteArray unquote(std::string_view s, const Quoted& q, bool terminate = false)
{
    QByteArray out(static_cast<qsizetype>(q.length + (terminate ? 1 : 0)), Qt::Uninitialized);
    char* o = out.data();
    // Each escape makes length one less than the span, so equal sizes mean there is nothing to
    // unescape.
    if (q.length == q.end - q.begin) { // no escapes: most texts
        std::memcpy(o, s.data() + q.begin, q.length);
        o += q.length;
    } else {
        // scanQuoted has made sure that a byte follows each escaping backslash, so the step over
        // it stays inside the span, and that exactly length bytes come out.
        for (size_t i = q.begin; i < q.end; ++i) {
            if (s[i] == '\\')
                ++i;
            *o++ = s[i];
        }
    }
    if (terminate)
        *o = '\0';
    return out;
}

// The state of one parse. run moves the result out, so an object serves for a single run.
class Parser {
public:
    explicit Parser(const QByteArray& text) { splitLines(text); }

    HiveParse run();

private:
    void splitLines(const QByteArray& text);
    bool parseSection(std::string_view line);
    // Reads the value that starts at line index `first`, and the lines that
    // continue it; `next` receives the index after them.
    std::optional<HiveValue> parseValue(size_t first, size_t& next);
    std::optional<QByteArray> parseHexData(std::string_view rest, size_t first, size_t& next);
    bool usable(size_t index) const;

    std::vector<std::string_view> lines_;
    HiveParse result_;
    // The key that value lines go into; null before the first section and after a bad one. It
    // stays valid while other keys are added, because parents hold their subkeys by pointer.
    HiveKey* current_ = nullptr;
};

void Parser::splitLines(const QByteArray& text)
{
    std::string_view all(text.constData(), static_cast<size_t>(text.size()));
    // Left in place, the byte order mark would keep the first line from matching a header.
    if (all.substr(0, 3) == "\xEF\xBB\xBF")
        all.remove_prefix(3);
    while (!all.empty()) {
        const size_t nl = all.find('\n');
        std::string_view line = all.substr(0, nl);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines_.push_back(line);
        if (nl == std::string_view::npos)
            break;
        all.remove_prefix(nl + 1);
    }
}

bool Parser::usable(size_t index) const
{
    const std::string_view line = lines_[index];
    // A zero byte is valid UTF-8, so it needs a test of its own.
    return line.find('\0') == std::string_view::npos && isValidUtf8(line);
}

HiveParse Parser::run()
{
    bool seenHeader = false;
    for (size_t i = 0; i < lines_.size();) {
        const std::string_view line = trim(lines_[i]);
        const int lineNumber = static_cast<int>(i) + 1;
        if (line.empty() || line.front() == ';' || line.front() == '#') {
            ++i;
            continue;
        }
        // The first line that is neither blank nor a comment must be a header. A text with no such
        // line never gets here and ends up recognised, with an empty tree.
        if (!seenHeader) {
            bool known = false;
            for (std::string_view h : Headers)
                known = known || line == h;
            if (!known)
                return HiveParse{}; // not a hive: nothing of it is used
            seenHeader = true;
            ++i;
            continue;
        }
        if (!usable(i)) {
            result_.badLines.push_back(lineNumber);
            ++i;
            continue;
        }
        if (line.front() == '[') {
            if (!parseSection(line)) {
                // Otherwise the values under the bad section would land in the key of the section
                // before it.
                current_ = nullptr;
                result_.badLines.push_back(lineNumber);
            }
            ++i;
            continue;
        }
        if (line.front() == '"' || line.front() == '@') {
            size_t next = i + 1;
            std::optional<HiveValue> value = parseValue(i, next);
            // The value is parsed even without a current key, since only parsing finds its
            // continuation lines and moves next past them.
            if (value && current_)
                current_->setValue(std::move(*value));
            else
                result_.badLines.push_back(lineNumber);
            i = next;
            continue;
        }
        result_.badLines.push_back(lineNumber);
        ++i;
    }
    result_.recognised = true;
    return std::move(result_);
}

bool Parser::parseSection(std::string_view line)
{
    if (line.size() < 2 || line.back() != ']')
        return false;
    const std::string_view path = line.substr(1, line.size() - 2);
    // Without a backslash sep is npos: substr takes the whole path, the loop below does not run,
    // and the root itself becomes the current key.
    size_t sep = path.find('\\');
    if (!equalsNoCase(path.substr(0, sep), RootName))
        return false; // also the "[-...]" deletions of registry patches
    // Check the whole path before making any key of it.
    std::vector<QString> names;
    while (sep != std::string_view::npos) {
        const size_t start = sep + 1;
        // For the last part sep is npos, and substr cuts the huge count to what is left. A
        // trailing backslash gives an empty part, which isValidKeyName refuses.
        sep = path.find('\\', start);
        const std::string_view part = path.substr(start, sep - start);
        QString name = utf8Text(QByteArrayView(part.data(), static_cast<qsizetype>(part.size())));
        if (!isValidKeyName(name) || names.size() >= static_cast<size_t>(MaxKeyDepth))
            return false;
        names.push_back(std::move(name));
    }
    HiveKey* key = &result_.root;
    for (const QString& name : names)
        key = &key->addSubkey(name);
    current_ = key;
    return true;
}

std::optional<HiveValue> Parser::parseValue(size_t first, size_t& next)
{
    const std::string_view line = trim(lines_[first]);
    size_t pos = 0;
    HiveValue value;
    if (line.front() == '@') {
        pos = 1;
    } else {
        const std::optional<Quoted> name = scanQuoted(line, pos);
        if (!name)
            return std::nullopt;
        // The line is valid UTF-8, so the name is valid UTF-16 once
        // converted; only control characters (all of them ASCII) remain to
        // be refused.
        if (hasControlByte(line.substr(name->begin, name->end - name->begin)))
            return std::nullopt;
        value.name = name->length == name->end - name->begin
                         ? utf8Text(QByteArrayView(line.data() + name->begin,
                                                   static_cast<qsizetype>(name->length)))
                         : utf8Text(unquote(line, *name));
    }
    while (pos < line.size() && isBlank(line[pos]))
        ++pos;
    if (pos >= line.size() || line[pos] != '=')
        return std::nullopt;
    const std::string_view rest = trim(line.substr(pos + 1));
    if (!rest.empty() && rest.front() == '"') {
        size_t end = 0;
        const std::optional<Quoted> text = scanQuoted(rest, end);
        if (!text || end != rest.size())
            return std::nullopt;
        value.type = RegSz;
        value.data = unquote(rest, *text, true);
        return value;
    }
    if (startsWithNoCase(rest, "dword:")) {
        const std::optional<std::uint32_t> n = parseHexNumber(trim(rest.substr(6)), 8);
        if (!n)
            return std::nullopt;
        value.type = RegDword;
        // Least significant byte first, whatever the machine's byte order: dword:00000102 gives
        // the bytes 02 01 00 00.
        for (int i = 0; i < 4; ++i)
            value.data.append(static_cast<char>((*n >> (8 * i)) & 0xff));
        return value;
    }
    std::string_view data;
    if (startsWithNoCase(rest, "hex:")) {
        value.type = RegBinary;
        data = rest.substr(4);
    } else if (startsWithNoCase(rest, "hex(")) {
        // The type's digits start at offset 4: in "hex(2):" the parenthesis is at 5, so the type
        // is 5 - 4 = 1 character long and the data starts at 7.
        const size_t close = rest.find(')');
        if (close == std::string_view::npos || close + 1 >= rest.size() || rest[close + 1] != ':')
            return std::nullopt;
        const std::optional<std::uint32_t> type = parseHexNumber(rest.substr(4, close - 4), 8);
        if (!type)
            return std::nullopt;
        value.type = *type;
        data = rest.substr(close + 2);
    } else {
        return std::nullopt;
    }
    std::optional<QByteArray> bytes = parseHexData(data, first, next);
    if (!bytes)
        return std::nullopt;
    value.data = std::move(*bytes);
    return value;
}

std::optional<QByteArray> Parser::parseHexData(std::string_view rest, size_t first, size_t& next)
{
    // Gather the list across continuation lines (a line ending in "\")
    // before judging it, so a bad value never leaves its tail behind to be
    // read as lines of their own.
    std::string list;
    bool ok = true;
    std::string_view chunk = trim(rest);
    next = first + 1;
    while (!chunk.empty() && chunk.back() == '\\') {
        chunk.remove_suffix(1);
        list.append(trim(chunk));
        // The text ends after a backslash, so the value is incomplete; next is already past the
        // last line, which ends the loop in run.
        if (next >= lines_.size())
            return std::nullopt;
        ok = ok && usable(next);
        chunk = trim(lines_[next++]);
    }
    list.append(chunk);
    if (!ok)
        return std::nullopt;

    QByteArray out;
    // A value may have no bytes. That has to be settled here, since the loop below refuses an
    // empty item, as in "01,,02" or after a trailing comma.
    if (list.empty())
        return out;
    std::string_view items(list);
    for (;;) {
        const size_t comma = items.find(',');
        const std::optional<std::uint32_t> byte = parseHexNumber(trim(items.substr(0, comma)), 2);
        if (!byte)
            return std::nullopt;
        out.append(static_cast<char>(*byte));
        if (comma == std::string_view::npos)
            return out;
        items.remove_prefix(comma + 1);
    }
}

} // namespace

namespace hive_syntax {

bool isValidUtf8(std::string_view s)
{
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        // Runs of ASCII, eight bytes at a time.
        for (std::uint64_t word = 0; end - p >= 8; p += 8) {
            // Copied because p may not be aligned for a 64-bit read. The mask picks the top bit of
            // each byte; when one is set, p stays at the start of the block and the code below
            // takes a single character.
            std::memcpy(&word, p, 8);
            if ((word & 0x8080808080808080ull) != 0)
                break;
        }
        if (p == end)
            break;
        const unsigned c = *p++;
        if (c < 0x80)
            continue;
        int more = 0;
        unsigned cp = 0;
        unsigned min = 0;
        // The lead byte tells how many bytes follow, gives the first bits of the code point, and
        // sets the smallest one that needs this length.
        if ((c & 0xe0) == 0xc0) {
            more = 1;
            cp = c & 0x1f;
            min = 0x80;
        } else if ((c & 0xf0) == 0xe0) {
            more = 2;
            cp = c & 0x0f;
            min = 0x800;
        } else if ((c & 0xf8) == 0xf0) {
            more = 3;
            cp = c & 0x07;
            min = 0x10000;
        } else {
            return false;
        }
        if (end - p < more)
            return false;
        for (int i = 0; i < more; ++i) {
            const unsigned next = *p++;
            if ((next & 0xc0) != 0x80)
                return false;
            // Each following byte adds six bits: for E2 82 AC, cp goes from 0x2 to 0x82 to 0x20ac.
            cp = (cp << 6) | (next & 0x3f);
        }
        // The minimum refuses overlong forms: C0 80 decodes to 0, below 0x80. Four bytes can also
        // reach beyond 0x10ffff and three can spell a surrogate, neither of which UTF-8 allows.
        if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
            return false;
    }
    return true;
}

bool hasControlByte(std::string_view s)
{
    for (char c : s) {
        // Where char is signed, the bytes of non-ASCII characters are negative and would pass for
        // control bytes without the cast.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f)
            return true;
    }
    return false;
}

} // namespace hive_syntax

HiveParse parseHive(const QByteArray& text)
{
    return Parser(text).run();
}

} // namespace tevrin
