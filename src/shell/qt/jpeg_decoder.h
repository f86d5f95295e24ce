#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace tevrin {

// Pictures wider or taller than this are refused before any pixel memory is
// taken: a few hundred bytes of JPEG can claim 65535 x 65535 pixels.
inline constexpr int MaxJpegSide = 8192;
// Progressive files may carry any number of scans, each a full pass over the
// picture; real encoders use about ten.
inline constexpr int MaxJpegScans = 256;

// Exactly one of the two is set: the picture (Format_RGB888), or why there is none.
struct JpegResult {
    QImage image;
    QString error;
};

// Decodes a JPEG file held in memory with libjpeg. A damaged, truncated or
// foreign file, or one that libjpeg could only decode with a warning (a
// premature end, corrupt data), gives an error and no picture; nothing is
// written to stderr.
JpegResult decodeJpeg(const QByteArray& data);

} // namespace tevrin
