#include "paintersurface.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace surface {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

QColor toQColor(strobe::Colour colour)
{
    return QColor::fromRgb(static_cast<QRgb>(colour));
}

int segmentsFor(double radius, double span, double chordError)
{
    if (radius <= chordError)
        return 1;
    const double step = 2 * std::acos(1 - chordError / radius);
    return std::max(1, static_cast<int>(std::ceil(span / step)));
}

} // namespace

QFont discFont()
{
    QFont font(QStringLiteral("MS Sans Serif"), 8);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QRectF shapeRect(int x1, int y1, int x2, int y2, double lineWidth)
{
    const auto [left, right] = std::minmax(x1, x2);
    const auto [top, bottom] = std::minmax(y1, y2);
    const double width = std::max(0.0, right - left - lineWidth);
    const double height = std::max(0.0, bottom - top - lineWidth);
    return {left + lineWidth / 2, top + lineWidth / 2, width, height};
}

QPolygonF arcPoints(const QRectF &rect, double from, double span, double chordError)
{
    const QPointF centre = rect.center();
    const double rx = rect.width() / 2;
    const double ry = rect.height() / 2;
    const int segments = segmentsFor(std::max(rx, ry), span, chordError);
    QPolygonF points;
    points.reserve(segments + 1);
    for (int i = 0; i <= segments; ++i) {
        const double angle = from + span * i / segments;
        points.append({centre.x() + rx * std::cos(angle), centre.y() - ry * std::sin(angle)});
    }
    return points;
}

PainterSurface::PainterSurface(QPainter &painter, double pointScale, double lineWidth,
                               double chordError)
    : m_painter(painter), m_pointScale(pointScale), m_lineWidth(lineWidth), m_chordError(chordError)
{
    // Aliased shapes keep a picture black and white and fast to draw; text keeps its
    // antialiasing for legibility.
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    applyPenAndBrush();
    // The starting font keeps its size, in the scaled points.
    QFont font = m_painter.font();
    if (m_pointScale != 1.0 && font.pointSizeF() > 0) {
        font.setPointSizeF(font.pointSizeF() * m_pointScale);
        m_painter.setFont(font);
    }
}

void PainterSurface::applyPenAndBrush()
{
    // An outline of the device's own pixel stays one under any transform; a wider one is a
    // width in the drawing's own units, which a vector file scales with the drawing.
    QPen pen(m_pen, m_lineWidth);
    pen.setCosmetic(m_lineWidth == 1.0);
    m_painter.setPen(pen);
    m_painter.setBrush(m_brush);
}

void PainterSurface::Ellipse(int x1, int y1, int x2, int y2)
{
    QPolygonF ring = arcPoints(shapeRect(x1, y1, x2, y2, m_lineWidth), 0, kTwoPi, m_chordError);
    ring.removeLast(); // the last point repeats the first
    m_painter.drawPolygon(ring);
}

void PainterSurface::Dot(int x1, int y1, int x2, int y2)
{
    m_painter.drawEllipse(shapeRect(x1, y1, x2, y2, m_lineWidth));
}

void PainterSurface::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    const QRectF rect = shapeRect(x1, y1, x2, y2, m_lineWidth);
    const QPointF centre = rect.center();
    // The direction points give true directions on the box's ellipse, so scale them by
    // its radii before taking their angles.
    const double rx = std::max(rect.width() / 2, 0.5);
    const double ry = std::max(rect.height() / 2, 0.5);
    const double from = std::atan2((centre.y() - y3) / ry, (x3 - centre.x()) / rx);
    const double to = std::atan2((centre.y() - y4) / ry, (x4 - centre.x()) / rx);
    double span = std::fmod(to - from, kTwoPi);
    if (span <= 0)
        span += kTwoPi;

    QPolygonF wedge = arcPoints(rect, from, span, m_chordError);
    wedge.prepend(centre);
    m_painter.drawPolygon(wedge);
}

void PainterSurface::FillRect(int left, int top, int right, int bottom)
{
    m_painter.fillRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)), m_brush);
}

void PainterSurface::TextOut(int x, int y, const QString &text)
{
    // Text is written on an opaque cell of the brush colour, in black.
    const QFontMetrics metrics = m_painter.fontMetrics();
    m_painter.fillRect(QRect(x, y, TextWidth(text), TextHeight(text)), m_brush);
    m_painter.save();
    m_painter.setPen(Qt::black);
    m_painter.drawText(QPoint(x, y + metrics.ascent()), text);
    m_painter.restore();
}

int PainterSurface::TextWidth(const QString &text)
{
    return m_painter.fontMetrics().horizontalAdvance(text);
}

int PainterSurface::TextHeight(const QString &text)
{
    Q_UNUSED(text);
    const QFontMetrics metrics = m_painter.fontMetrics();
    return metrics.ascent() + metrics.descent();
}

int PainterSurface::FontSize() const
{
    const QFont font = m_painter.font();
    // A font set in pixels: convert with the device's resolution.
    const double points = font.pointSizeF() > 0
                              ? font.pointSizeF()
                              : font.pixelSize() * 72.0 / m_painter.device()->logicalDpiY();
    return qRound(points / m_pointScale);
}

void PainterSurface::SetFontSize(int points)
{
    QFont font = m_painter.font();
    font.setPointSizeF(std::max(1, points) * m_pointScale);
    m_painter.setFont(font);
}

int PainterSurface::PixelsPerInchX() const
{
    return m_painter.device()->logicalDpiX();
}

int PainterSurface::PixelsPerInchY() const
{
    return m_painter.device()->logicalDpiY();
}

void PainterSurface::SetPenColour(strobe::Colour colour)
{
    m_pen = toQColor(colour);
    applyPenAndBrush();
}

void PainterSurface::SetBrushColour(strobe::Colour colour)
{
    m_brush = toQColor(colour);
    applyPenAndBrush();
}

} // namespace surface
