#include "discdrawing.h"
#include "paintersurface.h"
#include "recordingsurface.h"
#include "ringprobe.h"

#include <QPainter>
#include <QTest>
#include <cmath>
#include <numbers>

using ringprobe::isDark;

namespace {

QImage whiteImage(int side, int dpi = 96)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    // QImage keeps its resolution in dots per metre: 96 dpi becomes 3780, 600 dpi becomes 23622.
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    return image;
}

// The painter lives only for this call, so painting has ended by the time a test reads the pixels
// or paints again.
template<typename Draw> void paint(QImage &image, Draw draw)
{
    QPainter painter(&image);
    surface::PainterSurface canvas(painter);
    draw(canvas);
}

void drawDisc(QImage &image, const strobe::Selection &selection, int size, int dpi)
{
    const strobe::DiscDescription disc{selection, 0, QStringLiteral("title")};
    paint(image,
          [&](surface::PainterSurface &canvas) { strobe::DrawDisc(canvas, size, dpi, disc); });
}

double degrees(double radians)
{
    return radians * 180 / std::numbers::pi;
}

} // namespace

// QTest runs each slot as a test of its own. They build their own images and share no state, so
// their order does not matter.
class TestPainterSurface : public QObject
{
    Q_OBJECT

private slots:
    void ellipseExcludesRightAndBottomEdge();
    void pieStaysInsideItsEllipse();
    void pieSweepsCounterClockwise();
    void wedgesStandWhereTheirPointsSay();
    void redrawLeavesNoTrace();
    void textCellStartsAtY();
    void resolutionAndFontSize();
};

void TestPainterSurface::ellipseExcludesRightAndBottomEdge()
{
    QImage image = whiteImage(480);
    // No brush is chosen here, and the last two probes expect a rim one pixel wide with a light
    // inside.
    paint(image, [](auto &canvas) { canvas.Ellipse(0, 0, 472, 472); });
    // Row and column through the middle: the rim covers pixels 0 to 471.
    for (const auto &[x, y, dark] : {std::tuple{0, 236, true},
                                     {471, 236, true},
                                     {472, 236, false},
                                     {236, 0, true},
                                     {236, 471, true},
                                     {236, 472, false},
                                     {1, 236, false},
                                     {236, 236, false}})
        QVERIFY2(isDark(image.pixel(x, y)) == dark,
                 qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
}

void TestPainterSurface::pieStaysInsideItsEllipse()
{
    QImage image = whiteImage(400);
    paint(image, [](auto &canvas) {
        canvas.SetBrushColour(strobe::Colour::Black);
        // From far east to far north: the upper right quarter.
        canvas.Pie(100, 100, 300, 300, 5000, 200, 200, -5000);
    });
    // The centre is (200, 200) and the radius 100. This pixel lies about 71 out to the upper
    // right; the next two are its mirror images to the left and below, outside the sweep.
    QVERIFY(isDark(image.pixel(250, 150)));
    QVERIFY(!isDark(image.pixel(150, 150)));
    QVERIFY(!isDark(image.pixel(250, 250)));
    // 92 pixels off in both directions is about 130 from the centre.
    QVERIFY(!isDark(image.pixel(292, 108))); // inside the box, outside the ellipse
    // The box is half open: columns and rows 100 to 299 may be painted, 300 may not.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (x < 100 || x >= 300 || y < 100 || y >= 300)
                QVERIFY(!isDark(image.pixel(x, y)));
}

void TestPainterSurface::pieSweepsCounterClockwise()
{
    // Only the direction from the centre (200, 200) counts, not the distance. The second point is
    // 50 up over 800 across, about 3.6 degrees above east.
    const QPoint east(1000, 200);
    const QPoint littleAbove(1000, 150); // a little counter-clockwise of east
    // The same two points in the other order must give the rest of the ellipse, so each probe's
    // expected colour flips with `swapped`.
    for (const bool swapped : {false, true}) {
        QImage image = whiteImage(400);
        const QPoint a = swapped ? littleAbove : east;
        const QPoint b = swapped ? east : littleAbove;
        paint(image, [&](auto &canvas) {
            canvas.SetBrushColour(strobe::Colour::Black);
            canvas.Pie(100, 100, 300, 300, a.x(), a.y(), b.x(), b.y());
        });
        // 3 up over 90 across is about 2 degrees, between the two directions.
        QCOMPARE(isDark(image.pixel(290, 197)), !swapped); // inside the short sweep
        QCOMPARE(isDark(image.pixel(110, 200)), swapped);  // west
        QCOMPARE(isDark(image.pixel(200, 290)), swapped);  // south
    }
}

// At 4096 pixels every wedge must sit where its direction points put it, within the
// rounding of aliased drawing.
void TestPainterSurface::wedgesStandWhereTheirPointsSay()
{
    const strobe::Selection selection{strobe::Rpm45, 50, false};
    QImage image = whiteImage(4096);
    drawDisc(image, selection, 4096, 600);

    RecordingSurface recorder;
    strobe::DrawDisc(recorder, 4096, 600, strobe::DiscDescription{selection, 0, {}});
    const auto pies = recorder.callsOf(RecordingSurface::Op::Pie);

    // Middle of the band; GDI's centre of the box (75, 75)-(4021, 4021) is pixel edge 2048.
    const QPointF centre(2048, 2048);
    const double radius = 2048 - 150;
    const QList<ringprobe::Run> runs = ringprobe::darkRuns(image, centre, radius);
    QCOMPARE(runs.size(), pies.size());

    const auto directionOf = [&](int x, int y) {
        return std::fmod(degrees(std::atan2(x - centre.x(), y - centre.y())) + 360, 360);
    };
    double worst = 0;
    double bias = 0;
    for (qsizetype i = 0; i < pies.size(); ++i) {
        const auto &p = pies[i].args;
        const double from = directionOf(p[4], p[5]);
        const double to = directionOf(p[6], p[7]);
        const double expectedMiddle = (from + to) / 2;
        const double measuredMiddle = (runs[i].from + runs[i].to) / 2;
        const double offPixels =
            (measuredMiddle - expectedMiddle) / 180 * std::numbers::pi * radius;
        worst = std::max(worst, std::abs(offPixels));
        bias += offPixels / pies.size();
    }
    // Each edge may round by half a pixel to the grid, but no wedge may be shifted as a whole.
    QVERIFY2(worst < 1.0, qPrintable(QStringLiteral("worst wedge %1 px off").arg(worst)));
    QVERIFY2(std::abs(bias) < 0.1, qPrintable(QStringLiteral("wedges %1 px off").arg(bias)));

    // The gap is at the bottom, between the last wedge and wedge 1, left of the lowest point.
    const ringprobe::Gap gap = ringprobe::widestGap(runs);
    QVERIFY(gap.from > 340);
    QVERIFY(gap.from + gap.width > 360);
}

// A disc drawn over a different one must equal the same disc on a fresh image pixel for pixel, so
// drawing has to cover whatever the earlier selection left.
void TestPainterSurface::redrawLeavesNoTrace()
{
    QImage fresh = whiteImage(472);
    drawDisc(fresh, {strobe::Rpm45, 50, false}, 472, 0);
    QImage reused = whiteImage(472);
    drawDisc(reused, {strobe::Rpm33And45, 50, true}, 472, 0);
    drawDisc(reused, {strobe::Rpm45, 50, false}, 472, 0);
    QCOMPARE(reused, fresh);
}

void TestPainterSurface::textCellStartsAtY()
{
    QImage image = whiteImage(200);
    int height = 0;
    paint(image, [&](auto &canvas) {
        canvas.SetFontSize(20);
        canvas.TextOut(10, 50, QStringLiteral("Hg"));
        height = canvas.TextHeight(QStringLiteral("Hg"));
    });
    // 20 points at the image's 96 dpi are about 27 pixels, so a height of 20 or less would mean
    // that points were taken as pixels.
    QVERIFY(height > 20);
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (isDark(image.pixel(x, y))) {
                // Rows are scanned downwards: the first dark one stays as top, the latest becomes
                // bottom. If no ink is found, top stays -1 and the check below fails.
                top = top < 0 ? y : top;
                bottom = y;
            }
    // The ink may start a little below y, as the cell has room above the capitals, but not above
    // it.
    QVERIFY(top >= 50 && top < 50 + height / 3);
    QVERIFY(bottom < 50 + height);
}

void TestPainterSurface::resolutionAndFontSize()
{
    QImage image = whiteImage(10, 600);
    QPainter painter(&image);
    surface::PainterSurface canvas(painter);
    // The image stores 23622 dots per metre, which is 599.9988 dpi, so 600 comes back only with
    // rounding.
    QCOMPARE(canvas.PixelsPerInchX(), 600);
    QCOMPARE(canvas.PixelsPerInchY(), 600);
    canvas.SetFontSize(10);
    QCOMPARE(canvas.FontSize(), 10);
    // That is about 83 pixels; at 96 dpi it would be about 13.
    QVERIFY(canvas.TextHeight(QStringLiteral("A")) > 60); // 10 points at 600 dpi
}

// Also creates the application object, which Qt needs before fonts can be used.
QTEST_MAIN(TestPainterSurface)
#include "tst_paintersurface.moc"
