#include "shell/qt/traffic_picture.h"

#include "qt/qt_utf8.h"

#include <QCloseEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace tevrin {

namespace {

constexpr qreal Margin = 8;
constexpr qreal TickLength = 4;
constexpr qreal MarkWidth = 7;
// The newest bars the description reads out: enough for a short window whole.
constexpr int DescribedBars = 30;

const QString OffText = QStringLiteral("Keep-alive is off: the window fills while it is on.");

QString clock(std::int64_t seconds)
{
    const std::int64_t h = seconds / 3600;
    const int m = static_cast<int>(seconds / 60 % 60);
    const int s = static_cast<int>(seconds % 60);
    return QStringLiteral("%1:%2:%3")
        .arg(h, 2, 10, QLatin1Char('0'))
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(s, 2, 10, QLatin1Char('0'));
}

// A colour of the given hue that stands out on the background: darker on a
// light one, lighter on a dark one.
QColor standingOut(int hue, const QColor& background)
{
    return QColor::fromHsl(hue, 200, background.lightness() > 128 ? 95 : 175);
}

} // namespace

TrafficPicture::TrafficPicture(const TrafficHistory& history, QString decimalSeparator,
                               QWidget* parent)
    : QWidget(parent, Qt::Window), history_(history), decimalSeparator_(std::move(decimalSeparator))
{
    setObjectName(QStringLiteral("TrafficPicture"));
    setWindowTitle(QStringLiteral("Tevrin - Traffic"));
    setAccessibleName(QStringLiteral("Traffic picture"));
    setMinimumSize(MinimumWidth, MinimumHeight);
    resize(DefaultWidth, DefaultHeight);
    // Every pixel is painted each time.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

double TrafficPicture::expectedRate() const
{
    const std::int32_t interval = std::max<std::int32_t>(history_.intervalSeconds(), 1);
    return static_cast<double>(history_.expectedBytes()) / interval / 1024.0;
}

double TrafficPicture::barRate(const TrafficBars& bars, std::int64_t bytes)
{
    return static_cast<double>(bytes) / (std::max<std::int32_t>(bars.secondsPerBar, 1) * 1024.0);
}

QString TrafficPicture::rate(double kbPerSecond) const
{
    QString text = QString::number(kbPerSecond, 'f', 1);
    text.replace(QLatin1Char('.'), decimalSeparator_);
    return text;
}

TrafficBars TrafficPicture::barsFor(const QRectF& plot) const
{
    return history_.bars(std::max(1, static_cast<int>(std::floor(plot.width()))));
}

QStringList TrafficPicture::textLines(const TrafficBars& bars) const
{
    const std::string separator = toUtf8String(decimalSeparator_);
    const std::optional<std::int64_t> session = history_.sessionSeconds();
    QStringList lines{
        session ? QStringLiteral("Session ") + clock(*session) : QStringLiteral("No session"),
        toQString(spentLine(history_.spentThisSession(), separator, "this session")),
        toQString(spentLine(history_.spentToday(), separator, "today")),
    };
    if (bars.secondsPerBar > 1)
        lines.append(QStringLiteral("%1 s per bar").arg(bars.secondsPerBar));
    return lines;
}

TrafficPicture::Layout TrafficPicture::layout(const RateAxis& axis) const
{
    const QFontMetricsF metrics(font());
    Layout l;
    l.lineSpacing = metrics.lineSpacing();
    for (const std::string& label : axis.labels)
        l.labelWidth = std::max(l.labelWidth, metrics.horizontalAdvance(toQString(label)));
    // Three lines of text over the plot (the scale's goes beside the first),
    // and a line's room above it for the unit and the top label.
    const qreal top = Margin + 4 * l.lineSpacing;
    const qreal left = Margin + l.labelWidth + TickLength + 2;
    l.plot = QRectF(left, top, std::max<qreal>(width() - left - Margin, 1),
                    std::max<qreal>(height() - top - Margin - l.lineSpacing / 2, 1));
    return l;
}

TrafficPicture::Frame TrafficPicture::frame() const
{
    // The plot's width sets the bars, and the bars the axis, whose labels
    // set the plot's left edge: the bars are asked for at the width the
    // expected rate's axis leaves, and again only when the final plot is too
    // narrow for them.
    Frame f;
    f.on = history_.keepAliveOn();
    f.expected = expectedRate();
    const std::string separator = toUtf8String(decimalSeparator_);
    f.bars = barsFor(layout(rateAxis(f.expected, separator)).plot);
    double largest = f.expected;
    if (f.on)
        for (const std::int64_t bytes : f.bars.bytes)
            largest = std::max(largest, barRate(f.bars, bytes));
    f.axis = rateAxis(largest, separator);
    f.layout = layout(f.axis);
    if (static_cast<qreal>(f.bars.bytes.size()) > std::floor(f.layout.plot.width()))
        f.bars = barsFor(f.layout.plot);
    return f;
}

void TrafficPicture::paint(QPainter& p, const Frame& f) const
{
    const QPalette& pal = palette();
    const QColor base = pal.color(QPalette::Base);
    p.fillRect(rect(), pal.color(QPalette::Window));
    const bool on = f.on;
    const double expected = f.expected;
    const TrafficBars& bars = f.bars;
    const RateAxis& axis = f.axis;
    const Layout& l = f.layout;
    const QRectF plot = l.plot;

    // The text lines; the scale's beside the session clock.
    p.setPen(pal.color(QPalette::WindowText));
    const QStringList lines = textLines(bars);
    for (int i = 0; i < 3; ++i)
        p.drawText(QRectF(Margin, Margin + i * l.lineSpacing, width() - 2 * Margin, l.lineSpacing),
                   Qt::AlignLeft | Qt::AlignVCenter, lines.at(i));
    if (lines.size() > 3)
        p.drawText(QRectF(Margin, Margin, width() - 2 * Margin, l.lineSpacing),
                   Qt::AlignRight | Qt::AlignVCenter, lines.at(3));

    p.fillRect(plot, base);
    const auto yOf = [&](double kbPerSecond) {
        return plot.bottom() - kbPerSecond / axis.top * plot.height();
    };

    // Ticks, their labels and faint lines across the plot at each.
    const QColor grid = pal.color(QPalette::Mid);
    for (std::size_t i = 0; i < axis.labels.size(); ++i) {
        const qreal y = yOf(static_cast<double>(i) * axis.step);
        QColor faint = grid;
        faint.setAlphaF(0.35f);
        p.setPen(QPen(faint, 1));
        if (i > 0)
            p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setPen(QPen(pal.color(QPalette::WindowText), 1));
        p.drawLine(QPointF(plot.left() - TickLength, y), QPointF(plot.left(), y));
        p.drawText(QRectF(Margin, y - l.lineSpacing / 2, l.labelWidth, l.lineSpacing),
                   Qt::AlignRight | Qt::AlignVCenter, toQString(axis.labels[i]));
    }
    p.drawText(QRectF(plot.left() + 3, plot.top() - l.lineSpacing, plot.width(), l.lineSpacing),
               Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("Kb/s"));

    if (!on) {
        p.setPen(pal.color(QPalette::Text));
        p.drawText(plot.adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap, OffText);
    } else {
        // The window's seconds across the plot, the newest at the right edge.
        const std::int64_t end = history_.secondsPushed();
        const std::int32_t interval = std::max<std::int32_t>(history_.intervalSeconds(), 1);
        const std::int64_t start = end - interval;
        const qreal perSecond = plot.width() / interval;
        const auto xOf = [&](std::int64_t second) {
            return plot.left() + static_cast<qreal>(second - start) * perSecond;
        };
        const auto barSpan = [&](std::size_t i) {
            const std::int64_t first =
                bars.firstSecond + static_cast<std::int64_t>(i) * bars.secondsPerBar;
            return std::pair(xOf(std::max(first, start)),
                             xOf(std::min(first + bars.secondsPerBar, end)));
        };

        p.setClipRect(plot);
        const QColor barColour = pal.color(QPalette::Highlight);
        for (std::size_t i = 0; i < bars.bytes.size(); ++i) {
            if (bars.bytes[i] <= 0)
                continue;
            auto [x0, x1] = barSpan(i);
            // Wide bars stand apart; narrow ones touch, so none is lost.
            if (x1 - x0 >= 4)
                x1 -= 1;
            const qreal y = yOf(barRate(bars, bars.bytes[i]));
            p.fillRect(QRectF(QPointF(x0, y), QPointF(std::max(x1, x0 + 1), plot.bottom())),
                       barColour);
        }

        p.setPen(QPen(standingOut(5, base), 1));
        const qreal ye = yOf(expected);
        p.drawLine(QPointF(plot.left(), ye), QPointF(plot.right(), ye));

        // A fetch's mark: a thin line down the bar holding its second, and a
        // small triangle at the top.
        const QColor markColour = pal.color(QPalette::Text);
        p.setRenderHint(QPainter::Antialiasing);
        for (const std::int64_t second : history_.fetchMarks()) {
            if (second < start || second >= end || bars.secondsPerBar < 1)
                continue;
            const auto bar =
                static_cast<std::size_t>((second - bars.firstSecond) / bars.secondsPerBar);
            const auto [x0, x1] = barSpan(bar);
            const qreal x = std::round((x0 + x1) / 2) + 0.5;
            QColor thin = markColour;
            thin.setAlphaF(0.5f);
            p.setPen(QPen(thin, 1));
            p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
            QPainterPath triangle;
            triangle.moveTo(x - MarkWidth / 2, plot.top());
            triangle.lineTo(x + MarkWidth / 2, plot.top());
            triangle.lineTo(x, plot.top() + MarkWidth);
            triangle.closeSubpath();
            p.fillPath(triangle, markColour);
        }
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setClipping(false);
    }

    p.setPen(QPen(grid, 1));
    p.drawRect(plot.adjusted(-0.5, -0.5, 0.5, 0.5));
}

QString TrafficPicture::describe(const Frame& f) const
{
    const TrafficBars& bars = f.bars;
    const QString lines = textLines(bars).join(QStringLiteral(". ")) + QLatin1Char('.');
    if (!f.on)
        return OffText + QLatin1Char(' ') + lines;
    const std::size_t count = std::min<std::size_t>(bars.bytes.size(), DescribedBars);
    QStringList bytes;
    QStringList rates;
    for (std::size_t i = bars.bytes.size() - count; i < bars.bytes.size(); ++i) {
        bytes.append(QString::number(bars.bytes[i]));
        rates.append(rate(barRate(bars, bars.bytes[i])));
    }
    const std::int64_t end = history_.secondsPushed();
    QStringList marks;
    for (const std::int64_t second : history_.fetchMarks())
        if (second >= end - history_.intervalSeconds() && second < end)
            marks.append(QStringLiteral("%1 s ago").arg(end - 1 - second));
    QStringList text{
        QStringLiteral("%1 s per bar over the last %2 s.")
            .arg(bars.secondsPerBar)
            .arg(history_.intervalSeconds()),
        QStringLiteral("Newest %1 bars, oldest first, in bytes: %2.")
            .arg(count)
            .arg(bytes.join(QLatin1Char(' '))),
        QStringLiteral("In Kb/s: %1.").arg(rates.join(QLatin1Char(' '))),
        QStringLiteral("Expected %1 Kb/s.").arg(rate(f.expected)),
        QStringLiteral("Scale 0 to %1 Kb/s.").arg(toQString(f.axis.labels.back())),
        marks.isEmpty()
            ? QStringLiteral("No keep-alive fetch.")
            : QStringLiteral("Keep-alive fetches: %1.").arg(marks.join(QStringLiteral(", "))),
    };
    text.append(lines);
    return text.join(QLatin1Char(' '));
}

void TrafficPicture::paintEvent(QPaintEvent*)
{
    const Frame f = frame();
    QPainter painter(this);
    paint(painter, f);
    // What a screen reader reads follows what was drawn.
    const QString description = describe(f);
    if (description != accessibleDescription())
        setAccessibleDescription(description);
}

void TrafficPicture::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    emit placeChanged();
}

void TrafficPicture::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    emit placeChanged();
}

void TrafficPicture::closeEvent(QCloseEvent* event)
{
    emit placeChanged();
    event->accept();
}

} // namespace tevrin
