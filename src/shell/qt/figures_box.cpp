/*
 * Passes a double click to the base class, then signals left-button ones only.
 */
#include "shell/qt/figures_box.h"

#include <QMouseEvent>

namespace tevrin {

void FiguresBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    QGroupBox::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}

} // namespace tevrin
