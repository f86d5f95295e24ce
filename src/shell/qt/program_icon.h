#pragma once

#include <QIcon>
#include <QImage>

namespace tevrin {

// The sizes the program's icon is drawn at; the installed hicolor PNGs are
// these same drawings.
inline constexpr int ProgramIconSizes[] = {16, 32, 48};

inline constexpr QRgb ProgramIconFace = 0xFFFFE000;
inline constexpr QRgb ProgramIconInk = 0xFF202020; // outline, eyes and mouth

// The round yellow smiley at `size` x `size` pixels (ARGB32, every pixel fully
// opaque or fully transparent).
QImage programIconImage(int size);

// The program's icon with all of ProgramIconSizes, drawn when first asked for.
QIcon programIcon();

} // namespace tevrin
