#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <vector>

class QPainter;

// What the meter's plots share: their colours, the margins that hold the axis labels, and
// tick marks at round values.
namespace plots {

inline const QColor kCurveColor(0, 90, 200);
inline const QColor kMarkColor(200, 70, 0);
inline const QColor kGridColor(210, 210, 210);

// The smallest of 1, 2 and 5 × 10^n at or above `value` (a scale for the plot's axis);
// `least` for a value below it.
double roundUp(double value, double least);

// Ticks at round steps from `from` to `to`, about `count` of them.
std::vector<double> linearTicks(double from, double to, int count);
// Ticks at 1, 2 and 5 of each decade from `from` to `to` (both above 0).
std::vector<double> logTicks(double from, double to);

// A number as a tick's label: as few digits as it needs.
QString tickText(double value);

// The area inside `widget` left for the data once the axis labels have their room.
QRectF dataArea(const QPainter &painter, const QRectF &widget);

// Draws the data area's frame, the x and y labels and a caption above it.
void drawFrame(QPainter &painter, const QRectF &area, const QString &xLabel, const QString &yLabel,
               const QString &caption);
// A tick with its label below the data area at x, or left of it at y.
void drawXTick(QPainter &painter, const QRectF &area, double x, const QString &text);
void drawYTick(QPainter &painter, const QRectF &area, double y, const QString &text);

} // namespace plots
