#pragma once

#include "core/watch/traffic_history.h"

#include <QRectF>
#include <QString>
#include <QWidget>

class QPaintDevice;
class QPainter;

namespace tevrin {

// The traffic picture's window: the window's seconds as bars, the expected
// rate as a line, the keep-alive's fetches as marks, and the session's and
// the day's spending as text. It only reads the history, when it paints: the
// owner calls historyChanged() when the history changes and the window is
// shown, so a hidden picture costs nothing.
class TrafficPicture : public QWidget {
    Q_OBJECT
public:
    static constexpr int DefaultWidth = 480;
    static constexpr int DefaultHeight = 260;
    static constexpr int MinimumWidth = 320;
    static constexpr int MinimumHeight = 200;

    TrafficPicture(const TrafficHistory& history, QString decimalSeparator,
                   QWidget* parent = nullptr);

    // The whole picture at the widget's size, as paintEvent draws it; also
    // what a benchmark renders into an image.
    void paint(QPainter& painter) const;
    // What the picture says, in words: the scale, the newest bars, the
    // expected rate, the marks and the text lines (the accessible description).
    QString describe() const { return describe(frame(this)); }

    // The history changed: drawn again. historyUpdates() counts the calls.
    void historyChanged()
    {
        ++historyUpdates_;
        update();
    }
    int historyUpdates() const { return historyUpdates_; }

signals:
    // Moved, resized or closed: the place to keep.
    void placeChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct Layout {
        QRectF plot;
        qreal lineSpacing = 0;
        qreal labelWidth = 0;
    };
    // What one drawing shows: the history is read once for both the pixels
    // and the words.
    struct Frame {
        TrafficBars bars;
        RateAxis axis;
        Layout layout;
        double expected = 0;
        bool on = false;
    };
    // Laid out in the fonts of the device it is drawn on.
    Frame frame(const QPaintDevice* device) const;
    void paint(QPainter& painter, const Frame& frame) const;
    QString describe(const Frame& frame) const;
    Layout layout(const RateAxis& axis, const QPaintDevice* device) const;
    // One bar per device-independent pixel column at most.
    TrafficBars barsFor(const QRectF& plot) const;
    QStringList textLines(const TrafficBars& bars) const;
    QString rate(double kbPerSecond) const;

    const TrafficHistory& history_;
    QString decimalSeparator_;
    int historyUpdates_ = 0;
};

} // namespace tevrin
