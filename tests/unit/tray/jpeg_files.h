#pragma once

#include <QByteArray>
#include <QImage>
#include <vector>

// Makes JPEG files for the decoder tests with libjpeg's own encoder.
struct JpegScan {
    int ss, se, ah, al; // spectral band and successive-approximation bits
};

// `image` is Format_RGB888 or Format_Grayscale8. With `scans` the file is
// progressive with exactly that scan script (one component, so grey only).
QByteArray encodeJpeg(const QImage& image, int quality = 90, bool progressive = false,
                      const std::vector<JpegScan>& scans = {});

// A progressive scan script for one component with `refinements` extra
// successive-approximation passes for every AC coefficient: 1 + 63 * (1 +
// refinements) scans.
std::vector<JpegScan> manyScans(int refinements);
