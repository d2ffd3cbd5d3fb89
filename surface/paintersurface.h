#pragma once

#include "drawsurface.h"

#include <QColor>
#include <QFont>
#include <QPolygonF>

class QPainter;
class QRectF;

namespace surface {

// The drawing surface over a QPainter: serves a widget, a printer page and an image alike.
// Shapes are drawn aliased, as polygons whose points lie exactly on the ellipse, so that
// every target shows the same geometry down to its pixel grid.
class PainterSurface final : public strobe::DrawSurface
{
public:
    // The painter must be active; its font is the surface's starting font. Point sizes are
    // multiplied by `pointScale` on their way to the painter's font: a device that turns
    // points into more pixels than the disc's own resolution assumes uses it.
    explicit PainterSurface(QPainter &painter, double pointScale = 1.0);

    void Ellipse(int x1, int y1, int x2, int y2) override;
    void Dot(int x1, int y1, int x2, int y2) override;
    void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override;
    void FillRect(int left, int top, int right, int bottom) override;
    void TextOut(int x, int y, const QString &text) override;
    int TextWidth(const QString &text) override;
    int TextHeight(const QString &text) override;
    int FontSize() const override;
    void SetFontSize(int points) override;
    int PixelsPerInchX() const override;
    int PixelsPerInchY() const override;
    void SetPenColour(strobe::Colour colour) override;
    void SetBrushColour(strobe::Colour colour) override;

private:
    void applyPenAndBrush();

    QPainter &m_painter;
    double m_pointScale;
    QColor m_pen = Qt::black;
    QColor m_brush = Qt::white;
};

// The font every disc starts from, on every target: the window's own, "MS Sans Serif"
// 8 points where the system has it and the nearest sans-serif otherwise. Files and pages
// then look the same whatever font the desktop gives the application.
QFont discFont();

// The area a box (x1, y1)-(x2, y2) covers when its right and bottom edges are excluded,
// in QPainter coordinates: the outline then runs through the centres of the edge pixels.
QRectF shapeRect(int x1, int y1, int x2, int y2);
// Points on the ellipse inscribed in `rect`, counter-clockwise on the screen from angle
// `from` over `span` radians (y grows downward), close enough that no chord strays more
// than 0.05 pixel from the arc.
QPolygonF arcPoints(const QRectF &rect, double from, double span);

} // namespace surface
