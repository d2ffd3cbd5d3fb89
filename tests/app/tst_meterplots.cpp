#include "plots/plotframe.h"
#include "plots/polarplot.h"
#include "plots/spectrumplot.h"
#include "plots/stripchart.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <cmath>
#include <numbers>

namespace {

constexpr QSize kSize(480, 260);

// Where a colour is drawn, in the plot's own (logical) pixels.
struct Extent
{
    QRectF box; // the pixels of that colour
    int count = 0;
};

Extent extentOf(const QImage &image, const QColor &colour)
{
    Extent e;
    double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) >
                40)
                continue;
            ++e.count;
            left = std::min(left, double(x));
            right = std::max(right, double(x));
            top = std::min(top, double(y));
            bottom = std::max(bottom, double(y));
        }
    const double dpr = image.devicePixelRatio();
    e.box = QRectF(QPointF(left, top) / dpr, QPointF(right + 1, bottom + 1) / dpr);
    return e;
}

template<typename Plot> QImage render(const Plot &plot, double dpr, QRectF *area = nullptr)
{
    QImage image(kSize * dpr, QImage::Format_RGB32);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    plot.paint(painter, QRectF(QPointF(0, 0), kSize));
    if (area)
        *area = plots::dataArea(painter, QRectF(QPointF(0, 0), kSize));
    return image;
}

} // namespace

// The meter's plots put their data where their axes say.
class TestMeterPlots : public QObject
{
    Q_OBJECT

private slots:
    void roundScales_data();
    void roundScales();
    void stripChartSpansItsScaleAndSeconds_data();
    void stripChartSpansItsScaleAndSeconds();
    void spectrumMarksOnceATurn_data();
    void spectrumMarksOnceATurn();
    void eccentricityIsAnOffCentreLoop();
};

void TestMeterPlots::roundScales_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("scale");
    QTest::newRow("0.05 stays") << 0.05 << 0.05;
    QTest::newRow("0.0997 to 0.1") << 0.0997 << 0.1;
    QTest::newRow("0.13 to 0.2") << 0.13 << 0.2;
    QTest::newRow("2.1 to 5") << 2.1 << 5.0;
    QTest::newRow("nothing to the least") << 0.0 << 0.01;
    QTest::newRow("not a number to the least") << std::nan("") << 0.01;
}

void TestMeterPlots::roundScales()
{
    QFETCH(double, value);
    QFETCH(double, scale);
    QCOMPARE(plots::roundUp(value, 0.01), scale);
}

void TestMeterPlots::stripChartSpansItsScaleAndSeconds_data()
{
    QTest::addColumn<double>("dpr");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<double>("historySeconds");
    QTest::newRow("20 s of 60") << 1.0 << 20 << 60.0;
    QTest::newRow("at double scale") << 2.0 << 20 << 60.0;
    // Less history than the chart's width: it starts part of the way across.
    QTest::newRow("15 s in a 30 s chart") << 1.0 << 30 << 15.0;
}

void TestMeterPlots::stripChartSpansItsScaleAndSeconds()
{
    QFETCH(double, dpr);
    QFETCH(int, seconds);
    QFETCH(double, historySeconds);
    // A 0.5 Hz wow of 0.05 % peak, 100 values a second: the scale is ±0.05 %, so the curve
    // touches the top and bottom of the data area.
    std::vector<float> history;
    for (int i = 0; i < int(historySeconds * 100); ++i)
        history.push_back(float(0.05 * std::sin(2 * std::numbers::pi * 0.5 * i / 100.0)));
    StripChart chart;
    chart.setSeconds(seconds);
    chart.setHistory(history, 100);
    QRectF area;
    const Extent curve = extentOf(render(chart, dpr, &area), plots::kCurveColor);
    QVERIFY(curve.count > 0);
    QVERIFY2(std::abs(curve.box.top() - area.top()) < 2.5,
             qPrintable(QString::number(curve.box.top())));
    QVERIFY(std::abs(curve.box.bottom() - area.bottom()) < 2.5);
    QVERIFY(std::abs(curve.box.right() - area.right()) < 2.5);
    const double startsAt =
        area.right() - std::min(1.0, (historySeconds - 0.01) / seconds) * area.width();
    QVERIFY2(std::abs(curve.box.left() - startsAt) < 2.5,
             qPrintable(QStringLiteral("%1 for %2").arg(curve.box.left()).arg(startsAt)));
}

void TestMeterPlots::spectrumMarksOnceATurn_data()
{
    QTest::addColumn<double>("rpm");
    QTest::addColumn<double>("onceHz");
    QTest::addColumn<int>("marks");
    QTest::newRow("33 1/3") << 100.0 / 3 << 0.5556 << 10;
    QTest::newRow("45") << 45.0 << 0.75 << 10;
    QTest::newRow("78") << 78.0 << 1.3 << 10;
}

void TestMeterPlots::spectrumMarksOnceATurn()
{
    QFETCH(double, rpm);
    QFETCH(double, onceHz);
    QFETCH(int, marks);
    SpectrumPlot plot;
    plot.setSpectrum({}, rpm);
    const std::vector<double> marked = plot.markedHz();
    QCOMPARE(int(marked.size()), marks);
    QVERIFY(std::abs(marked.front() - onceHz) < 1e-4);
    QVERIFY(std::abs(marked.back() - marks * onceHz) < 1e-3);

    // The once-a-turn line stands at its place on the logarithmic axis.
    QRectF area;
    const QImage image = render(plot, 1, &area);
    const double x = area.left() + std::log10(onceHz / 0.1) / std::log10(2000.0) * area.width();
    int marked_ = 0;
    for (int dx = -1; dx <= 1; ++dx)
        for (int y = int(area.top()) + 20; y < int(area.bottom()); ++y) {
            const QColor c = image.pixelColor(int(x) + dx, y);
            marked_ += c.red() > 150 && c.blue() < 120 ? 1 : 0;
        }
    QVERIFY2(marked_ > area.height() / 4, qPrintable(QString::number(marked_)));
}

void TestMeterPlots::eccentricityIsAnOffCentreLoop()
{
    // Fast at 90° and slow at 270° by 0.1 %: the loop reaches the outer ring on the right
    // (0.95 of the radius from the centre) and the inner one on the left (0.25).
    std::vector<float> profile;
    for (int i = 0; i < 72; ++i)
        profile.push_back(float(0.1 * std::sin(2 * std::numbers::pi * i / 72)));
    PolarPlot plot;
    plot.setProfile(profile);
    const Extent loop = extentOf(render(plot, 1), plots::kCurveColor);
    QVERIFY(loop.count > 0);
    const double width = loop.box.width(), height = loop.box.height();
    // Across: 0.95 + 0.25 = 1.2 radii; up and down each 0.6 radius and a little more.
    const double radius = width / 1.2;
    QVERIFY2(height > 1.2 * radius * 0.98 && height < 1.4 * radius,
             qPrintable(QStringLiteral("%1 by %2").arg(width).arg(height)));
    const double centreX = loop.box.left() + 0.25 * radius;
    // The loop's middle sits right of the centre, by the 0.35 radius that 0.1 % makes.
    QVERIFY(std::abs(loop.box.center().x() - centreX - 0.35 * radius) < 3);
}

QTEST_MAIN(TestMeterPlots)
#include "tst_meterplots.moc"
