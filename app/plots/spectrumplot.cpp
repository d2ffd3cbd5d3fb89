#include "spectrumplot.h"

#include "plotframe.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {
constexpr double kLeastScale = 0.001; // percent
constexpr double kLineDot = 3;        // radius of a listed line's dot, pixels

// Raises the hump of bins around a line to the line's height: the bins nearest the line's
// frequency hold its lobe, which the window's shape makes read low between two bins.
void raiseToLine(std::vector<meter::SpectrumPoint> &points, const meter::Peak &line)
{
    if (points.size() < 3 || !(line.percent > 0))
        return;
    const auto after =
        std::lower_bound(points.begin(), points.end(), line.hz,
                         [](const meter::SpectrumPoint &p, double hz) { return p.hz < hz; });
    std::size_t top = std::size_t(
        std::clamp<std::ptrdiff_t>(after - points.begin(), 1, std::ptrdiff_t(points.size()) - 2));
    // The bins either side of the line's frequency: the higher holds the lobe's top.
    if (points[top - 1].percent > points[top].percent)
        --top;
    while (top + 1 < points.size() && points[top + 1].percent > points[top].percent)
        ++top;
    while (top > 0 && points[top - 1].percent > points[top].percent)
        --top;
    const double gain = line.percent / points[top].percent;
    if (!(gain > 1) || gain > 2) // never lowered, and a curve far from the line is not its lobe
        return;
    std::size_t first = top, last = top;
    while (first > 0 && points[first - 1].percent < points[first].percent)
        --first;
    while (last + 1 < points.size() && points[last + 1].percent < points[last].percent)
        ++last;
    // The hump's feet stay where the floor or the next hump begins.
    for (std::size_t i = first; i <= last; ++i)
        if ((i > first && i < last) || i == top)
            points[i].percent = std::min(points[i].percent * gain, line.percent);
    // The line's own point, at its frequency, between the two bins it fell between.
    const auto at = std::lower_bound(
        points.begin() + std::ptrdiff_t(first), points.begin() + std::ptrdiff_t(last) + 1, line.hz,
        [](const meter::SpectrumPoint &p, double hz) { return p.hz < hz; });
    if (at != points.end() && std::abs(at->hz - line.hz) < 1e-9)
        at->percent = line.percent;
    else
        points.insert(at, {line.hz, line.percent});
}
} // namespace

SpectrumPlot::SpectrumPlot(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(260, 140);
}

void SpectrumPlot::setSpectrum(std::vector<meter::SpectrumPoint> points,
                               std::vector<meter::Peak> lines, double rpm)
{
    m_points = std::move(points);
    m_lines = std::move(lines);
    for (const meter::Peak &line : m_lines)
        raiseToLine(m_points, line);
    m_rpm = rpm;
    update();
}

std::vector<double> SpectrumPlot::markedHz() const
{
    std::vector<double> marks;
    const double turn = m_rpm / 60;
    // At 100/3 rpm a turn is 0.556 Hz, so the marks run from 0.556 to 5.56 Hz. A speed of zero or
    // less gives none.
    for (int k = 1; k <= kMarkedMultiples && turn > 0 && k * turn <= kToHz; ++k)
        if (k * turn >= kFromHz)
            marks.push_back(k * turn);
    return marks;
}

void SpectrumPlot::paint(QPainter &painter, const QRectF &widget) const
{
    const QRectF area = plots::dataArea(painter, widget);
    float largest = 0;
    for (const meter::SpectrumPoint &p : m_points)
        if (p.hz >= kFromHz && p.hz <= kToHz)
            largest = std::max(largest, float(p.percent));
    const double scale = plots::roundUp(largest, kLeastScale);
    const double decades = std::log10(kToHz / kFromHz);
    const auto xOf = [&](double hz) {
        return area.left() + std::log10(hz / kFromHz) / decades * area.width();
    };
    const auto yOf = [&](double percent) {
        return area.bottom() - percent / scale * area.height();
    };

    painter.save();
    painter.setPen(plots::kGridColor);
    for (double hz : plots::logTicks(kFromHz, kToHz))
        painter.drawLine(QPointF(xOf(hz), area.top()), QPointF(xOf(hz), area.bottom()));

    // Once a turn and its multiples, labelled where there is room for the label.
    const QFontMetricsF fm(painter.font());
    double lastLabel = -1e9;
    int k = 0;
    for (double hz : markedHz()) {
        k = int(std::lround(hz / (m_rpm / 60)));
        const double x = xOf(hz);
        painter.setPen(QPen(plots::kMarkColor, 1, Qt::DashLine));
        painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        const QString label = QStringLiteral("%1×").arg(k);
        if (x - lastLabel > fm.horizontalAdvance(label) * 1.3) {
            painter.setPen(plots::kMarkColor);
            painter.drawText(QPointF(x + 2, area.top() + fm.ascent() + 1), label);
            lastLabel = x;
        }
    }

    painter.setPen(QPen(plots::kCurveColor, 1.5));
    QPainterPath curve;
    bool started = false;
    for (const meter::SpectrumPoint &p : m_points) {
        if (p.hz < kFromHz || p.hz > kToHz)
            continue;
        const QPointF at(xOf(p.hz), yOf(p.percent));
        if (started) {
            curve.lineTo(at);
        } else {
            curve.moveTo(at);
            started = true;
        }
    }
    painter.setClipRect(area);
    painter.drawPath(curve);
    painter.setPen(Qt::NoPen);
    painter.setBrush(plots::kMarkColor);
    for (const meter::Peak &line : m_lines)
        if (line.hz >= kFromHz && line.hz <= kToHz)
            painter.drawEllipse(QPointF(xOf(line.hz), yOf(line.percent)), kLineDot, kLineDot);
    painter.restore();

    for (double hz : plots::logTicks(kFromHz, kToHz)) {
        const double mantissa = hz / std::pow(10.0, std::floor(std::log10(hz) + 1e-9));
        plots::drawXTick(painter, area, xOf(hz),
                         std::abs(mantissa - 1) < 1e-6 || std::abs(mantissa - 2) < 1e-6 ||
                                 hz == kToHz
                             ? plots::tickText(hz)
                             : QString());
    }
    for (double v : plots::linearTicks(0, scale, 4))
        plots::drawYTick(painter, area, yOf(v), plots::tickText(v));
    plots::drawFrame(
        painter, area, tr("frequency, Hz (logarithmic)"), tr("peak deviation, %"),
        tr("Deviation spectrum; dashed: once a turn (%1 Hz), 2×, 3×…").arg(m_rpm / 60, 0, 'f', 3));
}

void SpectrumPlot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter, rect());
}
