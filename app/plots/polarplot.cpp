#include "polarplot.h"

#include "plotframe.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <numbers>

namespace {
// Keeps tiny deviations from being blown up to full swing, and keeps the divisor above 0 for an
// empty or all-zero profile.
constexpr double kLeastScale = 0.01; // percent
constexpr double kZeroRadius = 0.6;  // no deviation, as a share of the radius
// With the zero radius this places the curve between 0.25 and 0.95 of the radius, clear of the
// centre and of the outer circle.
constexpr double kSwing = 0.35;      // the scale's deviation, either way
} // namespace

PolarPlot::PolarPlot(QWidget *parent) : QWidget(parent)
{
    setMinimumSize(180, 180);
}

void PolarPlot::setProfile(std::vector<float> percent)
{
    m_profile = std::move(percent);
    update();
}

double PolarPlot::radiusOf(double percent, double scale)
{
    // At a scale of 0.1, a deviation of 0.05 gives 0.6 + 0.35 × 0.5 = 0.775, and -0.1 gives 0.25.
    return kZeroRadius + kSwing * percent / scale;
}

void PolarPlot::paint(QPainter &painter, const QRectF &widget) const
{
    const QFontMetricsF fm(painter.font());
    float largest = 0;
    for (float v : m_profile)
        largest = std::max(largest, std::abs(v));
    const double scale = plots::roundUp(largest, kLeastScale);
    // The caption wraps where the plot is narrow, never cut at its edges.
    const QString caption =
        tr("Deviation over one turn") + QLatin1Char('\n') +
        tr("dashed: 0 %; rings: ±%1 %; outward is fast").arg(plots::tickText(scale));
    constexpr int kCaptionFlags =
        Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap | Qt::TextDontClip;
    const QRectF captionBox = fm.boundingRect(
        QRectF(widget.left(), widget.top(), widget.width(), 1e6), kCaptionFlags, caption);
    // Room around the ring for its angles' labels, and above it for the caption.
    const double side = fm.horizontalAdvance(QStringLiteral("270°")) + fm.height() / 2;
    const QRectF room =
        widget.adjusted(side, captionBox.height() + fm.height() * 1.2, -side, -fm.height() * 1.4);
    const double radius = std::min(room.width(), room.height()) / 2;
    const QPointF centre = room.center();
    // 0° at the top, turning clockwise as a record does seen from above.
    const auto pointAt = [&](double turns, double share) {
        const double a = 2 * std::numbers::pi * turns;
        return centre + QPointF(std::sin(a), -std::cos(a)) * share * radius;
    };

    painter.save();
    painter.setPen(plots::kGridColor);
    for (double share : {radiusOf(-scale, scale), radiusOf(scale, scale), 1.0})
        painter.drawEllipse(centre, share * radius, share * radius);
    for (int q = 0; q < 4; ++q)
        painter.drawLine(centre, pointAt(q / 4.0, 1));
    painter.setPen(QPen(painter.pen().color().darker(160), 1, Qt::DashLine));
    painter.drawEllipse(centre, kZeroRadius * radius, kZeroRadius * radius);

    painter.setPen(QPen(plots::kCurveColor, 1.5));
    QPainterPath loop;
    const std::size_t n = m_profile.size();
    for (std::size_t i = 0; i < n; ++i) {
        const QPointF p = pointAt(double(i) / double(n), radiusOf(m_profile[i], scale));
        if (i == 0)
            loop.moveTo(p);
        else
            loop.lineTo(p);
    }
    if (n > 0)
        loop.closeSubpath();
    painter.drawPath(loop);
    painter.restore();

    const QString angles[] = {QStringLiteral("0°"), QStringLiteral("90°"), QStringLiteral("180°"),
                              QStringLiteral("270°")};
    for (int q = 0; q < 4; ++q) {
        const QPointF at = pointAt(q / 4.0, 1);
        const QRectF box(at.x() - 40, at.y() - fm.height() / 2, 80, fm.height());
        const QPointF shift = q == 0   ? QPointF(0, -fm.height() * 0.6)
                              : q == 2 ? QPointF(0, fm.height() * 0.6)
                              : q == 1 ? QPointF(fm.horizontalAdvance(angles[q]) * 0.5 + 4, 0)
                                       : QPointF(-fm.horizontalAdvance(angles[q]) * 0.5 - 4, 0);
        painter.drawText(box.translated(shift), Qt::AlignCenter, angles[q]);
    }
    painter.drawText(QRectF(widget.left(), widget.top(), widget.width(), captionBox.height() + 1),
                     kCaptionFlags, caption);
}

void PolarPlot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter, rect());
}
