/*
 * Writes a tree of keys as the hive's text: a header line, then, depth first, a section for each
 * key below the root with its path in brackets and its values under it. All output is appended to
 * one string, and one path buffer grows for a subkey and is cut back after it. A value is written
 * as quoted text or a dword where its data fits that form exactly, otherwise as hex bytes with its
 * type, so that unusual data is kept too.
 */
#include "settings/hive_format.h"
#include "settings/hive_syntax.h"

#include <string>
#include <string_view>

namespace tevrin {

using hive_syntax::hasControlByte;
using hive_syntax::isValidUtf8;
using hive_syntax::RootName;

namespace {

// Hex data is wrapped so that no line passes 80 columns, as in registry exports.
constexpr size_t WrapColumn = 76;

// A name in UTF-8, escaped, without a temporary copy. A lone surrogate
// (which no valid name holds) becomes "?", as QString::toUtf8 makes it.
void appendEscaped(std::string& out, QStringView name)
{
    for (qsizetype i = 0; i < name.size(); ++i) {
        char32_t c = name[i].unicode();
        if (c < 0x80) {
            if (c == '\\' || c == '"')
                out += '\\';
            out += static_cast<char>(c);
            continue;
        }
        if (QChar::isSurrogate(c)) {
            if (!QChar::isHighSurrogate(c) || i + 1 == name.size() ||
                !name[i + 1].isLowSurrogate()) {
                out += '?';
                continue;
            }
            c = QChar::surrogateToUcs4(static_cast<char16_t>(c), name[++i].unicode());
        }
        // The lead byte holds the top bits and each further byte six more: U+00E9 becomes c3 a9.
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

// Copies whole runs between the characters to escape. The escaped character starts the next run,
// so it is copied after its backslash. Going byte by byte is enough, since bytes of longer UTF-8
// characters are all 0x80 or above.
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

// The text form drops the closing NUL, so data without one must go out as hex. A NUL further in
// counts as a control byte and also leads to hex. A lone NUL is written as an empty quoted text,
// while empty data is not.
bool showsAsText(const QByteArray& data)
{
    if (data.isEmpty() || data.back() != '\0')
        return false;
    const std::string_view text(data.constData(), static_cast<size_t>(data.size() - 1));
    return !hasControlByte(text) && isValidUtf8(text);
}

// The column passed in is where the data starts, so a long name shortens the first line. Lines
// break only after a comma with more bytes to come. A continuation line starts at column 2 and
// takes 25 bytes, 2 + 25 * 3 = 77, before it breaks.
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

std::string_view viewOf(const QByteArray& bytes)
{
    return {bytes.constData(), static_cast<size_t>(bytes.size())};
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
    if (v.type == RegSz && showsAsText(v.data)) {
        out += '"';
        appendEscaped(out, viewOf(v.data).substr(0, static_cast<size_t>(v.data.size() - 1)));
        out += '"';
    } else if (v.type == RegDword && v.data.size() == 4) {
        static const char digits[] = "0123456789abcdef";
        out += "dword:";
        // The lowest byte is stored first but the digits run from the highest: bytes 01 00 00 00
        // give 00000001.
        for (int i = 3; i >= 0; --i) {
            const auto b = static_cast<unsigned char>(v.data[i]);
            out += digits[b >> 4];
            out += digits[b & 0xf];
        }
    } else {
        // A dword that is not four bytes long ends up here too, its type number in hex keeping it
        // apart from plain binary.
        if (v.type == RegBinary)
            out += "hex:";
        else
            out += "hex(" + QByteArray::number(v.type, 16).toStdString() + "):";
        appendHex(out, v.data, out.size() - lineStart);
    }
    out += '\n';
}

// The heading is written even for a key without values or subkeys, which would otherwise leave no
// trace in the file.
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
        // The view points into the temporary from toUtf8, which lives only to the end of this
        // statement, so it must not be kept.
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
    // The root exists without being named, so it gets a section only when it has values.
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
