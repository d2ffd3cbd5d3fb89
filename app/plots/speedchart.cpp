#include "speedchart.h"

#include "plotframe.h"
#include "stripchart.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

SpeedChart::SpeedChart(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(260, 140);
}

void SpeedChart::setHistory(std::vector<float> percent, double rateHz)
{
    m_history = std::move(percent);
    m_rateHz = rateHz;
    update();
}

void SpeedChart::setSeconds(int seconds)
{
    m_seconds = std::clamp(seconds, StripChart::kMinSeconds, StripChart::kMaxSeconds);
    update();
}

void SpeedChart::setTolerance(double percent)
{
    m_tolerance = percent;
    update();
}

std::pair<std::size_t, std::size_t> SpeedChart::shownRange() const
{
    const std::size_t shown =
        m_rateHz > 0 ? std::min(m_history.size(), std::size_t(m_seconds * m_rateHz)) : 0;
    return {m_history.size() - shown, m_history.size()};
}

std::pair<double, double> SpeedChart::range() const
{
    double low = INFINITY, high = -INFINITY;
    const auto [from, to] = shownRange();
    for (std::size_t i = from; i < to; ++i)
        if (std::isfinite(m_history[i])) {
            low = std::min(low, double(m_history[i]));
            high = std::max(high, double(m_history[i]));
        }
    if (!(high >= low))
        low = high = 0;
    // Round steps at about a quarter of the span, with room above and below the speeds.
    const double step = plots::roundUp(std::max(high - low, kLeastSpan) / 4, 1e-6);
    low = std::floor(low / step - 0.25) * step; // a speed never lies on the frame
    high = std::ceil(high / step + 0.25) * step;
    if (high - low < 4 * step) {
        const double grow = std::ceil((4 * step - (high - low)) / step / 2) * step;
        low -= grow;
        high += grow;
    }
    return {low, high};
}

void SpeedChart::paint(QPainter &painter, const QRectF &widget) const
{
    const QRectF area = plots::dataArea(painter, widget);
    const auto [low, high] = range();
    const auto yOf = [&](double percent) {
        return area.bottom() - (percent - low) / (high - low) * area.height();
    };
    const auto xOf = [&](double secondsAgo) {
        return area.right() - secondsAgo / m_seconds * area.width();
    };

    painter.save();
    painter.setPen(plots::kGridColor);
    for (double s : plots::linearTicks(0, m_seconds, 6))
        painter.drawLine(QPointF(xOf(s), area.top()), QPointF(xOf(s), area.bottom()));
    painter.setPen(QPen(plots::kMarkColor, 1, Qt::DashLine));
    for (double edge : {-m_tolerance, m_tolerance})
        if (edge > low && edge < high)
            painter.drawLine(QPointF(area.left(), yOf(edge)), QPointF(area.right(), yOf(edge)));
    if (low < 0 && high > 0) {
        painter.setPen(plots::kGridColor.darker(130));
        painter.drawLine(QPointF(area.left(), yOf(0)), QPointF(area.right(), yOf(0)));
    }
    painter.setPen(QPen(plots::kCurveColor, 1.5));
    QPainterPath curve;
    bool drawing = false;
    const auto [from, to] = shownRange();
    for (std::size_t i = from; i < to; ++i) {
        if (!std::isfinite(m_history[i])) { // no tone there: a gap in the line
            drawing = false;
            continue;
        }
        const QPointF p(xOf(double(to - 1 - i) / m_rateHz), yOf(m_history[i]));
        if (drawing)
            curve.lineTo(p);
        else
            curve.moveTo(p);
        drawing = true;
    }
    painter.setClipRect(area);
    painter.drawPath(curve);
    painter.restore();

    for (double s : plots::linearTicks(0, m_seconds, 6))
        plots::drawXTick(painter, area, xOf(s), plots::tickText(-s));
    for (double v : plots::linearTicks(low, high, 4))
        plots::drawYTick(painter, area, yOf(v), plots::tickText(v));
    plots::drawFrame(
        painter, area, tr("time, s (0 is now)"), tr("speed error, %"),
        tr("Speed over each turn; dashed: the tolerance, ±%1 %").arg(plots::tickText(m_tolerance)));
}

void SpeedChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter, rect());
}
