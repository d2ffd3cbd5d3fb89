#include "discdrawing.h"
#include "rastersurface.h"
#include "recordingsurface.h"
#include "ringprobe.h"

#include <QTest>
#include <cmath>
#include <numbers>
#include <optional>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr QRgb kBackground = 0xFF808080; // neither filled nor outlined
constexpr QRgb kFill = 0xFF000000;
constexpr QRgb kPen = 0xFFFFFFFF;

// The shapes' rule stated again in plain floating point, by angles and distances rather
// than by the surface's integer half-planes: a pixel centre inside the ellipse inscribed
// in the centres of the box's pixels and within the sweep is filled; one within half a
// pixel of the outline is the pen's. Pixels that lie within rounding of a boundary are
// reported as undecided.
class Rule
{
public:
    Rule(int x1, int y1, int x2, int y2, std::optional<QPoint> first, std::optional<QPoint> second)
        : cx((x1 + x2) / 2.0), cy((y1 + y2) / 2.0), a((x2 - x1 - 1) / 2.0), b((y2 - y1 - 1) / 2.0),
          m_pie(first.has_value())
    {
        if (!m_pie)
            return;
        from = angleOf(first->x() - cx, first->y() - cy);
        span = std::fmod(angleOf(second->x() - cx, second->y() - cy) - from + 4 * kPi, 2 * kPi);
        if (span < 1e-12)
            span = 2 * kPi; // the same direction twice: the whole ellipse
    }

    // kFill, kPen or kBackground; nothing when undecided.
    std::optional<QRgb> colourAt(int i, int j) const
    {
        const double px = i + 0.5;
        const double py = j + 0.5;
        const double outline = distanceToOutline(px, py);
        if (std::abs(outline - 0.5) < 1e-6)
            return std::nullopt;
        if (outline < 0.5)
            return kPen;
        const double level = std::pow((px - cx) / a, 2) + std::pow((py - cy) / b, 2) - 1;
        if (std::abs(level) < 1e-9)
            return std::nullopt;
        if (level > 0)
            return kBackground;
        if (!m_pie)
            return kFill;
        if (std::hypot(px - cx, py - cy) < 1e-9)
            return std::nullopt;
        const double along = sweepOffset(px, py);
        if (along < 1e-9 || std::abs(along - span) < 1e-9 || along > 2 * kPi - 1e-9)
            return std::nullopt;
        return along <= span ? kFill : kBackground;
    }

private:
    // Angle of a screen vector, counter-clockwise on the screen from +x.
    static double angleOf(double dx, double dy) { return std::atan2(-dy, dx); }

    double sweepOffset(double px, double py) const
    {
        return std::fmod(angleOf(px - cx, py - cy) - from + 4 * kPi, 2 * kPi);
    }

    // Where the ray at angle phi from the centre meets the ellipse.
    QPointF onEllipse(double phi) const
    {
        const double dx = std::cos(phi);
        const double dy = -std::sin(phi);
        const double k = 1 / std::hypot(dx / a, dy / b);
        return {cx + k * dx, cy + k * dy};
    }

    static double toSegment(double px, double py, QPointF p, QPointF q)
    {
        const double lx = q.x() - p.x();
        const double ly = q.y() - p.y();
        const double length2 = lx * lx + ly * ly;
        const double t =
            length2 == 0 ? 0
                         : std::clamp(((px - p.x()) * lx + (py - p.y()) * ly) / length2, 0.0, 1.0);
        return std::hypot(px - p.x() - t * lx, py - p.y() - t * ly);
    }

    double distanceToOutline(double px, double py) const
    {
        const double start = m_pie ? from : 0;
        const double sweep = m_pie ? span : 2 * kPi;
        double best = 1e300;
        if (m_pie) {
            best = std::min(toSegment(px, py, {cx, cy}, onEllipse(start)),
                            toSegment(px, py, {cx, cy}, onEllipse(start + sweep)));
        }
        // A point whose level is far from 1 is far from the ellipse: the ellipse grown or
        // shrunk about its centre by |s - 1| stays that far from it along the shorter axis.
        const double scale = std::hypot((px - cx) / a, (py - cy) / b);
        if (std::abs(scale - 1) * std::min(a, b) > 1.5)
            return best;
        const auto at = [&](double phi) {
            const QPointF e = onEllipse(phi);
            return std::hypot(px - e.x(), py - e.y());
        };
        constexpr int kSamples = 4000;
        double bestPhi = start;
        double bestArc = at(start);
        for (int n = 1; n <= kSamples; ++n) {
            const double phi = start + sweep * n / kSamples;
            if (const double d = at(phi); d < bestArc) {
                bestArc = d;
                bestPhi = phi;
            }
        }
        double lo = std::max(start, bestPhi - sweep / kSamples);
        double hi = std::min(start + sweep, bestPhi + sweep / kSamples);
        for (int n = 0; n < 100; ++n) {
            const double m1 = lo + (hi - lo) / 3;
            const double m2 = hi - (hi - lo) / 3;
            (at(m1) < at(m2) ? hi : lo) = at(m1) < at(m2) ? m2 : m1;
        }
        return std::min({best, bestArc, at((lo + hi) / 2)});
    }

    double cx, cy, a, b;
    bool m_pie;
    double from = 0;
    double span = 2 * kPi;
};

QImage image(int side, QImage::Format format, qreal ratio = 1)
{
    QImage picture(side, side, format);
    if (format == QImage::Format_Mono) {
        picture.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        picture.fill(0);
    } else {
        picture.fill(kBackground);
    }
    picture.setDevicePixelRatio(ratio);
    picture.setDotsPerMeterX(qRound(96 / 0.0254));
    picture.setDotsPerMeterY(qRound(96 / 0.0254));
    return picture;
}

// Forwards to a raster surface and makes it draw every call at once, so that no pie can
// leave anything out.
class EagerSurface final : public strobe::DrawSurface
{
public:
    explicit EagerSurface(surface::RasterSurface &to) : m(to) {}
    void Ellipse(int x1, int y1, int x2, int y2) override
    {
        m.Ellipse(x1, y1, x2, y2);
        m.flush();
    }
    void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override
    {
        m.Pie(x1, y1, x2, y2, x3, y3, x4, y4);
        m.flush();
    }
    void FillRect(int l, int t, int r, int b) override { m.FillRect(l, t, r, b); }
    void TextOut(int x, int y, const QString &text) override { m.TextOut(x, y, text); }
    int TextWidth(const QString &text) override { return m.TextWidth(text); }
    int TextHeight(const QString &text) override { return m.TextHeight(text); }
    int FontSize() const override { return m.FontSize(); }
    void SetFontSize(int points) override { m.SetFontSize(points); }
    int PixelsPerInchX() const override { return m.PixelsPerInchX(); }
    int PixelsPerInchY() const override { return m.PixelsPerInchY(); }
    void SetPenColour(strobe::Colour colour) override { m.SetPenColour(colour); }
    void SetBrushColour(strobe::Colour colour) override { m.SetBrushColour(colour); }

private:
    surface::RasterSurface &m;
};

QImage disc(const strobe::Selection &selection, int size, int dpi, bool eager)
{
    QImage picture = image(size, QImage::Format_Mono);
    surface::RasterSurface canvas(picture, QFont());
    EagerSurface eagerCanvas(canvas);
    strobe::DrawSurface &target = eager ? static_cast<strobe::DrawSurface &>(eagerCanvas) : canvas;
    strobe::DrawDisc(target, size, dpi, strobe::DiscDescription{selection, 0, {}});
    canvas.flush();
    return picture;
}

} // namespace

class TestRasterSurface : public QObject
{
    Q_OBJECT

private slots:
    void shapesFollowTheRule_data();
    void shapesFollowTheRule();
    void drawnAtTheDevicePixels();
    void waitingPiesLeaveTheSamePicture();
    void wedgesStandWhereTheirPointsSay();
    void textCellStartsAtY();
};

void TestRasterSurface::shapesFollowTheRule_data()
{
    QTest::addColumn<QRect>("box"); // x1, y1 as the top left, x2, y2 as the size
    QTest::addColumn<bool>("pie");
    QTest::addColumn<QPoint>("first");
    QTest::addColumn<QPoint>("second");
    const auto box = [](int x1, int y1, int x2, int y2) { return QRect(x1, y1, x2, y2); };

    QTest::newRow("ellipse, even circle") << box(10, 10, 90, 90) << false << QPoint() << QPoint();
    QTest::newRow("ellipse, odd circle") << box(5, 6, 86, 87) << false << QPoint() << QPoint();
    QTest::newRow("ellipse, wide, odd by even")
        << box(3, 20, 98, 60) << false << QPoint() << QPoint();
    QTest::newRow("ellipse, small") << box(40, 40, 45, 46) << false << QPoint() << QPoint();
    QTest::newRow("pie, short sweep, points outside")
        << box(10, 10, 90, 90) << true << QPoint(200, 60) << QPoint(200, 30);
    QTest::newRow("pie, swapped: the long sweep")
        << box(10, 10, 90, 90) << true << QPoint(200, 30) << QPoint(200, 60);
    QTest::newRow("pie, points inside, odd box")
        << box(5, 6, 86, 87) << true << QPoint(60, 70) << QPoint(40, 70);
    QTest::newRow("pie, points inside, swapped")
        << box(5, 6, 86, 87) << true << QPoint(40, 70) << QPoint(60, 70);
    QTest::newRow("pie, far outside")
        << box(10, 10, 90, 90) << true << QPoint(100000, -3) << QPoint(-100000, 7);
    QTest::newRow("pie, a sliver like a disc's wedge")
        << box(2, 2, 101, 101) << true << QPoint(51 + 47, 51 + 470) << QPoint(51 + 70, 51 + 466);
    QTest::newRow("pie, the same point twice: all of it")
        << box(10, 10, 90, 90) << true << QPoint(70, 20) << QPoint(70, 20);
    QTest::newRow("pie, opposite points: the upper half")
        << box(10, 10, 90, 90) << true << QPoint(95, 50) << QPoint(5, 50);
    QTest::newRow("pie, wide ellipse")
        << box(3, 20, 98, 60) << true << QPoint(100, 0) << QPoint(0, 0);
    QTest::newRow("pie, tall ellipse, odd")
        << box(30, 3, 61, 98) << true << QPoint(45, 200) << QPoint(60, 200);
    QTest::newRow("pie, small circle")
        << box(40, 40, 45, 45) << true << QPoint(45, 42) << QPoint(40, 40);
}

// Every pixel of the picture against the rule, on a 32-bit image (fill, outline and the
// untouched background apart) and on a 1-bit one (black where filled and not outlined).
void TestRasterSurface::shapesFollowTheRule()
{
    QFETCH(QRect, box);
    QFETCH(bool, pie);
    QFETCH(QPoint, first);
    QFETCH(QPoint, second);
    const int x1 = box.x(), y1 = box.y(), x2 = box.width(), y2 = box.height();
    const Rule rule(x1, y1, x2, y2, pie ? std::optional(first) : std::nullopt,
                    pie ? std::optional(second) : std::nullopt);

    QImage colour = image(104, QImage::Format_RGB32);
    QImage mono = image(104, QImage::Format_Mono);
    for (QImage *picture : {&colour, &mono}) {
        surface::RasterSurface canvas(*picture, QFont());
        canvas.SetBrushColour(strobe::Colour::Black);
        canvas.SetPenColour(strobe::Colour::White);
        if (pie)
            canvas.Pie(x1, y1, x2, y2, first.x(), first.y(), second.x(), second.y());
        else
            canvas.Ellipse(x1, y1, x2, y2);
    }

    int decided = 0;
    int filled = 0;
    int outlined = 0;
    for (int j = 0; j < 104; ++j)
        for (int i = 0; i < 104; ++i) {
            const std::optional<QRgb> expected = rule.colourAt(i, j);
            if (!expected)
                continue;
            ++decided;
            filled += *expected == kFill;
            outlined += *expected == kPen;
            QVERIFY2(colour.pixel(i, j) == *expected,
                     qPrintable(QStringLiteral("pixel %1, %2: %3, expected %4")
                                    .arg(i)
                                    .arg(j)
                                    .arg(colour.pixel(i, j), 0, 16)
                                    .arg(*expected, 0, 16)));
            QCOMPARE(ringprobe::isDark(mono.pixel(i, j)), *expected == kFill);
        }
    // Undecided are only pixel centres on an edge's line or half a pixel off it.
    QVERIFY2(decided > 104 * 104 * 97 / 100, qPrintable(QString::number(decided)));
    QVERIFY(outlined > 0);
    QVERIFY(filled > 0 || box.width() - box.x() < 8);
}

// At a device pixel ratio of 2 the shapes are drawn at the device's pixels: the same
// picture as their boxes doubled on a plain image.
void TestRasterSurface::drawnAtTheDevicePixels()
{
    QImage scaled = image(200, QImage::Format_RGB32, 2);
    QImage doubled = image(200, QImage::Format_RGB32);
    {
        surface::RasterSurface canvas(scaled, QFont());
        canvas.Ellipse(0, 0, 100, 100);
        canvas.SetBrushColour(strobe::Colour::Black);
        canvas.SetPenColour(strobe::Colour::White);
        canvas.Pie(5, 5, 95, 95, 50, 200, 70, 200);
    }
    {
        surface::RasterSurface canvas(doubled, QFont());
        canvas.Ellipse(0, 0, 200, 200);
        canvas.SetBrushColour(strobe::Colour::Black);
        canvas.SetPenColour(strobe::Colour::White);
        canvas.Pie(10, 10, 190, 190, 100, 400, 140, 400);
    }
    QCOMPARE(scaled.devicePixelRatio(), 2.0);
    scaled.setDevicePixelRatio(1);
    QCOMPARE(scaled, doubled);
}

// Pies wait for the next call and leave out what an ellipse then paints over: the picture
// is the one that drawing each call at once gives.
void TestRasterSurface::waitingPiesLeaveTheSamePicture()
{
    for (const strobe::Selection &selection : {strobe::Selection{strobe::Rpm45, 50, false},
                                               strobe::Selection{strobe::Rpm33And45, 50, true},
                                               strobe::Selection{strobe::Rpm78, 60, true}})
        for (const auto &[size, dpi] : {std::pair{472, 0}, {1001, 300}}) {
            const QImage waiting = disc(selection, size, dpi, false);
            QCOMPARE(waiting, disc(selection, size, dpi, true));
            const int unit = (dpi != 0 ? dpi : 96) / 8; // the rings' middle: 2 units in
            const auto runs =
                ringprobe::darkRuns(waiting, QPointF(size / 2, size / 2), size / 2 - 2 * unit);
            QVERIFY(runs.size() > 70);
        }
}

// The middle of every wedge of the 4096-pixel disc sits where its truncated direction
// points put it, and the ring as a whole is not shifted.
void TestRasterSurface::wedgesStandWhereTheirPointsSay()
{
    const strobe::Selection selection{strobe::Rpm45, 50, false};
    const QImage picture = disc(selection, 4096, 600, false);
    RecordingSurface recorder;
    strobe::DrawDisc(recorder, 4096, 600, strobe::DiscDescription{selection, 0, {}});
    const auto pies = recorder.callsOf(RecordingSurface::Op::Pie);

    const QPointF centre(2048, 2048);
    const auto directionOf = [&](int x, int y) {
        return std::fmod(std::atan2(x - centre.x(), y - centre.y()) * 180 / kPi + 360, 360);
    };
    double worst = 0;
    double bias = 0;
    for (const double radius : {2048 - 100.0, 2048 - 150.0, 2048 - 200.0}) {
        const QList<ringprobe::Run> runs = ringprobe::darkRuns(picture, centre, radius);
        QCOMPARE(runs.size(), pies.size());
        for (qsizetype i = 0; i < pies.size(); ++i) {
            const auto &p = pies[i].args;
            const double expected = (directionOf(p[4], p[5]) + directionOf(p[6], p[7])) / 2;
            const double measured = (runs[i].from + runs[i].to) / 2;
            const double off = (measured - expected) / 180 * kPi * radius;
            worst = std::max(worst, std::abs(off));
            bias += off / pies.size() / 3;
        }
    }
    QVERIFY2(worst < 0.65, qPrintable(QStringLiteral("worst wedge %1 px off").arg(worst)));
    QVERIFY2(std::abs(bias) < 0.05, qPrintable(QStringLiteral("wedges %1 px off").arg(bias)));
}

// Text on a 1-bit image: black ink inside its cell, which starts at y.
void TestRasterSurface::textCellStartsAtY()
{
    QImage picture = image(200, QImage::Format_Mono);
    surface::RasterSurface canvas(picture, QFont());
    canvas.SetFontSize(20);
    canvas.TextOut(10, 50, QStringLiteral("Hg"));
    const int height = canvas.TextHeight(QStringLiteral("Hg"));
    const int width = canvas.TextWidth(QStringLiteral("Hg"));
    QVERIFY(height > 20);
    int top = -1;
    int bottom = -1;
    int left = 200;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (ringprobe::isDark(picture.pixel(x, y))) {
                top = top < 0 ? y : top;
                bottom = y;
                left = std::min(left, x);
            }
    QVERIFY(top >= 50 && top < 50 + height / 3);
    QVERIFY(bottom < 50 + height);
    QVERIFY(left >= 10 && left < 10 + width / 4);
}

QTEST_MAIN(TestRasterSurface)
#include "tst_rastersurface.moc"
