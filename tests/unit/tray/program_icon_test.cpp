#include "shell/qt/program_icon.h"
#include "source_files.h"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace tevrin {
namespace {

bool isInk(const QImage& image, int x, int y)
{
    return image.pixel(x, y) == ProgramIconInk;
}

class ProgramIconAtSize : public ::testing::TestWithParam<int> {};

TEST_P(ProgramIconAtSize, IsARoundYellowFaceWithDarkEyesAndASmile)
{
    const int size = GetParam();
    const QImage image = programIconImage(size);
    ASSERT_EQ(image.size(), QSize(size, size));
    ASSERT_TRUE(image.hasAlphaChannel());

    int face = 0;
    int ink = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QRgb pixel = image.pixel(x, y);
            ASSERT_TRUE(qAlpha(pixel) == 0 || pixel == ProgramIconFace || pixel == ProgramIconInk)
                << x << "," << y << " " << std::hex << pixel;
            face += pixel == ProgramIconFace ? 1 : 0;
            ink += pixel == ProgramIconInk ? 1 : 0;
            // Mirrored on the vertical middle line.
            EXPECT_EQ(pixel, image.pixel(size - 1 - x, y)) << x << "," << y;
        }
    }
    // Round: the corners are clear and the face covers what a disc as wide
    // as the icon (less a quarter pixel all round) covers.
    for (const int c : {0, size - 1}) {
        EXPECT_EQ(qAlpha(image.pixel(c, 0)), 0);
        EXPECT_EQ(qAlpha(image.pixel(c, size - 1)), 0);
    }
    const double covered = double(face + ink) / (size * size);
    const double radius = size / 2.0 - 0.25;
    EXPECT_NEAR(covered, M_PI * radius * radius / (size * size), 0.02);
    EXPECT_GT(face, ink) << "mostly yellow";

    // Dark outline on the middle lines' ends, yellow right inside.
    const int mid = size / 2;
    EXPECT_TRUE(isInk(image, mid, 0) || isInk(image, mid, 1));
    EXPECT_TRUE(isInk(image, 0, mid) || isInk(image, 1, mid));
    EXPECT_EQ(image.pixel(mid, size / 4 + 1), ProgramIconFace) << "forehead";
    EXPECT_EQ(image.pixel(mid, mid), ProgramIconFace) << "nose";

    // Eyes: dark pixels in the upper left quarter away from the outline.
    int eye = 0;
    for (int y = size / 4; y < size / 2; ++y)
        for (int x = size / 4; x < size / 2; ++x)
            eye += isInk(image, x, y) ? 1 : 0;
    EXPECT_GE(eye, 4) << "left eye";

    // Mouth: dark in the lower middle, below a yellow gap under the nose, and
    // its corners higher than its middle.
    const int line = std::max(1, size / 16);
    int mouthBottom = size - 1 - line; // the first row inside the outline
    ASSERT_EQ(image.pixel(mid, mouthBottom), ProgramIconFace) << "chin";
    while (mouthBottom > mid && !isInk(image, mid, mouthBottom))
        --mouthBottom;
    ASSERT_GT(mouthBottom, mid) << "no mouth on the middle line";
    const int corner = size / 4 + 1;
    int cornerTop = -1;
    for (int y = mid; y < size; ++y) {
        if (isInk(image, corner, y)) {
            cornerTop = y;
            break;
        }
    }
    ASSERT_GT(cornerTop, 0);
    EXPECT_LT(cornerTop, mouthBottom) << "a smile turns up at its corners";
}

// The installed hicolor PNGs come from scripts/make-icons; a change to the
// drawing must come with new files.
TEST_P(ProgramIconAtSize, CommittedPngIsTheCurrentDrawing)
{
    const int size = GetParam();
    const QString path = QStringLiteral("packaging/icons/%1/tevrin.png").arg(size);
    QImage committed;
    ASSERT_TRUE(committed.loadFromData(readSourceFile(path), "PNG")) << qPrintable(path);
    EXPECT_EQ(committed.convertToFormat(QImage::Format_ARGB32), programIconImage(size))
        << "run scripts/make-icons";
}

INSTANTIATE_TEST_SUITE_P(Sizes, ProgramIconAtSize, ::testing::ValuesIn(ProgramIconSizes),
                         [](const auto& info) { return std::to_string(info.param) + "px"; });

TEST(ProgramIcon, OffersEverySize)
{
    const QIcon icon = programIcon();
    ASSERT_FALSE(icon.isNull());
    for (const int size : ProgramIconSizes) {
        EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
        EXPECT_EQ(icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32),
                  programIconImage(size))
            << size;
    }
}

} // namespace
} // namespace tevrin
