#include "app/window_font.h"

#include <QFontDatabase>
#include <QStringList>

namespace tevrin {

QFont mainWindowFont()
{
    const QString designFace = QStringLiteral("Microsoft Sans Serif");
    QFont font;
    font.setFamilies({designFace, QStringLiteral("DejaVu Sans")});
    font.setPixelSize(11);
    // DejaVu Sans runs about a fifth wider than the face the layout was drawn
    // for; narrowed to match, every text fits the place it was given.
    if (!QFontDatabase::hasFamily(designFace))
        font.setStretch(83);
    return font;
}

} // namespace tevrin
