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
    // points into more pixels than the disc's own resolution assumes uses it. `lineWidth` is
    // the width of an outline in the device's pixels: a device finer than the disc's own
    // resolution draws the outline one pixel of that resolution wide. No chord of a curve
    // strays more than `chordError` of the device's pixels from its arc.
    explicit PainterSurface(QPainter &painter, double pointScale = 1.0, double lineWidth = 1.0,
                            double chordError = kChordError);

    static constexpr double kChordError = 0.05;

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
    double m_lineWidth;
    double m_chordError;
    QColor m_pen = Qt::black;
    QColor m_brush = Qt::white;
};

// The font every disc starts from, on every target: the window's own, "MS Sans Serif"
// 8 points where the system has it and the nearest sans-serif otherwise. Files and pages
// then look the same whatever font the desktop gives the application.
QFont discFont();

// The area a box (x1, y1)-(x2, y2) covers when its right and bottom edges are excluded,
// in QPainter coordinates, for an outline `lineWidth` pixels wide: the outline then runs
// half its width inside the box's edges, so that its outer edge is the box's.
QRectF shapeRect(int x1, int y1, int x2, int y2, double lineWidth = 1.0);
// Points on the ellipse inscribed in `rect`, counter-clockwise on the screen from angle
// `from` over `span` radians (y grows downward), close enough that no chord strays more
// than `chordError` pixels from the arc.
QPolygonF arcPoints(const QRectF &rect, double from, double span,
                    double chordError = PainterSurface::kChordError);

} // namespace surface
