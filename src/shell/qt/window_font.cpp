#include "shell/qt/window_font.h"

#include <QFontDatabase>
#include <QStringList>

namespace tevrin {

QFont mainWindowFont()
{
    const QString designFace = QStringLiteral("Microsoft Sans Serif");
    QFont font;
    font.setFamilies({designFace, QStringLiteral("DejaVu Sans")});
    font.setPixelSize(11);
    // Asked once: the start-up's font warm-up asks first, the window then
    // finds the answer.
    static const bool designFaceInstalled = QFontDatabase::hasFamily(designFace);
    // DejaVu Sans runs about a fifth wider than the face the layout was drawn
    // for; narrowed to match, every text fits the place it was given.
    if (!designFaceInstalled)
        font.setStretch(83);
    return font;
}

} // namespace tevrin
