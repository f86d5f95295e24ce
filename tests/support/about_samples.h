#pragma once

// The About picture's pixels as the Linux edition decodes it, sampled on a
// grid and kept in tests/fixtures/about-picture-samples.txt, so that the
// Windows edition's decode can be held to it where no libjpeg exists.
// Standard C++, for the tests of both editions.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace tevrin::test {

inline constexpr const char* AboutSamplesFile = "tests/fixtures/about-picture-samples.txt";

struct AboutSamples {
    int width = 0;
    int height = 0;
    int step = 5;                   // every step-th pixel in both directions,
    int first = 2;                  // from this one, away from the 8 x 8 blocks' edges
    std::vector<std::uint32_t> rgb; // 0xRRGGBB, row by row

    int columns() const { return width <= first ? 0 : (width - first + step - 1) / step; }
    int rows() const { return height <= first ? 0 : (height - first + step - 1) / step; }
};

// pixel(x, y) gives 0xRRGGBB.
template <typename Pixel> AboutSamples sampleAbout(int width, int height, Pixel pixel)
{
    AboutSamples samples;
    samples.width = width;
    samples.height = height;
    for (int y = samples.first; y < height; y += samples.step)
        for (int x = samples.first; x < width; x += samples.step)
            samples.rgb.push_back(pixel(x, y) & 0xFFFFFFu);
    return samples;
}

inline std::string writeAboutSamples(const AboutSamples& samples)
{
    std::string out = "tevrin-about-samples " + std::to_string(samples.width) + " " +
                      std::to_string(samples.height) + " " + std::to_string(samples.step) + " " +
                      std::to_string(samples.first) + "\n";
    const int columns = samples.columns();
    char hex[8];
    for (std::size_t i = 0; i < samples.rgb.size(); ++i) {
        std::snprintf(hex, sizeof hex, "%06X", static_cast<unsigned>(samples.rgb[i]));
        out += hex;
        out +=
            (static_cast<int>(i % static_cast<std::size_t>(columns)) == columns - 1) ? '\n' : ' ';
    }
    return out;
}

inline std::optional<AboutSamples> readAboutSamples(const std::string& text)
{
    std::istringstream in(text);
    std::string magic;
    AboutSamples samples;
    if (!(in >> magic >> samples.width >> samples.height >> samples.step >> samples.first) ||
        magic != "tevrin-about-samples" || samples.step <= 0)
        return std::nullopt;
    std::string word;
    while (in >> word)
        samples.rgb.push_back(static_cast<std::uint32_t>(std::stoul(word, nullptr, 16)));
    if (samples.rgb.size() != static_cast<std::size_t>(samples.columns()) * samples.rows())
        return std::nullopt;
    return samples;
}

} // namespace tevrin::test
