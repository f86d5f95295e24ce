#include "shell/qt/traffic_picture.h"

#include "qt/qt_utf8.h"

#include <QCloseEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace tevrin {

namespace {

constexpr qreal Margin = 8;
constexpr qreal TickLength = 4;
constexpr qreal MarkWidth = 7;
// The newest bars the description reads out: enough for a short window whole.
constexpr int DescribedBars = 30;
constexpr qsizetype DescribedMarks = 5;

const QString OffText = QString::fromUtf8(TrafficOffText);

// A colour of the given hue that stands out on the background: darker on a
// light one, lighter on a dark one.
QColor standingOut(int hue, const QColor& background)
{
    return QColor::fromHsl(hue, 200, background.lightness() > 128 ? 95 : 175);
}

// The plot's bars and the marks' lines in the plot's device pixels, on its base.
class PlotImage {
public:
    PlotImage(const QRectF& plot, qreal scale, const QColor& base)
        : origin_(plot.topLeft()), scale_(scale),
          image_(QSize(static_cast<int>(std::ceil(plot.width() * scale)),
                       static_cast<int>(std::ceil(plot.height() * scale))),
                 QImage::Format_ARGB32_Premultiplied)
    {
        image_.fill(base);
        image_.setDevicePixelRatio(scale);
    }

    // From x0 to x1 (at least a pixel wide), from y down to the floor.
    void column(qreal x0, qreal x1, qreal y, QRgb colour)
    {
        const auto [left, right, top] = span(x0, x1, y);
        for (int row = top; row < image_.height(); ++row) {
            auto* line = reinterpret_cast<QRgb*>(image_.scanLine(row));
            std::fill(line + left, line + right, colour);
        }
    }

    // As column, with a premultiplied colour laid over what is there.
    void blendColumn(qreal x0, qreal x1, qreal y, QRgb colour)
    {
        const auto [left, right, top] = span(x0, x1, y);
        const int keep = 255 - qAlpha(colour);
        const auto over = [&](QRgb under) {
            const auto mix = [&](int src, int dst) { return src + (dst * keep + 127) / 255; };
            return qRgba(mix(qRed(colour), qRed(under)), mix(qGreen(colour), qGreen(under)),
                         mix(qBlue(colour), qBlue(under)), mix(qAlpha(colour), qAlpha(under)));
        };
        for (int row = top; row < image_.height(); ++row) {
            auto* line = reinterpret_cast<QRgb*>(image_.scanLine(row));
            for (int x = left; x < right; ++x)
                line[x] = over(line[x]);
        }
    }

    const QImage& image() const { return image_; }

private:
    struct Span {
        int left;
        int right;
        int top;
    };
    Span span(qreal x0, qreal x1, qreal y) const
    {
        const auto device = [&](qreal v, qreal origin, int size) {
            return std::clamp(static_cast<int>(std::lround((v - origin) * scale_)), 0, size);
        };
        const int left = device(x0, origin_.x(), image_.width() - 1);
        const int right = std::max(left + 1, device(x1, origin_.x(), image_.width()));
        return {left, right, device(y, origin_.y(), image_.height())};
    }

    QPointF origin_;
    qreal scale_;
    QImage image_;
};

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
    QStringList lines;
    for (const std::string& line :
         trafficTextLines(history_, toUtf8String(decimalSeparator_), bars.secondsPerBar))
        lines.append(toQString(line));
    return lines;
}

TrafficPicture::Layout TrafficPicture::layout(const RateAxis& axis,
                                              const QPaintDevice* device) const
{
    const QFontMetricsF metrics(font(), device);
    Layout l;
    l.lineSpacing = metrics.lineSpacing();
    for (const std::string& label : axis.labels)
        l.labelWidth = std::max(l.labelWidth, metrics.horizontalAdvance(toQString(label)));
    // Three lines of text over the plot (the scale's goes beside the first),
    // and a line's room above it for the unit and the top label.
    const qreal top = Margin + 4 * l.lineSpacing;
    const qreal left = Margin + l.labelWidth + TickLength + 2;
    // On whole pixels, where its image goes pixel for pixel.
    const qreal x = std::ceil(left);
    const qreal y = std::ceil(top);
    l.plot = QRectF(x, y, std::max<qreal>(std::floor(width() - x - Margin), 1),
                    std::max<qreal>(std::floor(height() - y - Margin - l.lineSpacing / 2), 1));
    return l;
}

TrafficPicture::Frame TrafficPicture::frame(const QPaintDevice* device) const
{
    // The plot's width sets the bars, and the bars the axis, whose labels
    // set the plot's left edge: the bars are asked for at the width the
    // expected rate's axis leaves, and again only when the final plot is too
    // narrow for them.
    Frame f;
    f.on = history_.keepAliveOn();
    f.expected = expectedKbPerSecond(history_);
    const std::string separator = toUtf8String(decimalSeparator_);
    f.bars = barsFor(layout(rateAxis(f.expected, separator), device).plot);
    double largest = f.expected;
    if (f.on)
        for (const std::int64_t bytes : f.bars.bytes)
            largest = std::max(largest, barKbPerSecond(bytes, f.bars.secondsPerBar));
    f.axis = rateAxis(largest, separator);
    f.layout = layout(f.axis, device);
    if (static_cast<qreal>(f.bars.bytes.size()) > std::floor(f.layout.plot.width()))
        f.bars = barsFor(f.layout.plot);
    return f;
}

void TrafficPicture::paint(QPainter& painter) const
{
    painter.setFont(font());
    paint(painter, frame(painter.device()));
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

    if (!on)
        p.fillRect(plot, base);
    const auto yOf = [&](double kbPerSecond) {
        return plot.bottom() - kbPerSecond / axis.top * plot.height();
    };

    // Ticks and their labels.
    const QColor grid = pal.color(QPalette::Mid);
    for (std::size_t i = 0; i < axis.labels.size(); ++i) {
        const qreal y = yOf(static_cast<double>(i) * axis.step);
        p.setPen(QPen(pal.color(QPalette::WindowText), 1));
        p.drawLine(QPointF(plot.left() - TickLength, y), QPointF(plot.left(), y));
        p.drawText(QRectF(Margin, y - l.lineSpacing / 2, l.labelWidth, l.lineSpacing),
                   Qt::AlignRight | Qt::AlignVCenter, toQString(axis.labels[i]));
    }
    p.drawText(QRectF(plot.left() + 3, plot.top() - l.lineSpacing, plot.width(), l.lineSpacing),
               Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("Kb/s"));

    // Faint lines across the plot at the ticks, over the bars.
    const auto drawGrid = [&] {
        QColor faint = grid;
        faint.setAlphaF(0.35f);
        p.setPen(QPen(faint, 1));
        for (std::size_t i = 1; i < axis.labels.size(); ++i) {
            const qreal y = yOf(static_cast<double>(i) * axis.step);
            p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        }
    };

    if (!on) {
        drawGrid();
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

        // The bars and the marks' lines are written straight into an image of
        // the plot: Qt fills each tall rectangle on its pool of threads, and a
        // fill for each of a few hundred bars costs many times the drawing.
        PlotImage image(plot, p.device()->devicePixelRatioF(), base);
        const QRgb barColour = pal.color(QPalette::Highlight).rgba();
        for (std::size_t i = 0; i < bars.bytes.size(); ++i) {
            if (bars.bytes[i] <= 0)
                continue;
            auto [x0, x1] = barSpan(i);
            // Wide bars stand apart; narrow ones touch, so none is lost.
            if (x1 - x0 >= 4)
                x1 -= 1;
            image.column(x0, x1, yOf(barKbPerSecond(bars.bytes[i], bars.secondsPerBar)), barColour);
        }
        // A fetch's mark: a thin line down the bar holding its second, and a
        // small triangle at the top; one a bar, as a long window can hold a
        // fetch in every bar many times over.
        const QColor markColour = pal.color(QPalette::Text);
        QColor thin = markColour;
        thin.setAlphaF(0.5f);
        std::vector<std::array<QPointF, 3>> triangles;
        std::optional<std::size_t> marked;
        for (const std::int64_t second : history_.fetchMarks()) {
            if (second < start || second >= end || bars.secondsPerBar < 1)
                continue;
            const auto bar =
                static_cast<std::size_t>((second - bars.firstSecond) / bars.secondsPerBar);
            if (bar == marked)
                continue;
            marked = bar;
            const auto [x0, x1] = barSpan(bar);
            const qreal x = std::round((x0 + x1) / 2);
            image.blendColumn(x, x + 1, plot.top(), qPremultiply(thin.rgba()));
            triangles.push_back({QPointF(x + 0.5 - MarkWidth / 2, plot.top()),
                                 QPointF(x + 0.5 + MarkWidth / 2, plot.top()),
                                 QPointF(x + 0.5, plot.top() + MarkWidth)});
        }
        p.drawImage(plot.topLeft(), image.image());
        drawGrid();
        p.setPen(QPen(standingOut(5, base), 1));
        const qreal ye = yOf(expected);
        p.drawLine(QPointF(plot.left(), ye), QPointF(plot.right(), ye));
        p.setPen(Qt::NoPen);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(markColour);
        for (const auto& triangle : triangles)
            p.drawConvexPolygon(triangle.data(), 3);
        p.setBrush(Qt::NoBrush);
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
        rates.append(rate(barKbPerSecond(bars.bytes[i], bars.secondsPerBar)));
    }
    // The count of the marks, and how long ago the newest few were.
    const std::int64_t end = history_.secondsPushed();
    const std::vector<std::int64_t> all = history_.fetchMarks();
    qsizetype inWindow = 0;
    QStringList marks;
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (*it < end - history_.intervalSeconds() || *it >= end)
            continue;
        ++inWindow;
        if (marks.size() < DescribedMarks)
            marks.append(QString::number(end - 1 - *it));
    }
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
        marks.isEmpty() ? QStringLiteral("No keep-alive fetch.")
                        : QStringLiteral("Keep-alive fetches: %1, the newest %2 s ago.")
                              .arg(inWindow)
                              .arg(marks.join(QStringLiteral(", "))),
    };
    text.append(lines);
    return text.join(QLatin1Char(' '));
}

void TrafficPicture::paintEvent(QPaintEvent*)
{
    const Frame f = frame(this);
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
