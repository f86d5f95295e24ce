/*
 * Holds the Windows JPEG decoder to the Linux decode of the same picture, and checks how it
 * refuses other input. The picture comes from the program's own resources, is decoded, and is then
 * sampled by the helper that also made the committed reference. Rounding may differ between
 * decoders, so the samples are compared within limits, not for equality.
 */
#include "shell/win32/jpeg_picture.h"
#include "source_files.h"
#include "support/about_samples.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <windows.h>

namespace tevrin::win {
namespace {

// The picture as the program holds it: the resource the About window reads.
std::string storedPicture()
{
    // A null name means the running executable, so the test program itself must carry the
    // resource.
    HINSTANCE instance = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(301), MAKEINTRESOURCEW(10));
    HGLOBAL loaded = found != nullptr ? LoadResource(instance, found) : nullptr;
    const char* bytes =
        loaded != nullptr ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    // A failure at any step above leaves bytes null and ends as an empty string, which the caller
    // asserts against. The resource memory belongs to the module and is copied here, so nothing
    // has to be released.
    return bytes != nullptr ? std::string(bytes, SizeofResource(instance, found)) : std::string();
}

// The largest difference of one colour channel that a decoder of its own may
// show against libjpeg's (rounding in its inverse transform), and the mean
// over all samples and channels.
constexpr int MaxChannelDifference = 12;
// Catches what the single limit lets through: an offset of 2 in every channel stays under 12 but
// fails here.
constexpr double MaxMeanDifference = 1.0;

TEST(JpegPicture, AboutPictureHasTheLinuxDecodesPixels)
{
    const std::string file = storedPicture();
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(file, readSourceFile("src/shell/qt/about.jpg"));
    const JpegPicture picture = decodeJpeg(file.data(), file.size());
    ASSERT_EQ(picture.error, "");
    ASSERT_EQ(picture.width, 500);
    ASSERT_EQ(picture.height, 350);
    ASSERT_EQ(picture.pixels.size(), 500u * 350u);

    const auto reference = test::readAboutSamples(readSourceFile(test::AboutSamplesFile));
    ASSERT_TRUE(reference.has_value());
    const test::AboutSamples decoded =
        test::sampleAbout(picture.width, picture.height, [&](int x, int y) {
            return picture.pixels[static_cast<std::size_t>(y * picture.width + x)];
        });
    // The loop below indexes both lists with one counter, so unequal lengths must stop the test
    // here.
    ASSERT_EQ(decoded.rgb.size(), reference->rgb.size());
    int worst = 0;
    double total = 0;
    for (std::size_t i = 0; i < decoded.rgb.size(); ++i)
        for (int shift : {16, 8, 0}) {
            // The shifts pick the three colour bytes and leave the top byte out. The casts keep a
            // negative difference negative until abs(): 0x10 against 0x12 gives 2.
            const int d = std::abs(static_cast<int>((decoded.rgb[i] >> shift) & 0xFF) -
                                   static_cast<int>((reference->rgb[i] >> shift) & 0xFF));
            worst = std::max(worst, d);
            total += d;
        }
    const double mean = total / (3.0 * static_cast<double>(decoded.rgb.size()));
    std::printf("about picture against the Linux decode: largest difference %d, mean %.4f\n", worst,
                mean);
    EXPECT_LE(worst, MaxChannelDifference);
    EXPECT_LE(mean, MaxMeanDifference);
}

TEST(JpegPicture, WhatIsNoJpegGivesAnErrorAndNoPixels)
{
    const std::string jpeg = readSourceFile("src/shell/qt/about.jpg");
    // Makes sure the file was found and that the 20 bytes taken below really are a cut-off
    // picture.
    ASSERT_GT(jpeg.size(), 1000u);
    const std::string png = readSourceFile("packaging/icons/16/tevrin.png");
    ASSERT_FALSE(png.empty());
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"text", "not a picture at all"},
        {"a PNG file", png},
        {"only the JPEG's header", jpeg.substr(0, 20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const JpegPicture picture = decodeJpeg(c.bytes.data(), c.bytes.size());
        EXPECT_NE(picture.error, "");
        EXPECT_TRUE(picture.pixels.empty());
        EXPECT_EQ(picture.width, 0);
    }
}

} // namespace
} // namespace tevrin::win
