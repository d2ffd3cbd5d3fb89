#include "wedgeaccuracy.h"

#include "discdrawing.h"
#include "drawsurface.h"

#include <QImage>
#include <QList>
#include <array>
#include <cmath>
#include <numbers>

namespace {

// Keeps the pies a disc is drawn with.
class PieCollector final : public strobe::DrawSurface
{
public:
    explicit PieCollector(int dpi) : m_dpi(dpi) {}
    void Ellipse(int, int, int, int) override {}
    void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override
    {
        // Two corners of the bounding box come first, then the two points that give the directions
        // of the wedge's sides. The indices 0 to 7 below rely on this order.
        pies.append({x1, y1, x2, y2, x3, y3, x4, y4});
    }
    void FillRect(int, int, int, int) override {}
    void TextOut(int, int, const QString &) override {}
    int TextWidth(const QString &) override { return 0; }
    int TextHeight(const QString &) override { return 0; }
    int FontSize() const override { return 10; }
    void SetFontSize(int) override {}
    int PixelsPerInchX() const override { return m_dpi; }
    int PixelsPerInchY() const override { return m_dpi; }
    void SetPenColour(strobe::Colour) override {}
    void SetBrushColour(strobe::Colour) override {}

    QList<std::array<int, 8>> pies;

private:
    int m_dpi;
};

} // namespace

WedgeAccuracy wedgeAccuracy(const strobe::DiscDescription &disc, int size, int dpi,
                            const QImage &image)
{
    PieCollector collector(dpi);
    strobe::DrawDisc(collector, size, dpi, disc);
    const double unit = dpi / 8;
    const auto dark = [&](double cx, double cy, double t, double r) {
        const int x = int(std::floor(cx + std::sin(t) * r));
        const int y = int(std::floor(cy + std::cos(t) * r));
        return image.valid(x, y) && image.pixelIndex(x, y) == 1;
    };
    WedgeAccuracy result;
    result.wedges = int(collector.pies.size());
    double sum = 0;
    for (const auto &p : collector.pies) {
        // Angles from straight down toward the right, as the disc's rule gives them.
        const double cx = (p[0] + p[2]) / 2.0;
        const double cy = (p[1] + p[3]) / 2.0;
        const double from = std::atan2(p[4] - cx, p[5] - cy);
        double to = std::atan2(p[6] - cx, p[7] - cy);
        if (to < from)
            to += 2 * std::numbers::pi;
        const double width = to - from;
        const double outer = (p[2] - p[0]) / 2.0;
        double offset = 0;
        int radii = 0;
        for (const double in : {0.5, 1.0, 1.5}) {
            const double r = outer - in * unit;
            const double step = 0.01 / r; // a hundredth of a pixel along the circle
            double first = 0;
            double last = 0;
            bool found = false;
            for (double t = from - width / 2; t <= to + width / 2; t += step)
                if (dark(cx, cy, t, r)) {
                    first = found ? first : t;
                    last = t;
                    found = true;
                }
            if (!found)
                continue;
            offset += ((first + last) / 2 - (from + to) / 2) * r;
            ++radii;
        }
        if (radii == 0)
            continue;
        ++result.measured;
        offset /= radii;
        result.worst = std::max(result.worst, std::abs(offset));
        sum += offset;
    }
    result.mean = result.measured ? sum / result.measured : 0;
    return result;
}
