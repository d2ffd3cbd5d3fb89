#pragma once

#include <QString>
#include <cstdint>

namespace strobe {

// The only two colours a disc uses.
enum class Colour : std::uint32_t { Black = 0x000000, White = 0xFFFFFF };

// What the disc drawing needs of a drawing surface. Coordinates are whole pixels of the
// target, origin top-left, y downward. A fresh surface has a black pen and a white brush.
class DrawSurface
{
public:
    virtual ~DrawSurface() = default;

    // The ellipse inscribed in the box (x1, y1)-(x2, y2), outlined with the pen, filled
    // with the brush. The right and bottom edges of the box are excluded.
    virtual void Ellipse(int x1, int y1, int x2, int y2) = 0;
    // A wedge of that ellipse from the centre toward (x3, y3), counter-clockwise on the
    // screen to the direction of (x4, y4).
    virtual void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) = 0;
    // A round dot inscribed in the box, as Ellipse draws it; a vector surface keeps it a true
    // ellipse instead of the polygon its Ellipse traces, so that a file holds it as one.
    virtual void Dot(int x1, int y1, int x2, int y2) { Ellipse(x1, y1, x2, y2); }
    // Fills (left, top)-(right, bottom) with the brush colour, without outline.
    virtual void FillRect(int left, int top, int right, int bottom) = 0;
    // Writes text with the top-left corner of its text cell at (x, y).
    virtual void TextOut(int x, int y, const QString &text) = 0;
    virtual int TextWidth(const QString &text) = 0;
    virtual int TextHeight(const QString &text) = 0;

    virtual int FontSize() const = 0; // points
    virtual void SetFontSize(int points) = 0;

    // Pixels per logical inch.
    virtual int PixelsPerInchX() const = 0;
    virtual int PixelsPerInchY() const = 0;

    virtual void SetPenColour(Colour colour) = 0;
    virtual void SetBrushColour(Colour colour) = 0;
};

} // namespace strobe
