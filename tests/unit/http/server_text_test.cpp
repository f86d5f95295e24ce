#include "qt/http_response.h"
#include "qt/qt_utf8.h"

#include <QStringDecoder>
#include <gtest/gtest.h>

namespace tevrin::test {
namespace {

TEST(ResponseText, IsUtf8WhereValidElseLatin1)
{
    EXPECT_EQ(decodeText("a\xC3\xA9", 3), QStringLiteral(u"a\u00E9"));
    EXPECT_EQ(decodeText("a\xE9", 2), QStringLiteral(u"a\u00E9"));
    EXPECT_EQ(decodeText("\xEF\xBB\xBFx", 4), QStringLiteral(u"\uFEFFx"));
    EXPECT_EQ(decodeText("\xC3", 1), QStringLiteral(u"\u00C3"));
    EXPECT_EQ(decodeText("", 0), QString());
}

// What the parser read as text before it left Qt: UTF-8 as Qt's decoder
// takes it (a byte-order mark kept), or Latin-1 where that decoder fails.
QString qtServerText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

// The core tells valid UTF-8 from the rest as Qt's decoder does, at every
// edge of the encoding, in a header line and in the page text alike.
TEST(ResponseText, TellsValidUtf8AsQtDoes)
{
    const char* const sequences[] = {
        "\x7F",
        "\xC2\x80",
        "\xDF\xBF",
        "\xE0\xA0\x80",
        "\xED\x9F\xBF",
        "\xEE\x80\x80",
        "\xEF\xBF\xBF",
        "\xEF\xB7\x90",
        "\xEF\xBB\xBF",
        "\xF0\x90\x80\x80",
        "\xF4\x8F\xBF\xBF",
        "\xF3\xBF\xBF\xBF",
        // Overlong forms, surrogates, past U+10FFFF, cut short, stray bytes.
        "\xC0\x80",
        "\xC1\xBF",
        "\xE0\x9F\xBF",
        "\xED\xA0\x80",
        "\xED\xBF\xBF",
        "\xF0\x8F\xBF\xBF",
        "\xF4\x90\x80\x80",
        "\xF5\x80\x80\x80",
        "\xF8\x88\x80\x80\x80",
        "\xFE",
        "\xFF",
        "\x80",
        "\xC3",
        "\xE2\x82",
        "\xF0\x9F\x98",
        "\xE2\x28\xA1",
        "\xC3\xA9\xBF",
    };
    for (const char* sequence : sequences) {
        const QByteArray bytes = QByteArray("a") + sequence + "z";
        SCOPED_TRACE(bytes.toHex().toStdString());
        const QString expected = qtServerText(bytes);
        EXPECT_EQ(decodeText(bytes.constData(), bytes.size()), expected);

        const QByteArray wire = "HTTP/1.0 200 " + bytes + "\r\nX: " + bytes + "\r\n\r\n";
        for (const qsizetype step : {1, 2, 4096}) {
            SCOPED_TRACE(step);
            ResponseParser parser(1 << 20);
            for (qsizetype at = 0; at < wire.size(); at += step)
                parser.feed(wire.constData() + at, std::min(step, wire.size() - at));
            parser.finish();
            EXPECT_EQ(toQString(parser.statusLine()), QStringLiteral("HTTP/1.0 200 ") + expected);
            EXPECT_EQ(toQString(parser.headers()),
                      QStringLiteral("X: ") + expected + QStringLiteral("\r\n"));
        }
    }
}

} // namespace
} // namespace tevrin::test
