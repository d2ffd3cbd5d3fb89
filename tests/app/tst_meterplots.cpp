#include "meter.h"
#include "meterreport.h"
#include "plots/plotframe.h"
#include "plots/polarplot.h"
#include "plots/spectrumplot.h"
#include "plots/speedchart.h"
#include "plots/stripchart.h"
#include "tone.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QTest>
#include <climits>
#include <cmath>
#include <numbers>
#include <optional>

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

// A page that draws nothing and keeps each line of text drawn on it: where it stands, in the
// painter's own coordinates, and the clip it was drawn under.
class TextProbe final : public QPaintDevice
{
public:
    struct Text
    {
        QString text;
        QRectF box;                 // the text's whole advance, in the painter's coordinates
        QRectF onPage;              // the same on the page
        std::optional<QRectF> clip; // in the painter's coordinates
    };

    TextProbe(QSize size, int dpi) : m_size(size), m_dpi(dpi) {}
    QPaintEngine *paintEngine() const override { return &m_engine; }
    const QList<Text> &texts() const { return m_engine.texts; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            return int(m_size.width() * 25.4 / m_dpi);
        case PdmHeightMM:
            return int(m_size.height() * 25.4 / m_dpi);
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return m_dpi;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    struct Engine final : QPaintEngine
    {
        Engine() : QPaintEngine(AllFeatures) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawPath(const QPainterPath &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawLines(const QLineF *, int) override {}
        void drawRects(const QRectF *, int) override {}
        void drawEllipse(const QRectF &) override {}
        void drawTextItem(const QPointF &at, const QTextItem &item) override
        {
            const QFontMetricsF fm(item.font(), painter()->device());
            const QRectF box(at.x(), at.y() - fm.ascent(), fm.horizontalAdvance(item.text()),
                             fm.height());
            std::optional<QRectF> clip;
            if (painter()->hasClipping())
                clip = painter()->clipBoundingRect();
            texts.append({item.text(), box, painter()->transform().mapRect(box), clip});
        }
        Type type() const override { return User; }
        QList<Text> texts;
    };

    QSize m_size;
    int m_dpi;
    mutable Engine m_engine;
};

// The measurement of a tone made from the physics, read through the meter at 16 kHz.
meter::Measurement measured(Tone tone, double seconds)
{
    meter::Settings settings;
    settings.sampleRate = 16000;
    meter::Meter meter(settings);
    tone.rate = settings.sampleRate;
    tone.seconds = seconds;
    meter.push(makeTone(tone));
    return meter.measurement();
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
    void spectrumDrawsALineAtItsListedHeight();
    void speedChartFollowsStepsAndGaps();
    void reportTextIsWhole_data();
    void reportTextIsWhole();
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
    plot.setSpectrum({}, {}, rpm);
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

void TestMeterPlots::spectrumDrawsALineAtItsListedHeight()
{
    // Once a turn at 33⅓ moved to the middle between two of the spectrum's bins, where the
    // bins read a line lowest: 0.04 % peak of wow there.
    Tone tone;
    const meter::Measurement probe = measured(tone, 40);
    QVERIFY(probe.spectrum.size() > 2);
    const double binHz = probe.spectrum[1].hz - probe.spectrum[0].hz;
    const double hz = (std::floor(0.5556 / binHz) + 0.5) * binHz;
    tone.modulations = {{hz, 0.0004}};
    const meter::Measurement m = measured(tone, 40);
    QVERIFY(!m.peaks.empty());
    const meter::Peak &line = m.peaks.front();
    QVERIFY2(std::abs(line.hz - hz) < binHz / 4 && std::abs(line.percent - 0.04) < 0.0008,
             qPrintable(QStringLiteral("%1 Hz, %2 %").arg(line.hz).arg(line.percent)));
    double binned = 0;
    for (const meter::SpectrumPoint &p : m.spectrum)
        binned = std::max(binned, p.percent);
    QVERIFY2(binned < 0.97 * line.percent, qPrintable(QString::number(binned))); // between bins

    SpectrumPlot plot;
    plot.setSpectrum(m.spectrum, m.peaks, 100.0 / 3);
    QRectF area;
    const Extent curve = extentOf(render(plot, 1, &area), plots::kCurveColor);
    // The scale is 0.05 %: the line's top stands at 0.04 / 0.05 of the data area's height.
    const double top = area.bottom() - line.percent / 0.05 * area.height();
    QVERIFY2(std::abs(curve.box.top() - top) < 2,
             qPrintable(QStringLiteral("%1 for %2").arg(curve.box.top()).arg(top)));
}

void TestMeterPlots::speedChartFollowsStepsAndGaps()
{
    // 10 s at +0.10 %, 2 s without tone, 8 s at +0.40 %, ten values a second.
    std::vector<float> speeds(200, 0.1f);
    std::fill(speeds.begin() + 100, speeds.begin() + 120, std::nanf(""));
    std::fill(speeds.begin() + 120, speeds.end(), 0.4f);
    SpeedChart chart;
    chart.setSeconds(20);
    chart.setTolerance(0.1);
    chart.setHistory(speeds, 10);
    const auto [low, high] = chart.range();
    QVERIFY2(low <= 0.09 && low >= 0 && high >= 0.41 && high < 0.6,
             qPrintable(QStringLiteral("%1 to %2").arg(low).arg(high)));
    QRectF area;
    const QImage image = render(chart, 1, &area);
    const auto yOf = [&](double v) {
        return area.bottom() - (v - low) / (high - low) * area.height();
    };
    const Extent curve = extentOf(image, plots::kCurveColor);
    QVERIFY(std::abs(curve.box.top() - yOf(0.4)) < 2.5);
    QVERIFY2(std::abs(curve.box.bottom() - yOf(0.1)) < 2.5,
             qPrintable(QStringLiteral("%1 for %2 (%3 to %4)")
                            .arg(curve.box.bottom())
                            .arg(yOf(0.1))
                            .arg(low)
                            .arg(high)));
    // Nothing is drawn across the gap, 10 to 8 s ago.
    int inGap = 0;
    for (int x = int(area.right() - 9.8 / 20 * area.width());
         x < int(area.right() - 8.2 / 20 * area.width()); ++x)
        for (int y = int(area.top()); y < int(area.bottom()); ++y)
            inGap += image.pixelColor(x, y) == plots::kCurveColor ? 1 : 0;
    QCOMPARE(inGap, 0);
}

void TestMeterPlots::reportTextIsWhole_data()
{
    QTest::addColumn<meterreport::Page>("page");
    QTest::newRow("PNG") << meterreport::Page::Png;
    QTest::newRow("PDF") << meterreport::Page::Pdf;
}

// No text of a saved report is cut by the box it is drawn in, nor runs off the page.
void TestMeterPlots::reportTextIsWhole()
{
    QFETCH(meterreport::Page, page);
    Tone tone;
    tone.speedError = 0.002;
    tone.modulations = {{100.0 / 3 / 60, 0.001}, {5, 0.0005}};
    const meter::Measurement m = measured(tone, 12);
    StripChart strip;
    strip.setHistory(m.history, m.historyRateHz);
    SpeedChart speed;
    speed.setHistory(m.speedHistory, m.speedHistoryRateHz);
    SpectrumPlot spectrum;
    spectrum.setSpectrum(m.spectrum, m.peaks, m.nominalRpm);
    PolarPlot polar;
    polar.setProfile(m.polar);
    TextProbe probe(meterreport::pageSize(page), meterreport::pageDpi(page));
    {
        QPainter painter(&probe);
        meterreport::drawPage(painter, page, {QStringLiteral("tone.wav"), 16000, false}, m,
                              {strip, speed, spectrum, polar});
    }
    QStringList all;
    const QRectF sheet(QPointF(0, 0), meterreport::pageSize(page));
    for (const TextProbe::Text &text : probe.texts()) {
        all.append(text.text);
        if (text.clip)
            QVERIFY2(text.clip->adjusted(-0.5, -0.5, 0.5, 0.5).contains(text.box),
                     qPrintable(QStringLiteral("\"%1\" cut at %2 to %3")
                                    .arg(text.text)
                                    .arg(text.clip->left())
                                    .arg(text.clip->right())));
        QVERIFY2(sheet.contains(text.onPage), qPrintable(text.text));
    }
    const QString joined = all.join(QLatin1Char(' '));
    QVERIFY2(joined.contains(QStringLiteral("Deviation over one turn")), qPrintable(joined));
    QVERIFY(joined.contains(QStringLiteral("outward is fast")));
}

QTEST_MAIN(TestMeterPlots)
#include "tst_meterplots.moc"
