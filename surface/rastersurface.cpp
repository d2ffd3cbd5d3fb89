#include "rastersurface.h"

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
    return 0xFF000000u | static_cast<QRgb>(colour);
}

} // namespace

// Writes the spans of a shape into the image, clipped to it: fill in the brush colour,
// outline in the pen colour.
class RasterSurface::Rows final : public raster::RowSink
{
public:
    Rows(RasterSurface &surface, strobe::Colour fillColour, strobe::Colour outlineColour)
        : m_bits(surface.m_image.bits()), m_stride(surface.m_image.bytesPerLine()),
          m_width(surface.m_image.width()), m_height(surface.m_image.height()),
          m_mono(surface.m_mono), m_fill(value(surface, fillColour)),
          m_outline(value(surface, outlineColour))
    {
    }

    void fill(Int y, Span span) override { put(y, span, m_fill); }
    void outline(Int y, Span span) override { put(y, span, m_outline); }

    static QRgb value(const RasterSurface &surface, strobe::Colour colour)
    {
        if (!surface.m_mono)
            return argb(colour);
        return (colour == strobe::Colour::Black) == (surface.m_blackIndex == 1) ? 1 : 0;
    }

    void put(Int y, Span span, QRgb value)
    {
        if (y < 0 || y >= m_height)
            return;
        const Int from = std::max<Int>(span.from, 0);
        const Int to = std::min<Int>(span.to, m_width - 1);
        if (from > to)
            return;
        uchar *row = m_bits + y * m_stride;
        if (!m_mono) {
            std::fill(reinterpret_cast<QRgb *>(row) + from, reinterpret_cast<QRgb *>(row) + to + 1,
                      value);
            return;
        }
        // Most significant bit first.
        const Int first = from >> 3;
        const Int last = to >> 3;
        const auto leftMask = uchar(0xFFu >> (from & 7));
        const auto rightMask = uchar(0xFFu << (7 - (to & 7)));
        const auto apply = [value](uchar &byte, uchar mask) {
            byte = value ? uchar(byte | mask) : uchar(byte & ~mask);
        };
        if (first == last) {
            apply(row[first], uchar(leftMask & rightMask));
            return;
        }
        apply(row[first], leftMask);
        if (last > first + 1)
            std::memset(row + first + 1, value ? 0xFF : 0x00, std::size_t(last - first - 1));
        apply(row[last], rightMask);
    }

private:
    uchar *m_bits;
    qsizetype m_stride;
    Int m_width;
    Int m_height;
    bool m_mono;
    QRgb m_fill;
    QRgb m_outline;
};

RasterSurface::RasterSurface(QImage &image, const QFont &font)
    : m_image(image), m_font(font), m_scale(image.devicePixelRatio()),
      m_mono(isMono(image.format()))
{
    Q_ASSERT(m_mono || image.depth() == 32);
    if (m_mono && image.colorCount() == 2)
        m_blackIndex = qGray(image.color(1)) < qGray(image.color(0)) ? 1 : 0;
}

Int RasterSurface::device(int coordinate) const
{
    return m_scale == 1.0 ? coordinate : std::llround(coordinate * m_scale);
}

const raster::EllipseRows &RasterSurface::ellipseFor(int x1, int y1, int x2, int y2)
{
    const auto [left, right] = std::minmax({device(x1), device(x2)});
    const auto [top, bottom] = std::minmax({device(y1), device(y2)});
    const raster::Box box{left, top, right, bottom};
    if (!m_ellipse || m_ellipse->box() != box)
        m_ellipse.emplace(box);
    return *m_ellipse;
}

void RasterSurface::Ellipse(int x1, int y1, int x2, int y2)
{
    Rows rows(*this, m_brush, m_pen);
    raster::ellipseRows(ellipseFor(x1, y1, x2, y2), 0, m_image.height() - 1, rows);
}

void RasterSurface::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    // Directions from the box's centre, in the same doubled units as the rows use; the
    // device pixel ratio scales them all alike, so they are taken before it.
    const Int s = Int(x1) + x2;
    const Int t = Int(y1) + y2;
    const raster::Direction first{2 * Int(x3) - s, 2 * Int(y3) - t};
    const raster::Direction second{2 * Int(x4) - s, 2 * Int(y4) - t};
    Rows rows(*this, m_brush, m_pen);
    raster::pieRows(ellipseFor(x1, y1, x2, y2), first, second, 0, m_image.height() - 1, rows);
}

void RasterSurface::FillRect(int left, int top, int right, int bottom)
{
    const auto [x1, x2] = std::minmax({device(left), device(right)});
    const auto [y1, y2] = std::minmax({device(top), device(bottom)});
    Rows rows(*this, m_brush, m_brush);
    for (Int y = std::max<Int>(y1, 0); y < std::min<Int>(y2, m_image.height()); ++y)
        rows.fill(y, {x1, x2 - 1});
}

void RasterSurface::TextOut(int x, int y, const QString &text)
{
    if (m_mono) {
        textOnMono(x, y, text);
        return;
    }
    // Text is written on an opaque cell of the brush colour, in black.
    QPainter painter(&m_image);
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
    if (cell.isNull())
        return;
    cell.setDotsPerMeterX(m_image.dotsPerMeterX());
    cell.setDotsPerMeterY(m_image.dotsPerMeterY());
    cell.fill(Qt::transparent);
    {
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
    for (int cy = std::max(0, -top); cy < cell.height() && top + cy < m_image.height(); ++cy) {
        const auto *in = reinterpret_cast<const QRgb *>(cell.constScanLine(cy));
        uchar *row = bits + qsizetype(top + cy) * stride;
        for (int cx = std::max(0, -left); cx < cell.width() && left + cx < m_image.width(); ++cx) {
            const QRgb pixel = in[cx];
            const int alpha = qAlpha(pixel);
            if (alpha == 0)
                continue;
            const int px = left + cx;
            uchar &byte = row[px >> 3];
            const auto mask = uchar(0x80u >> (px & 7));
            const bool wasBlack = ((byte & mask) != 0) == (m_blackIndex == 1);
            const int green = qGreen(pixel) + (wasBlack ? 0 : 255 - alpha);
            const bool black = green < 128;
            byte = black == (m_blackIndex == 1) ? uchar(byte | mask) : uchar(byte & ~mask);
        }
    }
}

void prepareFrame(QImage &image, const QPaintDevice &device, const QColor &colour)
{
    const qreal ratio = device.devicePixelRatioF();
    const QSize pixels(qCeil(device.width() * ratio), qCeil(device.height() * ratio));
    if (image.size() != pixels || image.format() != QImage::Format_RGB32)
        image = QImage(pixels, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.setDotsPerMeterX(qRound(device.logicalDpiX() / 0.0254));
    image.setDotsPerMeterY(qRound(device.logicalDpiY() / 0.0254));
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
    return qRound(points);
}

void RasterSurface::SetFontSize(int points)
{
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
