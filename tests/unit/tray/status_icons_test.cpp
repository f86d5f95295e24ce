#include "core/base/errors.h"
#include "shell/qt/status_icons.h"
#include "source_files.h"

#include <QImage>
#include <QPoint>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace tevrin {
namespace {

constexpr QRgb Transparent = 0;

QRgb at(const QImage& image, int x, int y)
{
    const QRgb pixel = image.pixel(x, y);
    return qAlpha(pixel) == 0 ? Transparent : pixel;
}

TEST(StatusIcons, EveryIconIsSixteenSquareWithAnOnOffMaskAndClearCorners)
{
    for (int index = 0; index < StatusIconCount; ++index) {
        SCOPED_TRACE(index);
        const QImage image = drawStatusIconImage(index);
        ASSERT_EQ(image.size(), QSize(16, 16));
        ASSERT_TRUE(image.hasAlphaChannel());
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const int alpha = qAlpha(image.pixel(x, y));
                ASSERT_TRUE(alpha == 0 || alpha == 255) << x << "," << y << " alpha " << alpha;
            }
        }
        for (const QPoint corner : {QPoint(0, 0), QPoint(15, 0), QPoint(0, 15), QPoint(15, 15)}) {
            EXPECT_EQ(at(image, corner.x(), corner.y()), Transparent)
                << corner.x() << "," << corner.y();
        }
    }
}

struct IconLook {
    int index;
    QRgb body;
    std::vector<QPoint> bodyAt; // centre-ish pixels that show the ball's colour
    QRgb highlight;
    std::vector<QPoint> highlightAt;
};

class StatusIconLook : public ::testing::TestWithParam<IconLook> {};

TEST_P(StatusIconLook, BallHasItsColourOutlineAndHighlight)
{
    const IconLook& look = GetParam();
    const QImage image = drawStatusIconImage(look.index);
    for (const QPoint p : look.bodyAt) {
        EXPECT_EQ(at(image, p.x(), p.y()), look.body) << p.x() << "," << p.y();
    }
    // A one-pixel black outline: black at the ball's four extremes, with the
    // body right inside and nothing outside.
    const struct {
        QPoint edge, inside, outside;
    } rims[] = {
        {{7, 0}, {7, 1}, {7, -1}},
        {{0, 7}, {1, 7}, {-1, 7}},
        {{14, 7}, {13, 7}, {15, 7}},
        {{7, 14}, {7, 13}, {7, 15}},
    };
    for (const auto& rim : rims) {
        SCOPED_TRACE(testing::Message() << "rim at " << rim.edge.x() << "," << rim.edge.y());
        EXPECT_EQ(at(image, rim.edge.x(), rim.edge.y()), StatusOutline);
        EXPECT_EQ(at(image, rim.inside.x(), rim.inside.y()), look.body);
        if (image.valid(rim.outside)) {
            EXPECT_EQ(at(image, rim.outside.x(), rim.outside.y()), Transparent);
        }
    }
    // The highlight sits at the upper left, and only there.
    for (const QPoint p : look.highlightAt) {
        SCOPED_TRACE(testing::Message() << "highlight at " << p.x() << "," << p.y());
        EXPECT_EQ(at(image, p.x(), p.y()), look.highlight);
        EXPECT_NE(at(image, 14 - p.x(), 14 - p.y()), look.highlight);
    }
}

INSTANTIATE_TEST_SUITE_P(Icons, StatusIconLook,
                         ::testing::Values(
                             // Icon 0's body and highlight show between the arms of its X.
                             IconLook{0,
                                      StatusBallDarkGreen,
                                      {{7, 3}, {3, 7}, {11, 7}, {7, 11}},
                                      StatusHighlightGrey,
                                      {{5, 3}, {3, 5}}},
                             IconLook{1,
                                      StatusBallDarkGreen,
                                      {{7, 7}, {8, 8}, {9, 7}, {7, 9}},
                                      StatusHighlightGrey,
                                      {{4, 4}, {5, 5}, {3, 5}}},
                             IconLook{2,
                                      StatusBallBrightGreen,
                                      {{7, 7}, {8, 8}, {9, 7}, {7, 9}},
                                      StatusHighlightWhite,
                                      {{4, 4}, {5, 5}, {3, 5}}},
                             IconLook{3,
                                      StatusBallRed,
                                      {{7, 7}, {8, 8}, {9, 7}, {7, 9}},
                                      StatusHighlightWhite,
                                      {{4, 4}, {5, 5}, {3, 5}}}),
                         [](const auto& info) {
                             return "Icon" + std::to_string(info.param.index);
                         });

// Off shows the crossed ball, on the dark one, a fetch the bright one and an
// error the red one.
TEST(StatusIcons, EachKeepAliveStateShowsItsOwnPicture)
{
    struct Row {
        KeepAliveState state;
        QRgb body;
        bool crossed;
    };
    const Row rows[] = {
        {KeepAliveState::Off, StatusBallDarkGreen, true},
        {KeepAliveState::On, StatusBallDarkGreen, false},
        {KeepAliveState::Fetching, StatusBallBrightGreen, false},
        {KeepAliveState::Error, StatusBallRed, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.state));
        const QImage image = drawStatusIconImage(statusIconOf(row.state));
        EXPECT_EQ(at(image, 7, 3), row.body) << "between the arms of a cross";
        EXPECT_EQ(at(image, 7, 7), row.crossed ? StatusCross : row.body);
    }
}

TEST(StatusIcons, IconZeroIsIconOneCrossedByAThickRedX)
{
    const QImage off = drawStatusIconImage(StatusIconOff);
    const QImage on = drawStatusIconImage(StatusIconIdle);
    // Along both diagonals, three pixels thick, from corner to corner.
    for (int i = 2; i <= 12; ++i) {
        for (int d = -1; d <= 1; ++d) {
            EXPECT_EQ(at(off, i + d, i), StatusCross) << i + d << "," << i;
            EXPECT_EQ(at(off, 14 - i + d, i), StatusCross) << 14 - i + d << "," << i;
        }
    }
    EXPECT_EQ(at(off, 1, 1), StatusCross);
    EXPECT_EQ(at(off, 13, 13), StatusCross);
    EXPECT_EQ(at(off, 13, 1), StatusCross);
    EXPECT_EQ(at(off, 1, 13), StatusCross);
    // Everywhere else it is icon 1's picture, and icon 1 has no red at all.
    int crossPixels = 0;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            EXPECT_NE(at(on, x, y), StatusCross);
            if (at(off, x, y) == StatusCross) {
                ++crossPixels;
            } else {
                EXPECT_EQ(at(off, x, y), at(on, x, y)) << x << "," << y;
            }
        }
    }
    EXPECT_GE(crossPixels, 60);
    EXPECT_LE(crossPixels, 80);
}

TEST(StatusIcons, IndexOutsideTheListIsARangeError)
{
    for (const int index : {-1, StatusIconCount, 1000}) {
        EXPECT_THROW(drawStatusIconImage(index), RangeError) << index;
        EXPECT_THROW(drawStatusIcon(index), RangeError) << index;
    }
}

TEST(StatusIcons, IconCarriesADrawingAtEachSize)
{
    for (int index = 0; index < StatusIconCount; ++index) {
        const QIcon icon = drawStatusIcon(index);
        ASSERT_FALSE(icon.isNull());
        for (const int size : StatusIconSizes) {
            SCOPED_TRACE(testing::Message() << "icon " << index << " at " << size);
            EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size)));
            // What a panel of that size gets is the drawing itself, not a scaled one.
            const QImage shown =
                icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
            EXPECT_EQ(shown, drawStatusIconImage(index, size));
        }
    }
}

TEST(StatusIcons, SizeBelowSixteenIsARangeError)
{
    for (const int size : {-1, 0, 8, 15}) {
        EXPECT_THROW(drawStatusIconImage(StatusIconIdle, size), RangeError) << size;
    }
}

// The larger drawings are the 16 pixel one grown: checked at every size by
// what the picture must show rather than pixel by pixel.
class StatusIconAtSize : public ::testing::TestWithParam<int> {};

TEST_P(StatusIconAtSize, IsTheSameBallGrown)
{
    const int size = GetParam();
    const int centre = (size - 2) / 2;
    for (int index = 0; index < StatusIconCount; ++index) {
        SCOPED_TRACE(testing::Message() << "icon " << index);
        const QImage image = drawStatusIconImage(index, size);
        ASSERT_EQ(image.size(), QSize(size, size));
        int opaque = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const int alpha = qAlpha(image.pixel(x, y));
                ASSERT_TRUE(alpha == 0 || alpha == 255) << x << "," << y;
                opaque += alpha == 255 ? 1 : 0;
                // Mirrored on the diagonal through the highlight.
                ASSERT_EQ(at(image, x, y), at(image, y, x)) << x << "," << y;
            }
        }
        // A ball one pixel less than the icon across, with room around it at
        // the corners (a crossed ball's X reaches further than the ball).
        int across = 0;
        for (int x = 0; x < size; ++x) {
            across += at(image, x, centre) != Transparent ? 1 : 0;
        }
        EXPECT_EQ(across, size - 1);
        EXPECT_EQ(at(image, size - 1, size - 1), Transparent);
        EXPECT_EQ(at(image, 0, size - 1), Transparent);
        const double ball = opaque / double(size * size);
        EXPECT_GT(ball, 0.6);
        EXPECT_LT(ball, 0.85);
        // The outline is black at the ball's left and top ends, as thick as the
        // icon is large, with the body's colour right inside.
        const int line = std::max(1, (size + 8) / 16);
        for (int i = 0; i < line; ++i) {
            EXPECT_EQ(at(image, i, centre), StatusOutline) << "left end, pixel " << i;
            EXPECT_EQ(at(image, centre, i), StatusOutline) << "top end, pixel " << i;
        }
        EXPECT_NE(at(image, line, centre), StatusOutline);
        EXPECT_NE(at(image, line, centre), Transparent);
    }
    const QImage off = drawStatusIconImage(StatusIconOff, size);
    const QImage on = drawStatusIconImage(StatusIconIdle, size);
    const QImage fetching = drawStatusIconImage(StatusIconFetching, size);
    const QImage error = drawStatusIconImage(StatusIconError, size);
    // Body colours at the centre of the lower right quarter, highlights only
    // at the upper left.
    const int body = centre + centre / 2;
    const int spot = (centre * 9 + 7) / 14; // where 4.5 of 7 lies
    EXPECT_EQ(at(on, body, body), StatusBallDarkGreen);
    EXPECT_EQ(at(fetching, body, body), StatusBallBrightGreen);
    EXPECT_EQ(at(error, body, body), StatusBallRed);
    EXPECT_EQ(at(on, spot, spot), StatusHighlightGrey);
    EXPECT_EQ(at(fetching, spot, spot), StatusHighlightWhite);
    EXPECT_EQ(at(error, spot, spot), StatusHighlightWhite);
    EXPECT_NE(at(on, 2 * centre - spot, 2 * centre - spot), StatusHighlightGrey);
    // Icon 0 is icon 1 with a red X whose arms run from corner to corner, and
    // more than one pixel thick.
    int crossPixels = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if (at(off, x, y) == StatusCross) {
                ++crossPixels;
            } else {
                ASSERT_EQ(at(off, x, y), at(on, x, y)) << x << "," << y;
            }
        }
    }
    for (const int y : {centre / 2, centre, centre + centre / 2}) {
        for (const int d : {-1, 0, 1}) {
            EXPECT_EQ(at(off, y + d, y), StatusCross) << y + d << "," << y;
            EXPECT_EQ(at(off, 2 * centre - y + d, y), StatusCross)
                << 2 * centre - y + d << "," << y;
        }
    }
    EXPECT_GT(crossPixels, 2 * 3 * size / 2);
}

INSTANTIATE_TEST_SUITE_P(Sizes, StatusIconAtSize, ::testing::ValuesIn(StatusIconSizes),
                         [](const auto& info) { return std::to_string(info.param) + "px"; });

// docs/status-icons.png is rendered by scripts/make-icons: the four icons at
// 8x, side by side. A change to the drawing must come with a new picture.
TEST(StatusIcons, CommittedPictureShowsTheCurrentDrawingAtEightTimes)
{
    QImage sheet;
    ASSERT_TRUE(sheet.loadFromData(readSourceFile(QStringLiteral("docs/status-icons.png")), "PNG"))
        << "run scripts/make-icons";
    sheet = sheet.convertToFormat(QImage::Format_ARGB32);
    constexpr int Zoom = 8;
    ASSERT_EQ(sheet.size(), QSize(16 * Zoom * StatusIconCount, 16 * Zoom));
    for (int index = 0; index < StatusIconCount; ++index) {
        const QImage icon = drawStatusIconImage(index);
        for (int y = 0; y < sheet.height(); ++y) {
            for (int x = 0; x < 16 * Zoom; ++x) {
                ASSERT_EQ(at(sheet, index * 16 * Zoom + x, y), at(icon, x / Zoom, y / Zoom))
                    << "icon " << index << " at " << x / Zoom << "," << y / Zoom;
            }
        }
    }
}

} // namespace
} // namespace tevrin
