/*
 * Encodes a QImage to JPEG bytes in memory with libjpeg and builds scan scripts for progressive
 * files. A script from manyScans goes into encodeJpeg, where it takes precedence over the
 * `progressive` flag.
 */
#include "jpeg_files.h"

#include <cstdio>
#include <cstdlib>

extern "C" {
#include <jpeglib.h>
}

QByteArray encodeJpeg(const QImage& image, int quality, bool progressive,
                      const std::vector<JpegScan>& scans)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors); // a broken test input ends the test program
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);

    const bool grey = image.format() == QImage::Format_Grayscale8;
    info.image_width = static_cast<JDIMENSION>(image.width());
    info.image_height = static_cast<JDIMENSION>(image.height());
    info.input_components = grey ? 1 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    // Declared outside the branch because `info` keeps only a pointer to it, which libjpeg still
    // uses while compressing.
    std::vector<jpeg_scan_info> script;
    if (!scans.empty()) {
        for (const JpegScan& s : scans) {
            jpeg_scan_info scan{};
            scan.comps_in_scan = 1;
            scan.component_index[0] = 0;
            scan.Ss = s.ss;
            scan.Se = s.se;
            scan.Ah = s.ah;
            scan.Al = s.al;
            script.push_back(scan);
        }
        info.scan_info = script.data();
        info.num_scans = static_cast<int>(script.size());
    } else if (progressive) {
        jpeg_simple_progression(&info);
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // libjpeg's row type is not const, though the encoder only reads the row. Passing one line
        // at a time also copes with QImage's padded lines.
        auto* row = const_cast<JSAMPROW>(image.constScanLine(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The buffer and its size are final only after jpeg_finish_compress, and the buffer is the
    // caller's to free, so it is copied first.
    QByteArray file(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(size));
    std::free(buffer);
    return file;
}

std::vector<JpegScan> manyScans(int refinements)
{
    std::vector<JpegScan> scans{{0, 0, 0, 0}};
    for (int k = 1; k < 64; ++k) {
        // With refinements = 2, coefficient k gets {k, k, 0, 2}, then {k, k, 2, 1} and {k, k, 1,
        // 0}: each pass adds one lower bit.
        scans.push_back({k, k, 0, refinements});
        for (int al = refinements; al > 0; --al)
            scans.push_back({k, k, al, al - 1});
    }
    return scans;
}
