// The Windows edition has no Qt and no libjpeg: its status icons are files
// rendered from the drawing here, and its About picture is held to samples
// of the decode here. These cases keep both true to the Linux edition.

#include "shell/qt/jpeg_decoder.h"
#include "shell/qt/status_icons.h"
#include "source_files.h"
#include "support/about_samples.h"
#include "support/ico_file.h"

#include <QFile>
#include <gtest/gtest.h>
#include <string>

namespace tevrin {
namespace {

// Each file must hold exactly four images in the order 16, 20, 24, 32, because they are matched to
// the sizes by position.
TEST(WindowsStatusIcons, CommittedIconFilesHoldTheCurrentDrawingAtEachSize)
{
    for (int index = 0; index < StatusIconCount; ++index) {
        SCOPED_TRACE(testing::Message() << "status-" << index << ".ico");
        const QByteArray file =
            readSourceFile(QStringLiteral("src/shell/win32/icons/status-%1.ico").arg(index));
        // The view only borrows the bytes, so the array has to stay alive while they are read.
        const auto images = test::readIcoFile(std::string_view(file.constData(), file.size()));
        ASSERT_TRUE(images.has_value()) << "run scripts/make-icons";
        ASSERT_EQ(images->size(), 4u);
        const int sizes[] = {16, 20, 24, 32};
        for (std::size_t i = 0; i < images->size(); ++i) {
            const test::IcoImage& image = (*images)[i];
            ASSERT_EQ(image.size, sizes[i]);
            const QImage drawn = drawStatusIconImage(index, image.size);
            for (int y = 0; y < image.size; ++y)
                for (int x = 0; x < image.size; ++x) {
                    // A fully transparent pixel of the drawing counts as 0 whatever colour it
                    // carries. The file's pixel is compared as it is, so it must be exactly 0
                    // there.
                    const QRgb want = qAlpha(drawn.pixel(x, y)) == 0 ? 0 : drawn.pixel(x, y);
                    // Pixels lie row by row from the top: in the 20 pixel image, x 3 and y 2 is
                    // entry 43.
                    ASSERT_EQ(image.pixels[static_cast<std::size_t>(y * image.size + x)], want)
                        << image.size << " px at " << x << "," << y << ": run scripts/make-icons";
                }
        }
    }
}

// TEVRIN_UPDATE_REFERENCE=1 writes the samples anew after the picture changed.
TEST(WindowsAboutPicture, CommittedSamplesAreTheLinuxDecodeOfThePicture)
{
    const JpegResult decoded = decodeJpeg(readSourceFile(QStringLiteral("src/shell/qt/about.jpg")));
    ASSERT_TRUE(decoded.error.isEmpty()) << decoded.error.toStdString();
    const QImage& image = decoded.image;
    // Made before the reference file is touched, so the same text serves for writing it and for
    // the comparison at the end.
    const std::string made = test::writeAboutSamples(test::sampleAbout(
        image.width(), image.height(), [&](int x, int y) { return image.pixel(x, y); }));
    const QString path = sourcePath(QString::fromLatin1(test::AboutSamplesFile));
    if (qEnvironmentVariableIntValue("TEVRIN_UPDATE_REFERENCE") == 1) {
        // Lives only in this block: its destructor closes the file and flushes what was written,
        // before the file is read again below.
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(made.data(), static_cast<qint64>(made.size()));
    }
    // Read back from disk even after an update, so a fresh file passes through the same checks as
    // a committed one.
    const QByteArray committed = readSourceFile(QString::fromLatin1(test::AboutSamplesFile));
    ASSERT_FALSE(committed.isEmpty()) << "run this test with TEVRIN_UPDATE_REFERENCE=1";
    const auto samples = test::readAboutSamples(committed.toStdString());
    ASSERT_TRUE(samples.has_value());
    EXPECT_EQ(samples->width, 500);
    EXPECT_EQ(samples->height, 350);
    // One sample for every 5 by 5 pixels: 500 / 5 = 100 across and 350 / 5 = 70 down.
    EXPECT_EQ(samples->rgb.size(), 100u * 70u);
    EXPECT_TRUE(committed.toStdString() == made)
        << "the samples are not the picture's decode: run this test with TEVRIN_UPDATE_REFERENCE=1";
}

} // namespace
} // namespace tevrin
