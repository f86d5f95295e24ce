#include "platform/linux/store/hive_format.h"
#include "platform/linux/store/hive_syntax.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tevrin {

using hive_syntax::isValidUtf8;
using hive_syntax::RootName;

namespace {

// Hex data is wrapped so that no line passes 80 columns, as in registry exports.
constexpr size_t WrapColumn = 76;

std::string_view viewOf(const QByteArray& bytes)
{
    return {bytes.constData(), static_cast<size_t>(bytes.size())};
}

// A name in UTF-8, escaped, without a temporary copy. A lone surrogate
// (which no valid name holds) becomes "?", as QString::toUtf8 makes it.
void appendEscaped(std::string& out, QStringView name)
{
    const char16_t* p = name.utf16();
    const qsizetype size = name.size();
    for (qsizetype i = 0; i < size;) {
        // ASCII that needs no backslash goes in by the run, not by the byte.
        char run[64];
        size_t length = 0;
        while (i < size && length < sizeof run && p[i] < 0x80 && p[i] != '\\' && p[i] != '"')
            run[length++] = static_cast<char>(p[i++]);
        if (length != 0) {
            out.append(run, length);
            continue;
        }
        char32_t c = p[i++];
        if (c < 0x80) {
            out += '\\';
            out += static_cast<char>(c);
            continue;
        }
        if (QChar::isSurrogate(c)) {
            if (!QChar::isHighSurrogate(c) || i == size || !QChar::isLowSurrogate(p[i])) {
                out += '?';
                continue;
            }
            c = QChar::surrogateToUcs4(static_cast<char16_t>(c), p[i++]);
        }
        if (c < 0x800) {
            out += static_cast<char>(0xc0 | (c >> 6));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xe0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        } else {
            out += static_cast<char>(0xf0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        }
        out += static_cast<char>(0x80 | (c & 0x3f));
    }
}

void appendEscaped(std::string& out, std::string_view text)
{
    size_t run = 0; // start of the bytes not yet copied
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' || text[i] == '"') {
            out.append(text.data() + run, i - run);
            out += '\\';
            run = i;
        }
    }
    out.append(text.data() + run, text.size() - run);
}

// Texts are most of a hive's bytes and every write formats them all again,
// so they are looked at eight bytes at a time.
constexpr std::uint64_t everyByte(unsigned char b)
{
    return 0x0101010101010101ull * b;
}

constexpr std::uint64_t HighBits = everyByte(0x80);

// Whether any byte of the word is below n (at most 0x80). A borrow may mark
// a byte above one that is truly below, never a word without one.
constexpr bool anyBelow(std::uint64_t word, unsigned char n)
{
    return ((word - everyByte(n)) & ~word & HighBits) != 0;
}

constexpr bool anyEqual(std::uint64_t word, unsigned char b)
{
    return anyBelow(word ^ everyByte(b), 1);
}

// How a text goes between quotes: not at all (it holds a control byte or is
// not UTF-8), as it stands, or with a backslash before each \ and ".
enum class Quoting { Impossible, AsIs, Escaped };

Quoting quotingOf(std::string_view text)
{
    const char* p = text.data();
    const size_t size = text.size();
    bool ascii = true;
    bool escapes = false;
    size_t i = 0;
    for (; size - i >= 8; i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, p + i, 8);
        if (anyBelow(word, 0x20) || anyEqual(word, 0x7f))
            return Quoting::Impossible;
        ascii = ascii && (word & HighBits) == 0;
        escapes = escapes || anyEqual(word, '\\') || anyEqual(word, '"');
    }
    for (; i < size; ++i) {
        const auto b = static_cast<unsigned char>(p[i]);
        if (b < 0x20 || b == 0x7f)
            return Quoting::Impossible;
        ascii = ascii && b < 0x80;
        escapes = escapes || b == '\\' || b == '"';
    }
    if (!ascii && !isValidUtf8(text))
        return Quoting::Impossible;
    return escapes ? Quoting::Escaped : Quoting::AsIs;
}

// A REG_SZ written as "text": one that ends in its single zero byte (which
// the quotes stand for) and can go between quotes.
Quoting quotingOf(const HiveValue& v)
{
    if (v.type != RegSz || v.data.isEmpty() || v.data.back() != '\0')
        return Quoting::Impossible;
    return quotingOf(viewOf(v.data).substr(0, static_cast<size_t>(v.data.size() - 1)));
}

void appendHex(std::string& out, const QByteArray& data, size_t column)
{
    static const char digits[] = "0123456789abcdef";
    for (qsizetype i = 0; i < data.size(); ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        out += digits[b >> 4];
        out += digits[b & 0xf];
        column += 2;
        if (i + 1 < data.size()) {
            out += ',';
            ++column;
            if (column >= WrapColumn) {
                out += "\\\n  ";
                column = 2;
            }
        }
    }
}

void appendValue(std::string& out, const HiveValue& v)
{
    const size_t lineStart = out.size();
    if (v.name.isEmpty()) {
        out += '@';
    } else {
        out += '"';
        appendEscaped(out, QStringView(v.name));
        out += '"';
    }
    out += '=';
    const Quoting quoting = quotingOf(v);
    if (quoting != Quoting::Impossible) {
        const std::string_view text =
            viewOf(v.data).substr(0, static_cast<size_t>(v.data.size() - 1));
        out += '"';
        if (quoting == Quoting::AsIs)
            out.append(text);
        else
            appendEscaped(out, text);
        out += '"';
    } else if (v.type == RegDword && v.data.size() == 4) {
        static const char digits[] = "0123456789abcdef";
        out += "dword:";
        for (int i = 3; i >= 0; --i) {
            const auto b = static_cast<unsigned char>(v.data[i]);
            out += digits[b >> 4];
            out += digits[b & 0xf];
        }
    } else {
        if (v.type == RegBinary)
            out += "hex:";
        else
            out += "hex(" + QByteArray::number(v.type, 16).toStdString() + "):";
        appendHex(out, v.data, out.size() - lineStart);
    }
    out += '\n';
}

void appendKey(std::string& out, const HiveKey& key, std::string& path)
{
    out += "\n[";
    out += path;
    out += "]\n";
    for (const HiveValue& v : key.values())
        appendValue(out, v);
    for (const auto& sub : key.subkeys()) {
        const size_t length = path.size();
        path += '\\';
        path += viewOf(sub->name().toUtf8());
        appendKey(out, *sub, path);
        path.resize(length);
    }
}

} // namespace

QByteArray serializeHive(const HiveKey& root)
{
    std::string out;
    out.reserve(4096);
    out += HiveHeader;
    out += '\n';
    std::string path(RootName);
    if (!root.values().empty()) {
        out += "\n[" + path + "]\n";
        for (const HiveValue& v : root.values())
            appendValue(out, v);
    }
    for (const auto& sub : root.subkeys()) {
        path.resize(RootName.size());
        path += '\\';
        path += viewOf(sub->name().toUtf8());
        appendKey(out, *sub, path);
    }
    return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

} // namespace tevrin
