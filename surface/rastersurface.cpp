/*
 * Draws ellipses, pies, rectangles and text straight into the pixels of a QImage with 1 or 32 bits
 * a pixel. Each shape call turns its corners into a device-pixel box, and a RowSink built from the
 * current colours receives the computed rows. Pies are queued: a later ellipse draws them with
 * itself as cover, while rectangles, text, a pie of another box or colours, and the destructor
 * draw them without one. The image therefore holds the whole picture only after a flush, and it
 * must outlive the surface, which keeps a reference to it.
 */
#include "rastersurface.h"

#include "check.h"
#include "discgeometry.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace surface {

using raster::Int;
using raster::Span;

namespace {

bool isMono(QImage::Format format)
{
    return format == QImage::Format_Mono;
}

QRgb argb(strobe::Colour colour)
{
    // Alpha is set to 255, so the colour is opaque in the ARGB formats and needs no
    // premultiplying.
    return 0xFF000000u | static_cast<QRgb>(colour);
}

} // namespace

RasterSurface::RasterSurface(QImage &image, const QFont &font)
    : m_image(image), m_font(font), m_scale(image.devicePixelRatio()),
      m_mono(isMono(image.format()))
{
    // The rows are written as 1 or 32 bits a pixel, within the image's own size.
    RINGLUME_CHECK(image.isNull() || m_mono || image.depth() == 32);
    // The darker of two table entries counts as black, index 0 when their greys are equal. With
    // any other table size the index stays at its default of 1.
    if (m_mono && image.colorCount() == 2)
        m_blackIndex = qGray(image.color(1)) < qGray(image.color(0)) ? 1 : 0;
}

raster::RowSink RasterSurface::sink(strobe::Colour fill, strobe::Colour outline)
{
    const auto value = [this](strobe::Colour colour) -> std::uint32_t {
        if (!m_mono)
            return argb(colour);
        // Every colour but black counts as white. With black at index 1, Black gives 1 and the
        // others 0; with black at index 0 both results flip.
        return (colour == strobe::Colour::Black) == (m_blackIndex == 1) ? 1 : 0;
    };
    // bits() detaches a shared image and may move its pixels, so a sink is built for each drawing
    // step and not kept.
    return {m_image.bits(), m_image.bytesPerLine(), m_image.width(), m_image.height(), m_mono,
            value(fill),    value(outline)};
}

RasterSurface::~RasterSurface()
{
    flush();
}

Int RasterSurface::device(int coordinate) const
{
    // Halves round away from zero: at a ratio of 1.5, coordinate 3 becomes 5 and -3 becomes -5.
    return m_scale == 1.0 ? coordinate : std::llround(coordinate * m_scale);
}

raster::Box RasterSurface::deviceBox(int x1, int y1, int x2, int y2) const
{
    // The corners may come in either order. The braces select the form of minmax that returns
    // values; the two-argument form would return references to temporaries.
    const auto [left, right] = std::minmax({device(x1), device(x2)});
    const auto [top, bottom] = std::minmax({device(y1), device(y2)});
    return {left, top, right, bottom};
}

void RasterSurface::Ellipse(int x1, int y1, int x2, int y2)
{
    const raster::Box box = deviceBox(x1, y1, x2, y2);
    if (!m_ellipse || m_ellipse->box() != box)
        m_ellipse.emplace(box);
    // The waiting pies leave out what this ellipse paints over.
    flush(&*m_ellipse);
    raster::RowSink rows = sink(m_brush, m_pen);
    raster::ellipseRows(*m_ellipse, 0, m_image.height() - 1, rows);
}

void RasterSurface::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    // Directions from the box's centre, in the same doubled units as the rows use; the
    // device pixel ratio scales them all alike, so they are taken before it.
    const Int s = Int(x1) + x2;
    const Int t = Int(y1) + y2;
    // Doubling keeps a centre on a half pixel whole: with x1 = 0, x2 = 5 and x3 = 5, s is 5 and
    // the direction is 10 - 5 = 5, twice the true offset of 2.5.
    const raster::Direction first{2 * Int(x3) - s, 2 * Int(y3) - t};
    const raster::Direction second{2 * Int(x4) - s, 2 * Int(y4) - t};
    const raster::Box box = deviceBox(x1, y1, x2, y2);
    // m_pieEllipse holds a value whenever pies wait, so the emptiness test must come first.
    if (!m_pies.empty() &&
        (m_pieEllipse->box() != box || m_pieFill != m_brush || m_pieOutline != m_pen))
        flush();
    // The first pie of a batch fixes its box and colours; pen or brush changes made afterwards do
    // not reach the pies already waiting.
    if (m_pies.empty()) {
        if (!m_pieEllipse || m_pieEllipse->box() != box)
            m_pieEllipse.emplace(box);
        m_pieFill = m_brush;
        m_pieOutline = m_pen;
    }
    m_pies.push_back({first, second});
}

void RasterSurface::flush(const raster::EllipseRows *cover)
{
    // This return also protects the dereference of m_pieEllipse below, which is unset until the
    // first pie.
    if (m_pies.empty())
        return;
    raster::RowSink rows = sink(m_pieFill, m_pieOutline);
    for (const auto &[first, second] : m_pies)
        raster::pieRows(*m_pieEllipse, first, second, 0, m_image.height() - 1, rows, cover);
    m_pies.clear();
}

void RasterSurface::flush()
{
    flush(nullptr);
}

void RasterSurface::FillRect(int left, int top, int right, int bottom)
{
    // Waiting pies go first, or they would later be drawn over this rectangle.
    flush();
    const auto [x1, x2] = std::minmax({device(left), device(right)});
    const auto [y1, y2] = std::minmax({device(top), device(bottom)});
    raster::RowSink rows = sink(m_brush, m_brush);
    // Right and bottom edges are left out: at ratio 1, FillRect(0, 0, 10, 5) fills columns 0 to 9
    // of rows 0 to 4.
    for (Int y = std::max<Int>(y1, 0); y < std::min<Int>(y2, m_image.height()); ++y)
        rows.fill(y, {x1, x2 - 1});
}

void RasterSurface::TextOut(int x, int y, const QString &text)
{
    flush();
    if (m_mono) {
        textOnMono(x, y, text);
        return;
    }
    // Text is written on an opaque cell of the brush colour, in black.
    QPainter painter(&m_image);
    // QPainter applies the image's device pixel ratio itself, so x and y are passed unscaled here.
    painter.setFont(m_font);
    painter.fillRect(QRect(x, y, TextWidth(text), TextHeight(text)), QColor(argb(m_brush)));
    painter.setPen(Qt::black);
    painter.drawText(QPoint(x, y + painter.fontMetrics().ascent()), text);
}

// QPainter cannot draw on a 1-bit image: the text is drawn on a small 32-bit cell with a
// margin for ink outside the text cell, then laid over the rows, a pixel turning black
// where the laid-over result is darker than middle grey.
void RasterSurface::textOnMono(int x, int y, const QString &text)
{
    const QFontMetrics metrics(m_font, &m_image);
    const int width = metrics.horizontalAdvance(text);
    const int height = metrics.ascent() + metrics.descent();
    const int margin = height / 2 + 1;
    QImage cell(width + 2 * margin, height + 2 * margin, QImage::Format_ARGB32_Premultiplied);
    // A cell that cannot be allocated leaves the text out.
    if (cell.isNull())
        return;
    cell.setDotsPerMeterX(m_image.dotsPerMeterX());
    cell.setDotsPerMeterY(m_image.dotsPerMeterY());
    cell.fill(Qt::transparent);
    {
        // The painter must end before the cell's pixels are read, hence the block.
        QPainter painter(&cell);
        painter.setFont(m_font);
        painter.fillRect(QRect(margin, margin, width, height), QColor(argb(m_brush)));
        painter.setPen(Qt::black);
        painter.drawText(QPoint(margin, margin + metrics.ascent()), text);
    }

    uchar *const bits = m_image.bits();
    const qsizetype stride = m_image.bytesPerLine();
    const int left = x - margin;
    const int top = y - margin;
    const int cellWidth = cell.width();
    const int cellHeight = cell.height();
    const int imageWidth = m_image.width();
    const int imageHeight = m_image.height();
    const bool blackIsSet = m_blackIndex == 1;
    for (int cy = std::max(0, -top); cy < cellHeight && top + cy < imageHeight; ++cy) {
        const auto *in = reinterpret_cast<const QRgb *>(cell.constScanLine(cy));
        uchar *row = bits + qsizetype(top + cy) * stride;
        for (int cx = std::max(0, -left); cx < cellWidth && left + cx < imageWidth; ++cx) {
            const QRgb pixel = in[cx];
            const int alpha = qAlpha(pixel);
            if (alpha == 0)
                continue;
            const int px = left + cx;
            // The leftmost pixel is the highest bit: px = 10 lies in byte 1 under mask 0x20.
            uchar &byte = row[px >> 3];
            const auto mask = uchar(0x80u >> (px & 7));
            const bool wasBlack = ((byte & mask) != 0) == blackIsSet;
            // The cell is premultiplied, so a white background adds 255 - alpha and a black one
            // nothing. Black ink of alpha 100 on white gives 155 and stays white; alpha 200 gives
            // 55 and turns black.
            const int green = qGreen(pixel) + (wasBlack ? 0 : 255 - alpha);
            const bool black = green < 128;
            byte = black == blackIsSet ? uchar(byte | mask) : uchar(byte & ~mask);
        }
    }
}

void prepareFrame(QImage &image, const QPaintDevice &device, const QColor &colour)
{
    const qreal ratio = device.devicePixelRatioF();
    // Rounded up so that a fractional last pixel is covered: 101 wide at 1.5 is 151.5, giving 152.
    const QSize pixels(qCeil(device.width() * ratio), qCeil(device.height() * ratio));
    if (image.size() != pixels || image.format() != QImage::Format_RGB32)
        image = QImage(pixels, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.setDotsPerMeterX(strobe::dotsPerMetre(device.logicalDpiX()));
    image.setDotsPerMeterY(strobe::dotsPerMetre(device.logicalDpiY()));
    image.fill(colour);
}

int RasterSurface::TextWidth(const QString &text)
{
    return QFontMetrics(m_font, &m_image).horizontalAdvance(text);
}

int RasterSurface::TextHeight(const QString &text)
{
    Q_UNUSED(text);
    const QFontMetrics metrics(m_font, &m_image);
    return metrics.ascent() + metrics.descent();
}

int RasterSurface::FontSize() const
{
    // A font set in pixels: convert with the image's resolution.
    const double points = m_font.pointSizeF() > 0
                              ? m_font.pointSizeF()
                              : m_font.pixelSize() * 72.0 / m_image.logicalDpiY();
    // For example, 20 pixels at 96 dpi are 20 * 72 / 96 = 15 points.
    return qRound(points);
}

void RasterSurface::SetFontSize(int points)
{
    // Qt does not accept a point size of zero or less, so such values become 1.
    m_font.setPointSizeF(std::max(1, points));
}

int RasterSurface::PixelsPerInchX() const
{
    return m_image.logicalDpiX();
}

int RasterSurface::PixelsPerInchY() const
{
    return m_image.logicalDpiY();
}

void RasterSurface::SetPenColour(strobe::Colour colour)
{
    m_pen = colour;
}

void RasterSurface::SetBrushColour(strobe::Colour colour)
{
    m_brush = colour;
}

} // namespace surface
