// libFuzzer target for the About picture's decoder: any input must come back
// as either a picture or an error, never a crash, a leak or a report.
#include "shell/qt/jpeg_decoder.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray file =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const tevrin::JpegResult result = tevrin::decodeJpeg(file);
    const bool decoded = !result.image.isNull();
    if (decoded == !result.error.isEmpty())
        __builtin_trap(); // exactly one of picture and error
    if (decoded && (result.image.width() > tevrin::MaxJpegSide ||
                    result.image.height() > tevrin::MaxJpegSide ||
                    result.image.format() != QImage::Format_RGB888))
        __builtin_trap();
    return 0;
}
