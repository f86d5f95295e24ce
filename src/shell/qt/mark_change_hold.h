#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QAction;

namespace tevrin {

// While it lives, the menus that show `item` do not hear of changes to it;
// when it goes, they hear once, and only if the mark now differs from what
// they saw last. A check item's click runs Qt's flip, its undoing and the
// handler's own flip; a menu exported over D-Bus would send each to the tray.
class MarkChangeHold : public QObject {
public:
    explicit MarkChangeHold(QAction* item);
    ~MarkChangeHold() override;

    MarkChangeHold(const MarkChangeHold&) = delete;
    MarkChangeHold& operator=(const MarkChangeHold&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QAction> item_;
    bool shown_;
    QList<QPointer<QObject>> menus_;
};

} // namespace tevrin
