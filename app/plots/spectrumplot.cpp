/*
 * Draws the spectrum on a logarithmic frequency axis. setSpectrum stores the points and the speed
 * and asks for a repaint; paintEvent then hands the widget's rectangle to paint, which changes no
 * member and so can serve another painter too. paint fits the height to the largest point in
 * range, lays down the grid, the dashed marks from markedHz and the curve, and ends with the ticks
 * and the frame.
 */
#include "spectrumplot.h"

#include "plotframe.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {
// The least scale handed to roundUp: yOf divides by the result, and an empty spectrum has a
// largest value of 0.
constexpr double kLeastScale = 0.001; // percent
} // namespace

SpectrumPlot::SpectrumPlot(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(260, 140);
}

void SpectrumPlot::setSpectrum(std::vector<meter::SpectrumPoint> points, double rpm)
{
    m_points = std::move(points);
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
        // The axis spans log10(2000) = 3.3 decades, so 10 Hz, two decades up, lies at 0.61 of the
        // width.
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
        // The multiple is worked out from the frequency, not counted: at 4.5 rpm the first turn,
        // 0.075 Hz, is off the plot and the first mark is 2×.
        k = int(std::lround(hz / (m_rpm / 60)));
        const double x = xOf(hz);
        painter.setPen(QPen(plots::kMarkColor, 1, Qt::DashLine));
        painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        const QString label = QStringLiteral("%1×").arg(k);
        // Multiples crowd together to the right on this axis, so later ones may keep their line
        // but lose the label.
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
    painter.restore();

    for (double hz : plots::logTicks(kFromHz, kToHz)) {
        // The 1e-9 keeps a logarithm that falls just short of a whole number in its own decade. 20
        // Hz gives 2 and is labelled; 50 Hz gives 5 and gets an empty text.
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
