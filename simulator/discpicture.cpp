#include "discpicture.h"

#include "paintersurface.h"
#include "strobedisc.h"

#include <QPainter>

namespace simulator {

namespace {
constexpr double kMetresPerInch = 0.0254;
}

QImage discPicture(const strobe::DiscDescription &disc, int size, int dpi, int pictureDpi)
{
    QImage picture(size, size, QImage::Format_RGB32);
    if (picture.isNull())
        return {};
    const int perMetre = qRound(pictureDpi / kMetresPerInch);
    picture.setDotsPerMeterX(perMetre);
    picture.setDotsPerMeterY(perMetre);
    QPainter painter(&picture);
    painter.setFont(surface::discFont());
    surface::PainterSurface canvas(painter);
    canvas.FillRect(0, 0, size, size);
    strobe::drawDisc(canvas, size, dpi, disc);
    return picture;
}

} // namespace simulator
