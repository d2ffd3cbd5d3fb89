#include "disclayout.h"
#include "labelledrings.h"
#include "paintersurface.h"
#include "recordingsurface.h"
#include "ringplan.h"
#include "selection.h"
#include "strobedisc.h"

#include <QPainter>
#include <QTest>
#include <cmath>
#include <numbers>

using strobe::Selection;

namespace {

Selection withSpeeds(std::vector<double> speeds, int hz = 50)
{
    Selection selection{strobe::Rpm45, hz, false};
    selection.speeds = std::move(speeds);
    return selection;
}

Selection lampTest(int type)
{
    Selection selection{type, 50, false};
    selection.lampTest = true;
    return selection;
}

QList<double> exactBands(const strobe::DiscPlan &plan)
{
    QList<double> bands;
    for (const strobe::RingPlan &ring : plan.rings)
        bands.append(ring.exactBands);
    return bands;
}

// A surface that measures text as an image at `dpi` with the disc's font does.
struct ImageSurface
{
    explicit ImageSurface(int dpi) : probe(1, 1, QImage::Format_RGB32)
    {
        probe.setDotsPerMeterX(qRound(dpi / 0.0254));
        probe.setDotsPerMeterY(qRound(dpi / 0.0254));
        painter.begin(&probe);
        QFont font = surface::discFont();
        font.setPointSize(8);
        painter.setFont(font);
        canvas = std::make_unique<surface::PainterSurface>(painter);
    }
    QImage probe;
    QPainter painter;
    std::unique_ptr<surface::PainterSurface> canvas;
};

} // namespace

// Several speeds and the lamp test: one labelled ring each, at its exact band count, laid out
// in its gap and fitted by the rule of the check rings.
class TestLabelledRings : public QObject
{
    Q_OBJECT

private slots:
    void bandCounts_data();
    void bandCounts();
    void speedList_data();
    void speedList();
    void ringsThatFit_data();
    void ringsThatFit();
    void fitMeasuresNoLabel();
    void labelsStayInTheirGaps_data();
    void labelsStayInTheirGaps();
};

void TestLabelledRings::bandCounts_data()
{
    QTest::addColumn<Selection>("selection");
    QTest::addColumn<QList<double>>("bands"); // 60 x flashes / rpm
    QTest::addColumn<QList<double>>("flashes");

    QTest::newRow("33 1/3, 45, 78.26 on 50 Hz")
        << withSpeeds({100.0 / 3, 45, 78.26}) << QList<double>{180, 6000.0 / 45, 6000 / 78.26}
        << QList<double>{100, 100, 100};
    QTest::newRow("77.92 on 60 Hz")
        << withSpeeds({77.92}, 60) << QList<double>{7200 / 77.92} << QList<double>{120};
    // Each lamp test ring has its own rate: 60 x 50 / 33 1/3 = 90, and so on.
    QTest::newRow("lamp test, 33 1/3")
        << lampTest(strobe::Rpm33) << QList<double>{90, 108, 180, 216}
        << QList<double>{50, 60, 100, 120};
    QTest::newRow("lamp test, 45")
        << lampTest(strobe::Rpm45) << QList<double>{3000.0 / 45, 80, 6000.0 / 45, 160}
        << QList<double>{50, 60, 100, 120};
    QTest::newRow("lamp test, 78.26")
        << lampTest(strobe::Rpm78)
        << QList<double>{3000 / 78.26, 3600 / 78.26, 6000 / 78.26, 7200 / 78.26}
        << QList<double>{50, 60, 100, 120};
    // Check rings come first: a selection holding both draws the check rings.
    Selection both = withSpeeds({33});
    both.checkRings = {0};
    QTest::newRow("check rings before speeds")
        << both << QList<double>{6000.0 / 45} << QList<double>{100};
    // The lamp test is for one speed: "33.3 and 45 rpm" draws its own rings.
    QTest::newRow("no lamp test for two speeds")
        << lampTest(strobe::Rpm33And45) << QList<double>{180, 6000.0 / 45}
        << QList<double>{100, 100};
}

void TestLabelledRings::bandCounts()
{
    QFETCH(Selection, selection);
    QFETCH(QList<double>, bands);
    QFETCH(QList<double>, flashes);
    const strobe::DiscPlan plan = strobe::planDisc(selection, 0);
    const QList<double> got = exactBands(plan);
    QCOMPARE(got.size(), bands.size());
    for (qsizetype i = 0; i < got.size(); ++i) {
        QVERIFY2(std::abs(got[i] - bands[i]) < 1e-9, qPrintable(QString::number(got[i], 'g', 12)));
        QCOMPARE(plan.rings[std::size_t(i)].flashes, flashes[i]);
        // Drawn at the exact count, each stands still at its target.
        if (!plan.rings[std::size_t(i)].label.isEmpty())
            QCOMPARE(strobe::standingRpm(plan.rings[std::size_t(i)]),
                     plan.rings[std::size_t(i)].rpm);
    }
}

void TestLabelledRings::speedList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result"); // the labels, or the refusal

    QTest::newRow("three") << " 33.3333333, 45 ,78.26"
                           << "33.333 rpm|45 rpm|78.26 rpm";
    QTest::newRow("ends of the range") << "8,500"
                                       << "8 rpm|500 rpm";
    QTest::newRow("empty") << " "
                           << "the list is empty: give at least one speed";
    QTest::newRow("empty place") << "45,,78"
                                 << "an empty place between commas";
    QTest::newRow("not a number") << "45,fast"
                                  << "\"fast\" is not a number";
    QTest::newRow("comma decimal") << "33,3"
                                   << "\"3\" rpm lies outside 8 to 500 rpm";
    QTest::newRow("too fast") << "501"
                              << "\"501\" rpm lies outside 8 to 500 rpm";
    QTest::newRow("too slow") << "7.9"
                              << "\"7.9\" rpm lies outside 8 to 500 rpm";
    // Two speeds that label alike would be two rings named the same.
    QTest::newRow("twice as labelled") << "33.3333,33.33334"
                                       << "\"33.33334\" rpm is given twice";
    QStringList typed;
    QStringList labels;
    for (int rpm = 8; rpm < 8 + strobe::kMaxListRings; ++rpm) {
        typed.append(QString::number(rpm));
        labels.append(QStringLiteral("%1 rpm").arg(rpm));
    }
    QTest::newRow("as many as a list takes") << typed.join(u',') << labels.join(u'|');
    QTest::newRow("one more") << typed.join(u',') + ",100"
                              << "65 speeds are more than one disc takes: give at most 64";
}

void TestLabelledRings::speedList()
{
    QFETCH(QString, text);
    QFETCH(QString, result);
    const auto parsed = strobe::parseSpeedList(text);
    if (const auto *why = std::get_if<QString>(&parsed)) {
        QCOMPARE(*why, result);
        return;
    }
    QStringList labels;
    for (const double rpm : std::get<std::vector<double>>(parsed))
        labels.append(strobe::speedLabel(rpm));
    QCOMPARE(labels.join('|'), result);
}

void TestLabelledRings::ringsThatFit_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<double>("ringWidth");
    QTest::addColumn<int>("fit");

    // The recording surface's title "Several speeds @ 50 Hz" is 154 x 13 pixels, 39 over the
    // middle: its far corners lie 86.3 pixels off it. At 96 dpi (12 pixels a unit) ring k's
    // white centre has a radius of 236 - Trunc((2.5 k + 3) x 12): 110 for ring 3, 80 for 4.
    QTest::newRow("window") << 472 << 0 << 0.25 << 4;
    // At 600 dpi (75 a unit) the spindle circle, 168 across, binds: its box starts 1964 in,
    // ring 9's centre 1912 in, ring 10's 2062.
    QTest::newRow("file") << 4096 << 600 << 0.25 << 10;
    // 300 mm at 600 dpi: 7086 pixels, the spindle's box 3459 in. Ring 17's centre is
    // Trunc(45.5 x 75) = 3412 in, ring 18's 3600.
    QTest::newRow("300 mm") << 7086 << 600 << 0.25 << 18;
    // Bands of one unit, a unit and a half apart: ring k's centre Trunc((1.5 k + 2) x 75) in,
    // 3412 for ring 29, 3525 for ring 30 (18 pixels off the middle).
    QTest::newRow("300 mm, narrow rings") << 7086 << 600 << 0.125 << 30;
}

void TestLabelledRings::ringsThatFit()
{
    QFETCH(int, size);
    QFETCH(int, dpi);
    QFETCH(double, ringWidth);
    QFETCH(int, fit);
    RecordingSurface surface;
    std::vector<double> speeds;
    for (int i = 0; i < fit; ++i)
        speeds.push_back(20 + i);
    strobe::DiscDescription disc{withSpeeds(speeds), 0, "Several speeds @ 50 Hz"};
    disc.selection.ringWidth = ringWidth;
    QCOMPARE(strobe::labelledRingsThatFit(surface, size, dpi, disc), fit);
    QCOMPARE(strobe::labelledRingsRefusal(surface, size, dpi, disc, "here"), QString());
    QCOMPARE(surface.FontSize(), 8);

    // One more is refused, naming the limit and the speed left out.
    disc.selection.speeds.push_back(99);
    QCOMPARE(strobe::labelledRingsRefusal(surface, size, dpi, disc, "here"),
             QStringLiteral("%1 speed rings do not fit here with the title \u201cSeveral speeds "
                            "@ 50 Hz\u201d: at most %2 do; the first left out is 99 rpm")
                 .arg(fit + 1)
                 .arg(fit));
}

// Deciding how many rings fit measures the title and the speeds line, never a label: a list of
// 64 speeds is refused at the cost of one of 4.
void TestLabelledRings::fitMeasuresNoLabel()
{
    // On 300 pixels at 96 dpi ring 1's white centre, 84 pixels across, misses the title's far
    // corners 86.3 pixels off the middle: one ring fits.
    for (const bool dual : {false, true}) {
        QList<qsizetype> measurements;
        for (const int asked : {4, strobe::kMaxListRings}) {
            std::vector<double> speeds;
            QStringList labels;
            for (int i = 0; i < asked; ++i) {
                speeds.push_back(20 + i);
                labels.append(strobe::speedLabel(speeds.back()));
            }
            strobe::DiscDescription disc{withSpeeds(speeds), 0, "Several speeds @ 50 Hz"};
            disc.selection.dualRing = dual;
            RecordingSurface surface;
            const QString refusal = strobe::labelledRingsRefusal(surface, 300, 0, disc, "here");
            QVERIFY2(refusal.contains("at most 1 do"), qPrintable(refusal));
            for (const QString &text : surface.measured())
                QVERIFY2(!labels.contains(text), qPrintable(text));
            measurements.append(surface.measured().size());
        }
        QCOMPARE(measurements[1], measurements[0]);
    }
}

void TestLabelledRings::labelsStayInTheirGaps_data()
{
    QTest::addColumn<Selection>("selection");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<bool>("curved");

    Selection narrow = withSpeeds({16, 100.0 / 3, 45, 78});
    narrow.ringWidth = 0.125;
    QTest::newRow("speeds, window") << withSpeeds({100.0 / 3, 45, 78.26}) << 472 << 0 << false;
    QTest::newRow("speeds, narrow, file") << narrow << 4096 << 600 << false;
    // "100 flashes/s: 50 Hz mains, neon, ..." is far wider than a straight line in the band
    // can be: it follows the ring, word by word.
    QTest::newRow("lamp test, window") << lampTest(strobe::Rpm33) << 472 << 0 << true;
    QTest::newRow("lamp test, file") << lampTest(strobe::Rpm78) << 4096 << 600 << true;
}

// Every text cell of a label lies within its ring's band, widened by the white around it,
// and inside the ring's gap, which the wedges leave out; the pieces spell the label.
void TestLabelledRings::labelsStayInTheirGaps()
{
    QFETCH(Selection, selection);
    QFETCH(int, size);
    QFETCH(int, dpi);
    QFETCH(bool, curved);
    ImageSurface image(96);
    strobe::DrawSurface &surface = *image.canvas;
    const strobe::DiscDescription disc{selection, 0, "T"};
    const strobe::DiscLayout layout = strobe::layOutDisc(surface, size, dpi, disc);
    const double half = size / 2.0;
    const int unit = (dpi != 0 ? dpi : 96) / 8;
    const double width = selection.ringWidth * 8;
    std::size_t piece = 0;
    for (const strobe::RingLayout &ring : layout.rings) {
        const strobe::RingPlan &plan = ring.plan;
        const double outerInset = std::trunc(((width + 0.5) * plan.ring + 1) * unit);
        const double innerInset = std::trunc(((width + 0.5) * plan.ring + 1 + width) * unit);
        const double outer = half - outerInset + unit / 2.0;
        const double inner = half - innerInset - unit / 2.0;
        const double halfGap = std::numbers::pi * plan.gapBands / plan.bands;
        // The wedges leave the gap: the first starts past it, the last ends before it.
        QVERIFY(2 * std::numbers::pi * double(plan.firstWedge) / plan.bands >= halfGap - 1e-9);
        QVERIFY(2 * std::numbers::pi * (double(plan.firstWedge + plan.wedges) - 0.5) / plan.bands <=
                2 * std::numbers::pi - halfGap + 1e-9);
        QStringList spelt;
        while (piece < layout.labels.size() && spelt.join(' ') != plan.label) {
            const strobe::CheckLabel &label = layout.labels[piece++];
            spelt.append(label.text);
            surface.SetFontSize(label.points);
            const int w = surface.TextWidth(label.text);
            const int h = surface.TextHeight(label.text);
            for (const int x : {label.x, label.x + w})
                for (const int y : {label.y, label.y + h}) {
                    const double r = std::hypot(x - half, y - half);
                    QVERIFY2(r <= outer && r >= inner, qPrintable(label.text));
                    QVERIFY2(std::abs(std::atan2(x - half, y - half)) < halfGap,
                             qPrintable(label.text));
                }
        }
        QCOMPARE(spelt.join(' '), plan.label);
        QCOMPARE(spelt.size() > 1, curved);
    }
    QCOMPARE(piece, layout.labels.size());
}

QTEST_MAIN(TestLabelledRings)
#include "tst_labelledrings.moc"
