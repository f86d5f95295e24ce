#pragma once

#include <QGroupBox>

namespace tevrin {

// The figures' group box, which opens the traffic picture on a double click
// (on the box or on one of its labels, which pass the click on).
class FiguresBox : public QGroupBox {
    Q_OBJECT
public:
    using QGroupBox::QGroupBox;

signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

} // namespace tevrin
