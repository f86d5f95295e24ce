/*
 * Checks both outcomes of decodeJpeg(): a good file gives an RGB888 image near its source colours
 * and an empty error, a bad one gives a null image and a message. Good files are the about picture
 * and small patterns made by encodeJpeg(). The bad ones sit in a table whose rows build their
 * bytes on demand, many by cutting or patching the about picture, and one parameterized test runs
 * them all. The last test cuts a small file at each possible length.
 */
#include "jpeg_files.h"
#include "shell/qt/jpeg_decoder.h"
#include "source_files.h"

#include <QColor>
#include <QImage>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace tevrin {
namespace {

QByteArray aboutPicture()
{
    return readSourceFile(QStringLiteral("src/shell/qt/about.jpg"));
}

// A small picture with flat colour areas, to compare pixels after the round trip.
QImage testPattern(QImage::Format format)
{
    QImage image(48, 32, QImage::Format_RGB888);
    image.fill(QColor(200, 40, 40));
    for (int y = 0; y < 32; ++y)
        for (int x = 24; x < 48; ++x)
            image.setPixelColor(x, y, QColor(30, 90, 220));
    return image.convertToFormat(format);
}

// Offset of the first byte of the marker `code` (0xFF code), or -1.
qsizetype findMarker(const QByteArray& file, unsigned char code)
{
    // A plain byte search that does not follow the segments: the first matching pair wins. The
    // casts are needed because char may be signed, and 0xFF would then compare as -1.
    for (qsizetype i = 0; i + 1 < file.size(); ++i)
        if (static_cast<unsigned char>(file[i]) == 0xFF &&
            static_cast<unsigned char>(file[i + 1]) == code)
            return i;
    return -1;
}

void expectNear(QRgb actual, QRgb expected, int tolerance, const char* where)
{
    // Only the colour channels are compared, so expected values may leave out alpha: 0xC0C0C0
    // matches a pixel read back as 0xFFC0C0C0.
    EXPECT_LE(std::abs(qRed(actual) - qRed(expected)), tolerance) << where;
    EXPECT_LE(std::abs(qGreen(actual) - qGreen(expected)), tolerance) << where;
    EXPECT_LE(std::abs(qBlue(actual) - qBlue(expected)), tolerance) << where;
}

TEST(JpegDecoder, CommittedAboutPictureDecodesToItsColours)
{
    const QByteArray file = aboutPicture();
    ASSERT_FALSE(file.isEmpty()) << "src/shell/qt/about.jpg missing";
    const JpegResult result = decodeJpeg(file);
    ASSERT_TRUE(result.error.isEmpty()) << qPrintable(result.error);
    // Must hold before the probes run, as they read pixels at fixed places in a 500 x 350 picture.
    ASSERT_EQ(result.image.size(), QSize(500, 350));
    EXPECT_EQ(result.image.format(), QImage::Format_RGB888);

    // Flat areas drawn by scripts/make-about-picture, away from any text.
    const struct {
        int x, y;
        QRgb colour;
        const char* where;
    } probes[] = {
        {345, 215, 0xFFFFFF, "editor background"}, {300, 240, 0xFFFFFF, "editor background"},
        {3, 150, 0xECECEC, "line-number gutter"},  {490, 265, 0xF4F7FC, "contact list"},
        {300, 8, 0x0A246A, "title bar"},           {490, 300, 0xC0C0C0, "author's band"},
        {250, 345, 0xC0C0C0, "author's band"},
    };
    for (const auto& p : probes)
        expectNear(result.image.pixel(p.x, p.y), p.colour, 4, p.where);
}

struct GoodFile {
    std::string name;
    // In the same colour format as the encoded file, so a grey file is compared with greys and not
    // with the red and blue it was drawn from.
    QImage source;
    QByteArray file;
};

TEST(JpegDecoder, BaselineProgressiveAndGreyFilesDecodeToRgb)
{
    const QImage colour = testPattern(QImage::Format_RGB888);
    const QImage grey = testPattern(QImage::Format_Grayscale8);
    // The last row uses manyScans(0), which gives 1 + 63 * 1 = 64 scans, a high count that must
    // still be accepted.
    const GoodFile files[] = {
        {"baseline", colour, encodeJpeg(colour, 95)},
        {"progressive", colour, encodeJpeg(colour, 95, true)},
        {"grey", grey, encodeJpeg(grey, 95)},
        {"64 scans", grey, encodeJpeg(grey, 95, true, manyScans(0))},
    };
    for (const GoodFile& good : files) {
        SCOPED_TRACE(good.name);
        const JpegResult result = decodeJpeg(good.file);
        ASSERT_TRUE(result.error.isEmpty()) << qPrintable(result.error);
        ASSERT_EQ(result.image.size(), QSize(48, 32));
        EXPECT_EQ(result.image.format(), QImage::Format_RGB888);
        // Two points in each half, all at least 12 columns from the colour edge at x = 24, where
        // JPEG compression smears the colours.
        for (const QPoint p : {QPoint(4, 4), QPoint(12, 20), QPoint(36, 8), QPoint(44, 28)})
            expectNear(result.image.pixel(p), good.source.pixel(p), 6, "flat area");
    }
}

struct BadFile {
    std::string name;
    // A function and not the bytes themselves, because the table is built before main() runs; this
    // way the about picture is read inside the test that needs it.
    std::function<QByteArray()> make;
    QString error; // a part of the message
};

class JpegDecoderRefuses : public ::testing::TestWithParam<BadFile> {};

TEST_P(JpegDecoderRefuses, WithAnErrorAndNoPicture)
{
    const BadFile& bad = GetParam();
    const QByteArray file = bad.make();
    const JpegResult result = decodeJpeg(file);
    // libjpeg by itself only warns when the data ends early and fills in the rest, so this also
    // rules out handing back a partial picture.
    EXPECT_TRUE(result.image.isNull());
    EXPECT_TRUE(result.error.startsWith(QStringLiteral("Cannot decode the JPEG picture: ")))
        << qPrintable(result.error);
    EXPECT_TRUE(result.error.contains(bad.error, Qt::CaseInsensitive))
        << "got: " << qPrintable(result.error) << "\nwanted: " << qPrintable(bad.error);
}

QByteArray truncated(qsizetype keep)
{
    return aboutPicture().left(keep);
}

// Sets the frame's width and height in the SOF0 header.
QByteArray withFrameSize(int width, int height)
{
    QByteArray file = aboutPicture();
    const qsizetype sof = findMarker(file, 0xC0);
    // An empty file then fails the case with the wrong message, instead of the lines below writing
    // at offsets counted from -1.
    if (sof < 0)
        return {};
    // After the marker come two length bytes and one precision byte, then height before width,
    // high byte first. A height of 9000 is 0x2328, stored as 0x23 and 0x28.
    file[sof + 5] = char(height >> 8);
    file[sof + 6] = char(height & 0xFF);
    file[sof + 7] = char(width >> 8);
    file[sof + 8] = char(width & 0xFF);
    return file;
}

// Each error text is specific enough to show which check refused the file. In the last row
// manyScans(4) gives 1 + 63 * 5 = 316 scans, past the limit of 256.
const BadFile badFiles[] = {
    {"Empty", [] { return QByteArray(); }, QStringLiteral("Empty input file")},
    {"Png", [] { return QByteArray::fromHex("89504e470d0a1a0a0000000d49484452"); },
     QStringLiteral("Not a JPEG file: starts with 0x89 0x50")},
    {"PlainText", [] { return QByteArray("Tevrin"); }, QStringLiteral("Not a JPEG file")},
    {"OnlyStartOfImage", [] { return truncated(2); }, QStringLiteral("Premature end of JPEG file")},
    {"CutInHeader", [] { return truncated(100); }, QStringLiteral("Premature end of JPEG file")},
    {"CutInPixels", [] { return truncated(aboutPicture().size() / 2); },
     QStringLiteral("Premature end of JPEG file")},
    {"NoEndMarker", [] { return truncated(aboutPicture().size() - 2); },
     QStringLiteral("Premature end of JPEG file")},
    {"EndMarkerInsidePixels",
     [] {
         QByteArray file = aboutPicture();
         const qsizetype middle = file.size() / 2;
         // FF D9 is the end-of-image marker. Inside pixel data a real 0xFF byte is followed by a
         // zero, so the decoder takes this pair for the end.
         file[middle] = char(0xFF);
         file[middle + 1] = char(0xD9);
         return file;
     },
     QStringLiteral("Corrupt JPEG data")},
    {"DamagedFrameHeader",
     [] {
         QByteArray file = aboutPicture();
         const qsizetype sof = findMarker(file, 0xC0);
         file[sof + 4] = 9; // 9-bit samples: not in a baseline file
         return file;
     },
     QStringLiteral("Unsupported JPEG data precision 9")},
    {"DamagedSegmentLength",
     [] {
         QByteArray file = aboutPicture();
         const qsizetype dqt = findMarker(file, 0xDB);
         // The length counts its own two bytes, so 2 is the smallest valid value and 1 cannot be
         // right.
         file[dqt + 2] = 0;
         file[dqt + 3] = 1; // shorter than its own length field
         return file;
     },
     QStringLiteral("Bogus marker length")},
    {"WiderThanTheLimit", [] { return withFrameSize(MaxJpegSide + 1, 350); },
     QStringLiteral("8193 x 350 pixels is larger than 8192 x 8192")},
    {"TallerThanTheLimit", [] { return withFrameSize(500, 9000); },
     QStringLiteral("500 x 9000 pixels is larger than 8192 x 8192")},
    {"BeyondWhatLibjpegTakes", [] { return withFrameSize(65535, 65535); },
     QStringLiteral("Maximum supported image dimension is 65500 pixels")},
    // At the limit the size passes; the data, made for 500 x 350, runs out.
    {"AtTheLimit", [] { return withFrameSize(MaxJpegSide, MaxJpegSide); },
     QStringLiteral("premature end")},
    {"TooManyScans",
     [] { return encodeJpeg(testPattern(QImage::Format_Grayscale8), 95, true, manyScans(4)); },
     QStringLiteral("More than 256 scans")},
};

// The row names become test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Files, JpegDecoderRefuses, ::testing::ValuesIn(badFiles),
                         [](const auto& info) { return info.param.name; });

TEST(JpegDecoder, TruncationAtEveryLengthOfASmallFileIsRefused)
{
    // Progressive, since each scan refines the picture: a cut after an early scan can leave a
    // coarse picture that looks complete.
    const QByteArray file = encodeJpeg(testPattern(QImage::Format_RGB888), 80, true);
    // Without this, a file that never decodes would pass the whole loop.
    ASSERT_TRUE(decodeJpeg(file).error.isEmpty());
    for (qsizetype keep = 0; keep < file.size(); ++keep) {
        const JpegResult result = decodeJpeg(file.left(keep));
        ASSERT_TRUE(result.image.isNull()) << keep;
        ASSERT_FALSE(result.error.isEmpty()) << keep;
    }
}

} // namespace
} // namespace tevrin
