#include "shell/qt/mark_change_hold.h"

#include <QAction>
#include <QActionEvent>
#include <QCoreApplication>

namespace tevrin {

MarkChangeHold::MarkChangeHold(QAction* item) : item_(item), shown_(item->isChecked())
{
    for (QObject* menu : item->associatedObjects()) {
        menu->installEventFilter(this);
        menus_.append(menu);
    }
}

MarkChangeHold::~MarkChangeHold()
{
    for (const QPointer<QObject>& menu : menus_)
        if (menu)
            menu->removeEventFilter(this);
    if (item_ && item_->isChecked() != shown_) {
        for (QObject* menu : item_->associatedObjects()) {
            QActionEvent changed(QEvent::ActionChanged, item_);
            QCoreApplication::sendEvent(menu, &changed);
        }
    }
}

bool MarkChangeHold::eventFilter(QObject*, QEvent* event)
{
    return event->type() == QEvent::ActionChanged &&
           static_cast<QActionEvent*>(event)->action() == item_;
}

} // namespace tevrin
