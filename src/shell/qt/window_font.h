#pragma once

#include <QFont>

namespace tevrin {

// The face the main window's texts are set in: the one its layout was drawn
// for where installed, else DejaVu Sans narrowed to the same widths.
QFont mainWindowFont();

} // namespace tevrin
