#include "discpicture.h"

#include "discdrawing.h"
#include "discgeometry.h"
#include "paintersurface.h"
#include "rastersurface.h"

namespace simulator {

QImage discPicture(const strobe::DiscDescription &disc, int size, int dpi, int pictureDpi,
                   const strobe::DiscExtras &extras)
{
    QImage picture(size, size, QImage::Format_RGB32);
    if (picture.isNull())
        return {};
    const int perMetre = strobe::dotsPerMetre(pictureDpi);
    picture.setDotsPerMeterX(perMetre);
    picture.setDotsPerMeterY(perMetre);
    picture.fill(Qt::white);
    {
        surface::RasterSurface canvas(picture, surface::discFont());
        strobe::DrawDisc(canvas, size, dpi, disc, extras);
    } // the surface draws what is still waiting as it goes
    return picture;
}

} // namespace simulator
