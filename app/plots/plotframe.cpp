#include "plotframe.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace plots {

double roundUp(double value, double least)
{
    // Written as a negation so that NaN also gives `least`. With `least` above 0, the logarithm
    // below gets a positive number.
    if (!(value > least))
        return least;
    // For 0.03 the decade is 0.01; the steps 0.01 and 0.02 are too small, so 0.05 is returned.
    const double decade = std::pow(10.0, std::floor(std::log10(value)));
    for (double step : {1.0, 2.0, 5.0, 10.0})
        if (step * decade >= value * (1 - 1e-6)) // a float 0.05 is a hair above it
            return step * decade;
    return 10 * decade;
}

std::vector<double> linearTicks(double from, double to, int count)
{
    std::vector<double> ticks;
    if (!(to > from) || count < 1)
        return ticks;
    // Rounding the step up gives fewer ticks rather than more: 0 to 10 with a count of 4 asks for
    // 2.5, gets 5, and yields 0, 5 and 10.
    const double step = roundUp((to - from) / count, 1e-12);
    // The small slack at both ends keeps a tick that rounding errors would push just outside the
    // range.
    for (double t = std::ceil(from / step - 1e-9) * step; t <= to + step * 1e-9; t += step)
        ticks.push_back(std::abs(t) < step * 1e-9 ? 0.0 : t);
    return ticks;
}

std::vector<double> logTicks(double from, double to)
{
    std::vector<double> ticks;
    // Starts at the decade at or below `from`: 20 to 1000 begins at 10, skips it, and gives 20,
    // 50, 100, 200, 500 and 1000. From 0 the decade would stay 0 and the loop would not end.
    for (double decade = std::pow(10.0, std::floor(std::log10(from))); decade <= to; decade *= 10)
        for (double step : {1.0, 2.0, 5.0})
            if (step * decade >= from * (1 - 1e-9) && step * decade <= to * (1 + 1e-9))
                ticks.push_back(step * decade);
    return ticks;
}

QString tickText(double value)
{
    return QString::number(value, 'g', 4);
}

QRectF dataArea(const QPainter &painter, const QRectF &widget)
{
    const QFontMetricsF fm(painter.font());
    // Room for a wide tick label plus two font heights, which hold the turned y label.
    const double left = fm.horizontalAdvance(QStringLiteral("−0.000")) + 2 * fm.height();
    const double top = fm.height() * 1.5;
    const double bottom = fm.height() * 2.6;
    const double right = fm.horizontalAdvance(QStringLiteral("000")) / 2 + fm.height() / 2;
    return widget.adjusted(left, top, -right, -bottom);
}

namespace {
// Draws a label in `box`, in a smaller font where it would not fit across it, so that it is
// never cut at the box's ends.
void drawWhole(QPainter &painter, const QRectF &box, int flags, const QString &text)
{
    const double width = QFontMetricsF(painter.font()).horizontalAdvance(text);
    if (width <= box.width()) {
        painter.drawText(box, flags, text);
        return;
    }
    painter.save();
    QFont smaller = painter.font();
    const double share = box.width() / width * 0.98;
    if (smaller.pixelSize() > 0)
        smaller.setPixelSize(std::max(1, int(smaller.pixelSize() * share)));
    else
        smaller.setPointSizeF(smaller.pointSizeF() * share);
    painter.setFont(smaller);
    painter.drawText(box, flags | Qt::TextDontClip, text);
    painter.restore();
}
} // namespace

void drawFrame(QPainter &painter, const QRectF &area, const QString &xLabel, const QString &yLabel,
               const QString &caption)
{
    const QFontMetricsF fm(painter.font());
    painter.save();
    painter.setPen(QPen(painter.pen().color(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area);
    drawWhole(
        painter,
        QRectF(area.left(), area.bottom() + fm.height() * 1.3, area.width(), fm.height() * 1.2),
        Qt::AlignHCenter | Qt::AlignTop, xLabel);
    drawWhole(painter,
              QRectF(area.left(), area.top() - fm.height() * 1.4, area.width(), fm.height() * 1.3),
              Qt::AlignLeft | Qt::AlignTop, caption);
    painter.translate(area.left() - fm.horizontalAdvance(QStringLiteral("−0.000")) -
                          fm.height() * 1.6,
                      area.center().y());
    painter.rotate(-90);
    drawWhole(painter, QRectF(-area.height() / 2, 0, area.height(), fm.height() * 1.2),
              Qt::AlignHCenter | Qt::AlignTop, yLabel);
    painter.restore();
}

void drawXTick(QPainter &painter, const QRectF &area, double x, const QString &text)
{
    const QFontMetricsF fm(painter.font());
    painter.drawLine(QPointF(x, area.bottom()), QPointF(x, area.bottom() + fm.height() * 0.25));
    // An empty text leaves a mark without a label.
    if (!text.isEmpty())
        painter.drawText(QRectF(x - 50, area.bottom() + fm.height() * 0.25, 100, fm.height()),
                         Qt::AlignHCenter | Qt::AlignTop, text);
}

void drawYTick(QPainter &painter, const QRectF &area, double y, const QString &text)
{
    const QFontMetricsF fm(painter.font());
    painter.drawLine(QPointF(area.left() - fm.height() * 0.25, y), QPointF(area.left(), y));
    painter.drawText(
        QRectF(area.left() - 200 - fm.height() * 0.35, y - fm.height(), 200, 2 * fm.height()),
        Qt::AlignRight | Qt::AlignVCenter, text);
}

} // namespace plots
