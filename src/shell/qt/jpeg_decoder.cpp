#include "shell/qt/jpeg_decoder.h"

#include <csetjmp>
#include <cstddef>
#include <cstdio> // jpeglib.h needs FILE and size_t declared first
#include <type_traits>

extern "C" {
#include <jpeglib.h>
}

namespace tevrin {
namespace {

// libjpeg reports fatal errors through error_exit, which must not return. We
// longjmp back to the function that called into libjpeg. A longjmp skips
// destructors, so everything libjpeg touches lives in this plain struct and
// the functions that hold the setjmp (readHeader, readPixels) have no local
// with a destructor; QImage and QString stay in decodeJpeg, which is never
// jumped over.
struct Decoder {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool created;
};
static_assert(std::is_trivially_destructible_v<Decoder>);

Decoder* decoderOf(j_common_ptr info)
{
    return static_cast<Decoder*>(info->client_data);
}

[[noreturn]] void stop(j_common_ptr info)
{
    Decoder* decoder = decoderOf(info);
    (*info->err->format_message)(info, decoder->message);
    std::longjmp(decoder->jump, 1);
}

// A warning means libjpeg met damaged data and carried on with made-up
// pixels (a truncated file is padded with grey); such a picture is refused.
// Trace messages (level >= 0) are ignored.
void onMessage(j_common_ptr info, int level)
{
    if (level < 0)
        stop(info);
}

// libjpeg's own output_message prints to stderr; keep the text instead.
void keepMessage(j_common_ptr info)
{
    (*info->err->format_message)(info, decoderOf(info)->message);
}

void checkScans(j_common_ptr info)
{
    if (!info->is_decompressor)
        return;
    const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > MaxJpegScans) {
        Decoder* decoder = decoderOf(info);
        std::snprintf(decoder->message, sizeof decoder->message, "More than %d scans",
                      MaxJpegScans);
        std::longjmp(decoder->jump, 1);
    }
}

bool readHeader(Decoder* decoder, const unsigned char* data, unsigned long size)
{
    // Our handlers find the decoder through client_data, which
    // jpeg_create_decompress keeps (with err) while it clears the rest.
    decoder->info.client_data = decoder;
    decoder->info.err = jpeg_std_error(&decoder->errors);
    decoder->errors.error_exit = stop;
    decoder->errors.emit_message = onMessage;
    decoder->errors.output_message = keepMessage;
    if (setjmp(decoder->jump) != 0)
        return false;
    jpeg_create_decompress(&decoder->info);
    decoder->created = true;
    decoder->progress.progress_monitor = checkScans;
    decoder->info.progress = &decoder->progress;
    jpeg_mem_src(&decoder->info, data, size);
    jpeg_read_header(&decoder->info, TRUE);
    return true;
}

bool readPixels(Decoder* decoder, unsigned char* bits, std::size_t stride)
{
    if (setjmp(decoder->jump) != 0)
        return false;
    const JDIMENSION width = decoder->info.image_width;
    const JDIMENSION height = decoder->info.image_height;
    decoder->info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&decoder->info);
    if (decoder->info.output_width != width || decoder->info.output_height != height ||
        decoder->info.output_components != 3) {
        std::snprintf(decoder->message, sizeof decoder->message, "Unexpected output format");
        return false;
    }
    while (decoder->info.output_scanline < height) {
        JSAMPROW row = bits + std::size_t{decoder->info.output_scanline} * stride;
        jpeg_read_scanlines(&decoder->info, &row, 1);
    }
    jpeg_finish_decompress(&decoder->info);
    return true;
}

QString failure(const char* what)
{
    return QStringLiteral("Cannot decode the JPEG picture: %1").arg(QString::fromUtf8(what));
}

} // namespace

JpegResult decodeJpeg(const QByteArray& data)
{
    JpegResult result;
    Decoder decoder{};
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    if (readHeader(&decoder, bytes, static_cast<unsigned long>(data.size()))) {
        const JDIMENSION width = decoder.info.image_width;
        const JDIMENSION height = decoder.info.image_height;
        if (width > JDIMENSION{MaxJpegSide} || height > JDIMENSION{MaxJpegSide}) {
            result.error = QStringLiteral("Cannot decode the JPEG picture: %1 x %2 pixels is "
                                          "larger than %3 x %3")
                               .arg(width)
                               .arg(height)
                               .arg(MaxJpegSide);
        } else {
            QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB888);
            if (image.isNull())
                result.error = failure("Out of memory");
            else if (readPixels(&decoder, image.bits(),
                                static_cast<std::size_t>(image.bytesPerLine())))
                result.image = image;
            else
                result.error = failure(decoder.message);
        }
    } else {
        result.error = failure(decoder.message);
    }
    if (decoder.created)
        jpeg_destroy_decompress(&decoder.info);
    return result;
}

} // namespace tevrin
