#include "shell/win32/status_icons.h"
#include "source_files.h"
#include "support/ico_file.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace tevrin::win {
namespace {

// An icon's pixels as Windows holds them, from the top row, 0xAARRGGBB, a
// pixel its mask makes transparent as 0.
std::vector<std::uint32_t> iconPixels(HICON icon, int size)
{
    ICONINFO info{};
    if (!GetIconInfo(icon, &info))
        return {};
    BITMAPINFO bits{};
    bits.bmiHeader.biSize = sizeof bits.bmiHeader;
    bits.bmiHeader.biWidth = size;
    bits.bmiHeader.biHeight = -size;
    bits.bmiHeader.biPlanes = 1;
    bits.bmiHeader.biBitCount = 32;
    bits.bmiHeader.biCompression = BI_RGB;
    std::vector<std::uint32_t> colour(static_cast<std::size_t>(size) * size);
    std::vector<std::uint32_t> mask(colour.size());
    HDC dc = CreateCompatibleDC(nullptr);
    const bool read =
        info.hbmColor != nullptr &&
        GetDIBits(dc, info.hbmColor, 0, size, colour.data(), &bits, DIB_RGB_COLORS) == size &&
        GetDIBits(dc, info.hbmMask, 0, size, mask.data(), &bits, DIB_RGB_COLORS) == size;
    DeleteDC(dc);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    if (!read)
        return {};
    for (std::size_t i = 0; i < colour.size(); ++i)
        if ((mask[i] & 0xFFFFFF) != 0)
            colour[i] = 0;
    return colour;
}

// Each picture at each size the tray may ask for is the Linux edition's
// drawing of it (the committed icon file, which the Linux tests hold to the
// drawing), pixel for pixel, transparency included.
TEST(StatusIcons, EachSizeIsTheCommittedDrawing)
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    for (int index = 0; index < StatusIconCount; ++index) {
        const std::string file =
            readSourceFile("src/shell/win32/icons/status-" + std::to_string(index) + ".ico");
        const auto images = test::readIcoFile(file);
        ASSERT_TRUE(images.has_value()) << "status-" << index << ".ico";
        ASSERT_EQ(images->size(), 4u);
        for (const test::IcoImage& image : *images) {
            SCOPED_TRACE(testing::Message() << "icon " << index << " at " << image.size << " px");
            HICON icon = loadStatusIcon(instance, index, image.size);
            ASSERT_NE(icon, nullptr);
            const std::vector<std::uint32_t> pixels = iconPixels(icon, image.size);
            DestroyIcon(icon);
            ASSERT_EQ(pixels.size(), image.pixels.size());
            int opaque = 0;
            for (int y = 0; y < image.size; ++y)
                for (int x = 0; x < image.size; ++x) {
                    const std::size_t i = static_cast<std::size_t>(y * image.size + x);
                    ASSERT_EQ(pixels[i], image.pixels[i]) << x << "," << y;
                    opaque += pixels[i] != 0;
                }
            // A ball most of the square across, not an empty or a full square.
            EXPECT_GT(opaque, image.size * image.size / 2);
            EXPECT_LT(opaque, image.size * image.size);
        }
    }
}

// The 16 pixel pictures as the Linux edition draws them: the ball's colours
// at its centre, the black outline at its top, clear corners.
TEST(StatusIcons, SixteenPixelPicturesShowTheirState)
{
    const struct {
        int index;
        std::uint32_t centre;
    } cases[] = {
        {0, 0xFFFF0000}, // the red cross over the ball's centre
        {1, 0xFF008000},
        {2, 0xFF00FF00},
        {3, 0xFFFF0000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        HICON icon = loadStatusIcon(GetModuleHandleW(nullptr), c.index, 16);
        ASSERT_NE(icon, nullptr);
        const std::vector<std::uint32_t> pixels = iconPixels(icon, 16);
        DestroyIcon(icon);
        ASSERT_EQ(pixels.size(), 256u);
        EXPECT_EQ(pixels[7 * 16 + 7], c.centre);
        EXPECT_EQ(pixels[0 * 16 + 7], 0xFF000000u);
        EXPECT_EQ(pixels[0], 0u);
        EXPECT_EQ(pixels[255], 0u);
    }
}

TEST(StatusIcons, NoPictureOutsideTheFour)
{
    EXPECT_EQ(loadStatusIcon(GetModuleHandleW(nullptr), -1, 16), nullptr);
    EXPECT_EQ(loadStatusIcon(GetModuleHandleW(nullptr), StatusIconCount, 16), nullptr);
}

} // namespace
} // namespace tevrin::win
