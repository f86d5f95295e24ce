#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tevrin::win {

// A decoded picture: width x height pixels, rows from the top, each pixel
// 0x00RRGGBB; or, with no pixels, why it could not be decoded.
struct JpegPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    std::string error;
};

// Decodes a JPEG file held in memory with Windows' own decoder (the Windows
// Imaging Component). Anything that is not a JPEG file, or that the decoder
// refuses, gives an error and no pixels.
JpegPicture decodeJpeg(const void* data, std::size_t size);

} // namespace tevrin::win
