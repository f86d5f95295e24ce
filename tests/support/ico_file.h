#pragma once

// Reads the images of an icon file in the classic form the project writes
// (scripts/render_icons.cpp): 32-bit bottom-up colour bitmaps, each followed
// by its 1-bit AND mask. Standard C++, for the tests of both editions.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tevrin::test {

struct IcoImage {
    int size = 0;
    // size x size pixels from the top row, 0xAARRGGBB; a pixel the mask
    // makes transparent is 0.
    std::vector<std::uint32_t> pixels;
};

inline std::uint32_t icoRead(std::string_view bytes, std::size_t at, int count)
{
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// Nothing when the file is not an icon of that form.
inline std::optional<std::vector<IcoImage>> readIcoFile(std::string_view bytes)
{
    if (bytes.size() < 6 || icoRead(bytes, 0, 2) != 0 || icoRead(bytes, 2, 2) != 1)
        return std::nullopt;
    const std::uint32_t count = icoRead(bytes, 4, 2);
    if (bytes.size() < 6 + 16 * count)
        return std::nullopt;
    std::vector<IcoImage> images;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = 6 + 16 * i;
        const int size = static_cast<int>(icoRead(bytes, entry, 1));
        const std::size_t length = icoRead(bytes, entry + 8, 4);
        const std::size_t offset = icoRead(bytes, entry + 12, 4);
        const std::size_t maskStride = static_cast<std::size_t>((size + 31) / 32) * 4;
        const std::size_t colour = static_cast<std::size_t>(size) * size * 4;
        if (size == 0 || offset + length > bytes.size() ||
            length < 40 + colour + maskStride * size || icoRead(bytes, offset, 4) != 40 ||
            icoRead(bytes, offset + 4, 4) != std::uint32_t(size) ||
            icoRead(bytes, offset + 8, 4) != std::uint32_t(2 * size) ||
            icoRead(bytes, offset + 14, 2) != 32)
            return std::nullopt;
        IcoImage image;
        image.size = size;
        image.pixels.resize(static_cast<std::size_t>(size) * size);
        for (int y = 0; y < size; ++y) {
            const std::size_t row = static_cast<std::size_t>(size - 1 - y); // bottom-up
            for (int x = 0; x < size; ++x) {
                const std::size_t maskByte =
                    offset + 40 + colour + row * maskStride + static_cast<std::size_t>(x / 8);
                const bool transparent = (icoRead(bytes, maskByte, 1) & (0x80u >> (x % 8))) != 0;
                image.pixels[static_cast<std::size_t>(y * size + x)] =
                    transparent ? 0 : icoRead(bytes, offset + 40 + (row * size + x) * 4, 4);
            }
        }
        images.push_back(std::move(image));
    }
    return images;
}

} // namespace tevrin::test
