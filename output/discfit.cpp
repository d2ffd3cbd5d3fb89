#include "discfit.h"

#include "checkrings.h"
#include "drawsurface.h"
#include "paintersurface.h"
#include "strobedisc.h"

#include <QImage>
#include <QPainter>
#include <QRect>
#include <vector>

namespace output {

namespace {

// Text on an image is measured at the logical resolution it is drawn at (see discfile.cpp).
constexpr double kTextDotsPerMetre = 96 / 0.0254;

// A surface that draws nothing and notes where the white centres, the spindle circle and
// the text cells fall; text is measured as the image's painter measures it.
class FitProbe final : public strobe::DrawSurface
{
public:
    explicit FitProbe(surface::PainterSurface &metrics) : m_metrics(metrics) {}

    void Ellipse(int x1, int y1, int x2, int y2) override
    {
        const QRect box(QPoint(x1, y1), QPoint(x2, y2));
        if (m_pen == strobe::Colour::White && m_brush == strobe::Colour::White)
            centres.push_back(box);
        else if (!m_firstOutline)
            spindles.push_back(box);
        m_firstOutline = false; // the first outlined ellipse is the disc's rim
    }
    void Pie(int, int, int, int, int, int, int, int) override {}
    void FillRect(int, int, int, int) override {}
    void TextOut(int x, int y, const QString &text) override
    {
        cells.push_back(QRect(x, y, TextWidth(text), TextHeight(text)));
    }
    int TextWidth(const QString &text) override { return m_metrics.TextWidth(text); }
    int TextHeight(const QString &text) override { return m_metrics.TextHeight(text); }
    int FontSize() const override { return m_metrics.FontSize(); }
    void SetFontSize(int points) override { m_metrics.SetFontSize(points); }
    int PixelsPerInchX() const override { return m_metrics.PixelsPerInchX(); }
    int PixelsPerInchY() const override { return m_metrics.PixelsPerInchY(); }
    void SetPenColour(strobe::Colour colour) override { m_pen = colour; }
    void SetBrushColour(strobe::Colour colour) override { m_brush = colour; }

    std::vector<QRect> centres;  // boxes (x1, y1)-(x2, y2) of the white centres
    std::vector<QRect> spindles; // and of the spindle circles
    std::vector<QRect> cells;    // text cells

private:
    surface::PainterSurface &m_metrics;
    strobe::Colour m_pen = strobe::Colour::Black;
    strobe::Colour m_brush = strobe::Colour::White;
    bool m_firstOutline = true;
};

// Whether the point lies inside the ellipse inscribed in `box`.
bool inside(const QRect &box, double x, double y)
{
    const double rx = (box.right() - box.left()) / 2.0;
    const double ry = (box.bottom() - box.top()) / 2.0;
    if (rx <= 0 || ry <= 0)
        return false;
    const double dx = (x - (box.left() + rx)) / rx;
    const double dy = (y - (box.top() + ry)) / ry;
    return dx * dx + dy * dy <= 1;
}

bool holdsRect(const QRect &centre, const QRect &rect)
{
    const double left = rect.left();
    const double top = rect.top();
    const double right = left + rect.width();
    const double bottom = top + rect.height();
    return inside(centre, left, top) && inside(centre, right, top) &&
           inside(centre, left, bottom) && inside(centre, right, bottom);
}

} // namespace

bool discHolds(const strobe::DiscDescription &disc, const DiscFileOptions &options)
{
    QImage device(1, 1, QImage::Format_RGB32);
    device.setDotsPerMeterX(qRound(kTextDotsPerMetre));
    device.setDotsPerMeterY(qRound(kTextDotsPerMetre));
    QPainter painter(&device);
    painter.setFont(surface::discFont());
    surface::PainterSurface metrics(painter);
    // Speed-check rings carry their labels in their bands; their own rule asks the innermost
    // centre for the spindle circle, the title and the speeds line alone.
    if (const auto &check = strobe::checkRingsOf(disc.selection); !check.empty())
        return strobe::checkRingsThatFit(metrics, options.size, options.dpi, disc) >=
               int(check.size());
    FitProbe probe(metrics);
    strobe::drawDisc(probe, options.size, options.dpi, disc);

    if (probe.centres.empty())
        return false;
    for (const QRect &centre : probe.centres) {
        // Both are centred on the disc: the spindle circle fits when its radii do.
        for (const QRect &spindle : probe.spindles)
            if (spindle.right() - spindle.left() > centre.right() - centre.left() ||
                spindle.bottom() - spindle.top() > centre.bottom() - centre.top())
                return false;
        for (const QRect &cell : probe.cells)
            if (!holdsRect(centre, cell))
                return false;
    }
    return true;
}

std::optional<int> smallestHoldingSize(const strobe::DiscDescription &disc, int dpi, int minSize,
                                       int maxSize)
{
    const auto holds = [&](int size) { return discHolds(disc, {size, dpi}); };
    if (!holds(maxSize))
        return std::nullopt;
    if (holds(minSize))
        return minSize;
    // holds(high) and not holds(low), all the way down.
    int low = minSize;
    int high = maxSize;
    while (high - low > 1) {
        const int middle = low + (high - low) / 2;
        (holds(middle) ? high : low) = middle;
    }
    return high;
}

} // namespace output
