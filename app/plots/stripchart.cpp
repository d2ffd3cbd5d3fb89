/*
 * Draws the newest part of the deviation history as a curve that ends at the right edge.
 * setHistory and setSeconds store their values and ask for a repaint, and paintEvent passes the
 * widget's rectangle to paint. paint picks the values that fall in the chosen seconds, scales the
 * height to them alone, and draws grid, curve, ticks and frame in that order.
 */
#include "stripchart.h"

#include "plotframe.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {
constexpr double kLeastScale = 0.01; // percent: a steady tone is not blown up into noise
} // namespace

StripChart::StripChart(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(260, 140);
}

void StripChart::setHistory(std::vector<float> percent, double rateHz)
{
    m_history = std::move(percent);
    m_rateHz = rateHz;
    update();
}

void StripChart::setSeconds(int seconds)
{
    // The clamp also keeps m_seconds above zero, which xOf divides by.
    m_seconds = std::clamp(seconds, kMinSeconds, kMaxSeconds);
    update();
}

void StripChart::paint(QPainter &painter, const QRectF &widget) const
{
    const QRectF area = plots::dataArea(painter, widget);
    // 20 s at 100 values a second shows the last 2000. A shorter history is shown whole and starts
    // part way across; with no rate nothing is shown, so the division by m_rateHz below is not
    // reached.
    const std::size_t shown =
        m_rateHz > 0 ? std::min(m_history.size(), std::size_t(m_seconds * m_rateHz)) : 0;
    const auto first = m_history.end() - std::ptrdiff_t(shown);
    float largest = 0;
    for (auto it = first; it != m_history.end(); ++it)
        largest = std::max(largest, std::abs(*it));
    const double scale = plots::roundUp(largest, kLeastScale);
    // Zero lies at mid-height and the scale covers half the height, so equal deviations either way
    // reach equally far.
    const auto yOf = [&](double percent) {
        return area.center().y() - percent / scale * area.height() / 2;
    };
    const auto xOf = [&](double secondsAgo) {
        return area.right() - secondsAgo / m_seconds * area.width();
    };

    painter.save();
    painter.setPen(plots::kGridColor);
    for (double s : plots::linearTicks(0, m_seconds, 6))
        painter.drawLine(QPointF(xOf(s), area.top()), QPointF(xOf(s), area.bottom()));
    painter.drawLine(QPointF(area.left(), yOf(0)), QPointF(area.right(), yOf(0)));
    painter.setPen(QPen(plots::kCurveColor, 1.5));
    QPainterPath curve;
    for (std::size_t i = 0; i < shown; ++i) {
        // The last value is 0 s ago; the first of 2000 at 100 a second is 19.99 s ago.
        const double ago = double(shown - 1 - i) / m_rateHz;
        const QPointF p(xOf(ago), yOf(*(first + std::ptrdiff_t(i))));
        if (i == 0)
            curve.moveTo(p);
        else
            curve.lineTo(p);
    }
    painter.setClipRect(area);
    painter.drawPath(curve);
    painter.restore();

    for (double s : plots::linearTicks(0, m_seconds, 6))
        plots::drawXTick(painter, area, xOf(s), plots::tickText(-s));
    for (double v : plots::linearTicks(-scale, scale, 4))
        plots::drawYTick(painter, area, yOf(v), plots::tickText(v));
    plots::drawFrame(painter, area, tr("time, s (0 is now)"), tr("deviation, %"),
                     tr("Deviation over the last %1 s, unweighted").arg(m_seconds));
}

void StripChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter, rect());
}
