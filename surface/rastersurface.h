#pragma once

#include "drawsurface.h"
#include "rasterrows.h"

#include <QFont>
#include <optional>
#include <vector>

class QColor;
class QImage;
class QPaintDevice;

namespace surface {

// The drawing surface that writes an image's rows itself, by the exact rules of
// rasterrows.h: for the window's drawing area and every image file. Serves a 1-bit image
// (Format_Mono, its colour table holding black and white) and a 32-bit one (Format_RGB32,
// ARGB32 or ARGB32_Premultiplied). Text is drawn with QPainter in the surface's font, on a
// 1-bit image through a small cell that is thresholded into the rows.
class RasterSurface final : public strobe::DrawSurface
{
public:
    // Coordinates are the image's device-independent pixels: a device pixel ratio of 2
    // draws every shape at twice as many pixels. The image's dots per metre are the
    // surface's resolution; `font` is its starting font.
    RasterSurface(QImage &image, const QFont &font);
    // Draws what is still waiting.
    ~RasterSurface() override;
    RasterSurface(const RasterSurface &) = delete;
    RasterSurface &operator=(const RasterSurface &) = delete;

    // Pies wait until the next call that is not a pie of the same box and colours: an
    // ellipse then paints over their inside, which they leave out. Draws them now.
    void flush();

    void Ellipse(int x1, int y1, int x2, int y2) override;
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
    raster::RowSink sink(strobe::Colour fill, strobe::Colour outline);
    raster::Box deviceBox(int x1, int y1, int x2, int y2) const;
    void flush(const raster::EllipseRows *cover);
    raster::Int device(int coordinate) const;
    void textOnMono(int x, int y, const QString &text);

    QImage &m_image;
    QFont m_font;
    double m_scale;
    bool m_mono;
    uint m_blackIndex = 1; // colour-table index of black in a 1-bit image
    strobe::Colour m_pen = strobe::Colour::Black;
    strobe::Colour m_brush = strobe::Colour::White;
    std::optional<raster::EllipseRows> m_ellipse; // of the last ellipse, kept for the next
    struct WaitingPie
    {
        raster::Direction first, second;
    };
    std::vector<WaitingPie> m_pies;
    std::optional<raster::EllipseRows> m_pieEllipse;
    strobe::Colour m_pieFill = strobe::Colour::Black;
    strobe::Colour m_pieOutline = strobe::Colour::White;
};

// Makes `image` a 32-bit picture of the device's own pixels (its size times its device pixel
// ratio, at its resolution) filled with `colour`, keeping its memory when nothing changed.
void prepareFrame(QImage &image, const QPaintDevice &device, const QColor &colour);

} // namespace surface
