#include "checkrings.h"
#include "discdrawing.h"
#include "discsession.h"
#include "filelayout.h"
#include "lamp.h"
#include "paintersurface.h"
#include "recordingsurface.h"
#include "titles.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <cmath>
#include <numbers>

using strobe::Lamp;
using strobe::LampKind;
using strobe::Selection;
using Op = RecordingSurface::Op;

Q_DECLARE_METATYPE(Lamp)
Q_DECLARE_METATYPE(std::vector<double>)

namespace {

Selection checking(int type, int hz, std::vector<double> deviations, Lamp lamp = {})
{
    Selection selection{type, hz, false, lamp};
    selection.labelled = strobe::CheckRings{std::move(deviations)};
    return selection;
}

// A surface that measures text as an image at `dpi` with the disc's font of `points` does.
struct ImageSurface
{
    explicit ImageSurface(int dpi, int points = 8) : probe(1, 1, QImage::Format_RGB32)
    {
        probe.setDotsPerMeterX(qRound(dpi / 0.0254));
        probe.setDotsPerMeterY(qRound(dpi / 0.0254));
        painter.begin(&probe);
        QFont font = surface::discFont();
        font.setPointSize(points);
        painter.setFont(font);
        canvas = std::make_unique<surface::PainterSurface>(painter);
    }
    QImage probe;
    QPainter painter;
    std::unique_ptr<surface::PainterSurface> canvas;
};

} // namespace

// Speed-check rings: their band counts and speeds, labels, gaps and how many fit.
class TestCheckRings : public QObject
{
    Q_OBJECT

private slots:
    void plans_data();
    void plans();
    void deviationsNeverShareARing();
    void replaceTheSpeedsOwnRings();
    void lists_data();
    void lists();
    void labels_data();
    void labels();
    void gapHoldsTheLabel_data();
    void gapHoldsTheLabel();
    void labelFitsTheBand();
    void drawnDisc();
    void ringsThatFit_data();
    void ringsThatFit();
    void speedsLineMustFitToo_data();
    void speedsLineMustFitToo();
    void fitWithTheRealFont();
    void ringTheLampCannotShowIsNamed_data();
    void ringTheLampCannotShowIsNamed();
};

void TestCheckRings::plans_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("hz");
    QTest::addColumn<Lamp>("lamp");
    QTest::addColumn<double>("deviation");
    QTest::addColumn<double>("bands");    // to the hundredth
    QTest::addColumn<double>("standing"); // rpm, to the thousandth

    const Lamp mains{};
    const Lamp led{LampKind::Led, 0};
    // 33 1/3 rpm under 100 flashes: 6000 / (33.333 x 0.99) = 181.82 bands, 33.000 rpm.
    QTest::newRow("33.3, -1 %") << int(strobe::Rpm33) << 50 << mains << -1.0 << 181.82 << 33.0;
    QTest::newRow("33.3, +1 %") << int(strobe::Rpm33) << 50 << mains << 1.0 << 178.22 << 33.667;
    QTest::newRow("45, 0 %") << int(strobe::Rpm45) << 50 << mains << 0.0 << 133.33 << 45.0;
    QTest::newRow("45, +0.5 %") << int(strobe::Rpm45) << 50 << mains << 0.5 << 132.67 << 45.225;
    QTest::newRow("45 on 60 Hz, -0.5 %")
        << int(strobe::Rpm45) << 60 << mains << -0.5 << 160.80 << 44.775;
    QTest::newRow("45 under an LED, +1 %")
        << int(strobe::Rpm45) << 50 << led << 1.0 << 66.01 << 45.45;
    QTest::newRow("78.26 at 300 flashes, -10 %")
        << int(strobe::Rpm78) << 50 << Lamp{LampKind::FixedRate, 300} << -10.0 << 255.56 << 70.434;
}

void TestCheckRings::plans()
{
    QFETCH(int, type);
    QFETCH(int, hz);
    QFETCH(Lamp, lamp);
    QFETCH(double, deviation);
    QFETCH(double, bands);
    QFETCH(double, standing);
    const strobe::DiscPlan plan = strobe::planDisc(checking(type, hz, {deviation}, lamp), 0);
    QCOMPARE(plan.rings.size(), std::size_t(1));
    const strobe::RingPlan &ring = plan.rings.front();
    QCOMPARE(ring.checkDeviation, std::optional<double>(deviation));
    QCOMPARE(qRound64(ring.bands * 100), qRound64(bands * 100));
    QCOMPARE(ring.bands, ring.exactBands); // drawn at the fractional count
    QCOMPARE(ring.pitches, 1);
    QCOMPARE(qRound64(ring.achievedRpm * 1000), qRound64(standing * 1000));
    QCOMPARE(qRound64(strobe::standingRpm(ring) * 1000), qRound64(standing * 1000));
    // The error is counted from the selected speed, which the ring keeps as its target.
    QCOMPARE(ring.rpm, strobe::presetRpm(type, 0));
    QVERIFY(qAbs((ring.achievedRpm / ring.rpm - 1) * 100 - deviation) < 1e-9);
}

// Rounded to whole bands, 0 % and +0.5 % at 45 rpm on 50 Hz would both be 133 bands.
void TestCheckRings::deviationsNeverShareARing()
{
    const strobe::DiscPlan plan = strobe::planDisc(checking(strobe::Rpm45, 50, {0, 0.5}), 0);
    QCOMPARE(plan.rings.size(), std::size_t(2));
    QCOMPARE(std::lround(plan.rings[0].bands), std::lround(plan.rings[1].bands));
    QVERIFY(plan.rings[0].bands - plan.rings[1].bands > 0.6);
    QCOMPARE(strobe::ringSpeedsText(plan), QStringLiteral("45.000 rpm, 45.225 rpm"));
}

// Check rings stand in for the speed's rings, whatever the dual and fine options, except on
// the disc of two speeds.
void TestCheckRings::replaceTheSpeedsOwnRings()
{
    Selection selection = checking(strobe::Rpm45, 50, {1, -1, 0});
    selection.dualRing = true;
    selection.fineRings = true;
    const strobe::DiscPlan plan = strobe::planDisc(selection, 0);
    QCOMPARE(plan.rings.size(), std::size_t(3));
    for (std::size_t i = 0; i < plan.rings.size(); ++i) {
        QCOMPARE(plan.rings[i].ring, int(i));
        QCOMPARE(plan.rings[i].pitches, 1); // no fine ring
        QCOMPARE(*plan.rings[i].checkDeviation, strobe::checkRingsOf(selection)[i]);
    }
    QVERIFY(plan.rings[0].bands < plan.rings[2].bands); // outermost first, in the given order

    selection.type = strobe::Rpm33And45;
    const strobe::DiscPlan both = strobe::planDisc(selection, 0);
    QCOMPARE(both.rings.size(), std::size_t(2)); // 180, then 400 bands fine
    QVERIFY(!both.rings[0].checkDeviation && !both.rings[1].checkDeviation);

    // A custom speed is checked around itself.
    const strobe::DiscPlan custom = strobe::planDisc(checking(strobe::CustomRpm, 50, {2}), 50);
    QCOMPARE(qRound64(custom.rings.front().achievedRpm * 1000), 51000);
}

void TestCheckRings::lists_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::vector<double>>("expected");
    QTest::addColumn<QString>("problem"); // empty when the list reads

    const std::vector<double> none;
    QTest::newRow("default") << strobe::defaultCheckListText()
                             << std::vector<double>{-1, -0.5, 0, 0.5, 1} << "";
    QTest::newRow("no blanks, exponent") << "-1,5e-1,+10" << std::vector<double>{-1, 0.5, 10} << "";
    QTest::newRow("limits") << " -10 , 10 " << std::vector<double>{-10, 10} << "";
    QTest::newRow("minus zero is zero") << "-0, 1" << std::vector<double>{0, 1} << "";
    QTest::newRow("hundredths") << "0.01, -2.35" << std::vector<double>{0.01, -2.35} << "";
    QTest::newRow("empty") << "  " << none << "the list is empty: give at least one deviation";
    QTest::newRow("empty place") << "1,,2" << none << "an empty place between commas";
    QTest::newRow("trailing comma") << "1, 2," << none << "an empty place between commas";
    QTest::newRow("comma decimal") << "0,5 %" << none << "\"5 %\" is not a number";
    QTest::newRow("word") << "-1, fast" << none << "\"fast\" is not a number";
    QTest::newRow("above +10") << "10.01" << none << "\"10.01\" lies outside -10 to +10";
    QTest::newRow("below -10") << "-11" << none << "\"-11\" lies outside -10 to +10";
    QTest::newRow("three decimals") << "0.125" << none << "\"0.125\" has more than two decimals";
    QTest::newRow("twice") << "0.5, +.50" << none << "\"+.50\" is given twice";
    QTest::newRow("zero twice") << "0, -0" << none << "\"-0\" is given twice";
    // Within the rounding that lets 0.29 read as 29 hundredths: the value is its label's.
    QTest::newRow("a hair off zero") << "1e-11, 1" << std::vector<double>{0, 1} << "";
    QTest::newRow("a hair off 0.1") << "0.1000000000001" << std::vector<double>{0.1} << "";
    QTest::newRow("twice, a hair apart")
        << "0.1, 0.1000000000001" << none << "\"0.1000000000001\" is given twice";
}

void TestCheckRings::lists()
{
    QFETCH(QString, text);
    QFETCH(std::vector<double>, expected);
    QFETCH(QString, problem);
    const auto parsed = strobe::parseCheckList(text);
    if (problem.isEmpty()) {
        QVERIFY(parsed);
        QCOMPARE(*parsed, expected);
        // Shown again, the list reads as the same deviations.
        QCOMPARE(strobe::parseCheckList(strobe::checkListText(expected)).value(), expected);
    } else {
        QVERIFY(!parsed);
        QCOMPARE(parsed.error().what, QStringLiteral("check"));
        QCOMPARE(parsed.error().words, problem);
    }
}

void TestCheckRings::labels_data()
{
    QTest::addColumn<double>("deviation");
    QTest::addColumn<QString>("label");
    QTest::newRow("-1") << -1.0 << "-1.00 %";
    QTest::newRow("+0.5") << 0.5 << "+0.50 %";
    QTest::newRow("0") << 0.0 << "0.00 %";
    QTest::newRow("-0") << -0.0 << "0.00 %";
    QTest::newRow("+10") << 10.0 << "+10.00 %";
    QTest::newRow("-0.05") << -0.05 << "-0.05 %";
    QTest::newRow("2.35") << 2.35 << "+2.35 %";
}

void TestCheckRings::labels()
{
    QFETCH(double, deviation);
    QFETCH(QString, label);
    QCOMPARE(strobe::checkLabel(deviation), label);
}

void TestCheckRings::gapHoldsTheLabel_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("deviation");
    QTest::addColumn<int>("ring");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("gap");       // pitches
    QTest::addColumn<int>("first");     // first wedge drawn
    QTest::addColumn<int>("wedges");    // wedges drawn
    QTest::addColumn<QList<int>>("at"); // label's top-left corner

    // The recording surface's labels are 7 pixels a character wide: "+0.50 %" is 49.
    // 472 pixels at 96 dpi, ring 0: inner radius (472 - 2 x 36) / 2 = 200, 132.67 bands, a
    // pitch of 9.47 pixels: 49 pixels need 6 pitches, and one to spare makes 7. The wedges
    // from pitch 3.5 to 132.67 - 3.5 are 4 to 128. The label sits in the band 24 pixels
    // high, 5.5 down from its inner edge at 436.
    QTest::newRow("45, +0.5 %, window")
        << int(strobe::Rpm45) << 0.5 << 0 << 472 << 0 << 7 << 4 << 125 << QList<int>{211, 441};
    // Ring 4 there: inner radius 236 - 156 = 80, a pitch of 3.79: 13 pitches, 14 with the one
    // to spare, leaving wedges 7 to floor(132.67 - 7 - 0.5) = 125.
    QTest::newRow("45, +0.5 %, window, ring 4")
        << int(strobe::Rpm45) << 0.5 << 4 << 472 << 0 << 14 << 7 << 119 << QList<int>{211, 321};
    // 4096 pixels at 600 dpi, ring 0: inner radius 1823, 181.82 bands, a pitch of 63.0: one
    // pitch holds "-1.00 %", two make the gap: wedges 1 to 180. The label, 13 high, stands
    // (150 - 13) / 2 below the inner edge at 4096 - 225.
    QTest::newRow("33.3, -1 %, file") << int(strobe::Rpm33) << -1.0 << 0 << 4096 << 600 << 2 << 1
                                      << 180 << QList<int>{2023, 3939};
}

void TestCheckRings::gapHoldsTheLabel()
{
    QFETCH(int, type);
    QFETCH(double, deviation);
    QFETCH(int, ring);
    QFETCH(int, size);
    QFETCH(int, dpi);
    QFETCH(int, gap);
    QFETCH(int, first);
    QFETCH(int, wedges);
    QFETCH(QList<int>, at);

    std::vector<double> deviations(std::size_t(ring + 1), 9.0);
    for (int i = 0; i < ring; ++i)
        deviations[std::size_t(i)] = -9.0 + i; // any others outside it
    deviations.back() = deviation;
    strobe::DiscPlan plan = strobe::planDisc(checking(type, 50, deviations), 0);
    RecordingSurface surface;
    const std::vector<strobe::CheckLabel> labels =
        strobe::layOutLabelledRings(surface, size, dpi, plan);
    QCOMPARE(labels.size(), deviations.size());
    const strobe::RingPlan &laid = plan.rings.back();
    QCOMPARE(laid.gapBands, gap);
    QCOMPARE(laid.firstWedge, std::int64_t(first));
    QCOMPARE(laid.wedges, std::int64_t(wedges));
    const strobe::CheckLabel &label = labels.back();
    QCOMPARE(label.text, strobe::checkLabel(deviation));
    QCOMPARE((QList<int>{label.x, label.y}), at);
    QCOMPARE(label.points, strobe::titleFontPoints(8, dpi));
    QCOMPARE(surface.FontSize(), 8); // left as it was found
}

// A title font too tall for the band shrinks to the largest size that fits it.
void TestCheckRings::labelFitsTheBand()
{
    ImageSurface image(96, 30);
    strobe::DiscPlan plan = strobe::planDisc(checking(strobe::Rpm45, 50, {-1}), 0);
    const int band = 24; // two units of 12 pixels
    const std::vector<strobe::CheckLabel> labels =
        strobe::layOutLabelledRings(*image.canvas, 472, 0, plan);
    QCOMPARE(labels.size(), std::size_t(1));
    const int points = labels.front().points;
    QVERIFY(points < 30);
    image.canvas->SetFontSize(points);
    QVERIFY(image.canvas->TextHeight(labels.front().text) <= band);
    image.canvas->SetFontSize(points + 1);
    QVERIFY(image.canvas->TextHeight(labels.front().text) > band);
}

// What DrawDisc draws for check rings: wedges that leave the gap, labels, title and the
// speeds line of the standing speeds.
void TestCheckRings::drawnDisc()
{
    // As the window makes it: the type, the dual option, then the rings.
    strobe::DiscSession session;
    session.chooseType(strobe::Rpm45);
    session.chooseDualRing(true);
    session.chooseLabelledRings(strobe::CheckRings{{-1, 0, 1}});
    const Selection &selection = session.selection();
    RecordingSurface surface;
    strobe::DrawDisc(surface, 472, 0, session.disc());
    const strobe::DiscFields disc = strobe::fieldsOf(session.disc());

    strobe::DiscPlan plan = strobe::planDisc(selection, 0);
    RecordingSurface measure;
    strobe::layOutLabelledRings(measure, 472, 0, plan);
    qsizetype wedges = 0;
    for (const strobe::RingPlan &ring : plan.rings)
        wedges += ring.wedges;
    QCOMPARE(surface.callsOf(Op::Pie).size(), wedges);

    // No wedge of ring 0 reaches into its gap: none points within g / 2 pitches of the bottom.
    const strobe::RingPlan &outer = plan.rings.front();
    const double halfGap = outer.gapBands / 2.0 * 2 * std::numbers::pi / outer.bands;
    for (const auto &pie : surface.callsOf(Op::Pie)) {
        if (pie.args[0] != 12)
            continue; // another ring's box
        for (const int k : {4, 6}) {
            const double angle = std::atan2(pie.args[k] - 236.0, pie.args[k + 1] - 236.0);
            QVERIFY2(std::abs(angle) >= halfGap - 0.01, qPrintable(QString::number(angle)));
        }
    }

    QStringList texts;
    for (const auto &call : surface.callsOf(Op::TextOut))
        texts.append(call.text);
    QCOMPARE(texts, (QStringList{"-1.00 %", "0.00 %", "+1.00 %", "45 rpm @ 50 Hz",
                                 "44.550 rpm, 45.000 rpm, 45.450 rpm"}));
    QCOMPARE(disc.sRingSpeeds, texts.last());
    QCOMPARE(disc.fBands, plan.rings.back().bands);
}

void TestCheckRings::ringsThatFit_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("fit");

    // The recording surface's title "45 rpm @ 50 Hz" is 98 x 13 pixels, at 236 - 39 over the
    // middle: its corners lie 62.6 pixels from it. At 96 dpi the white centre inside ring k
    // has a radius of 236 - Trunc((2.5 k + 3) x 12): 80 for ring 4, 50 for ring 5.
    QTest::newRow("window") << 472 << 0 << "45 rpm @ 50 Hz" << 5;
    // 175 pixels wide, its corners 96.3 off the middle: ring 3 (110) holds it, ring 4 not.
    QTest::newRow("window, long title") << 472 << 0 << "78.26 rpm @ 300 flashes/s" << 4;
    // At 600 dpi ring 9's centre, 2048 - 1912 = 136, still holds it and the spindle circle
    // 168 pixels across; ring 10's inset, 2062, is past the middle.
    QTest::newRow("file") << 4096 << 600 << "45 rpm @ 50 Hz" << 10;
    // On 160 pixels not even ring 0's centre, 88 across, holds the title's 98 pixels.
    QTest::newRow("small") << 160 << 0 << "45 rpm @ 50 Hz" << 0;
}

void TestCheckRings::ringsThatFit()
{
    QFETCH(int, size);
    QFETCH(int, dpi);
    QFETCH(QString, title);
    QFETCH(int, fit);
    RecordingSurface surface;
    strobe::DiscDescription disc{checking(strobe::Rpm45, 50, std::vector<double>(fit, 0)), 0,
                                 title};
    std::vector<double> deviations(std::size_t(fit), 0.0);
    for (std::size_t i = 0; i < deviations.size(); ++i)
        deviations[i] = double(i);
    disc.selection.labelled = strobe::CheckRings{deviations};
    QCOMPARE(strobe::labelledRingsThatFit(surface, size, dpi, disc), fit);
    QCOMPARE(surface.FontSize(), 8);
    QCOMPARE(strobe::labelledRingsRefusal(surface, size, dpi, disc, "here")
                 .value_or(strobe::Refusal{})
                 .words,
             QString());
    deviations.push_back(-5);
    disc.selection.labelled = strobe::CheckRings{deviations};
    const QString refusal = strobe::labelledRingsRefusal(surface, size, dpi, disc, "here")
                                .value_or(strobe::Refusal{})
                                .words;
    QCOMPARE(refusal, fit == 0 ? QStringLiteral("No speed-check ring fits here with the title "
                                                "\u201c%1\u201d")
                                     .arg(title)
                               : QStringLiteral("%1 speed-check rings do not fit here with the "
                                                "title \u201c%2\u201d: at most %3 do")
                                     .arg(fit + 1)
                                     .arg(title)
                                     .arg(fit));
}

void TestCheckRings::speedsLineMustFitToo_data()
{
    QTest::addColumn<std::vector<double>>("deviations");
    QTest::addColumn<bool>("dual");
    QTest::addColumn<int>("fit");

    // With the dual option the speeds line stands three text heights under the middle, 13
    // pixels high, 7 pixels a character: "45.000 rpm" and 12 characters more a ring, so its
    // bottom corners lie (35 + 42 (n - 1), 52) off the middle. Three rings: (119, 52), 129.9
    // from it, inside ring 2's centre of 140; four: (161, 52), 169.2, outside ring 3's 110.
    const std::vector<double> five{0, 1, 2, 3, 4};
    QTest::newRow("five, without the speeds line") << five << false << 5;
    QTest::newRow("five, with it") << five << true << 3;
    QTest::newRow("three, with it") << std::vector<double>{0, 1, 2} << true << 3;
    QTest::newRow("one, with it") << std::vector<double>{-10} << true << 1;
}

// The speeds line lists the rings' standing speeds: the innermost centre must hold it too, or
// it would be written over the rings' bands.
void TestCheckRings::speedsLineMustFitToo()
{
    QFETCH(std::vector<double>, deviations);
    QFETCH(bool, dual);
    QFETCH(int, fit);
    RecordingSurface surface;
    strobe::DiscDescription disc{checking(strobe::Rpm45, 50, deviations), 0, "45 rpm @ 50 Hz"};
    disc.selection.dualRing = dual;
    const auto asked = int(deviations.size());
    QCOMPARE(strobe::labelledRingsThatFit(surface, 472, 0, disc), fit);
    QCOMPARE(surface.FontSize(), 8);
    const QString refusal = strobe::labelledRingsRefusal(surface, 472, 0, disc, "here")
                                .value_or(strobe::Refusal{})
                                .words;
    if (fit >= asked)
        QCOMPARE(refusal, QString());
    else
        QCOMPARE(refusal, QStringLiteral("%1 speed-check rings do not fit here with the title "
                                         "\u201c45 rpm @ 50 Hz\u201d and the speeds line: at "
                                         "most %2 do")
                              .arg(asked)
                              .arg(fit));
}

// With the disc's own font: five rings in the window's 472 pixels, seven on the saved file.
void TestCheckRings::fitWithTheRealFont()
{
    ImageSurface window(96);
    const strobe::DiscDescription shown{checking(strobe::Rpm45, 50, {-1, -0.5, 0, 0.5, 1}), 0,
                                        "45 rpm @ 50 Hz"};
    QCOMPARE(strobe::labelledRingsThatFit(*window.canvas, 472, 0, shown), 5);

    strobe::DiscDescription disc{checking(strobe::Rpm45, 50, {-3, -2, -1, 0, 1, 2, 3}), 0,
                                 "45 rpm @ 50 Hz"};
    QCOMPARE(output::discFileRefusal(disc).value_or(strobe::Refusal{}).words, QString());
    disc.selection.labelled = strobe::CheckRings{{-3, -2, -1, 0, 1, 2, 3, 4}};
    QCOMPARE(output::discFileRefusal(disc).value_or(strobe::Refusal{}).words,
             QStringLiteral("8 speed-check rings do not fit on a disc of 4096 pixels at 600 dpi "
                            "with the title \u201c45 rpm @ 50 Hz\u201d: at most 7 do"));
    // The disc of two speeds has none to fit.
    disc.selection.type = strobe::Rpm33And45;
    QCOMPARE(output::discFileRefusal(disc).value_or(strobe::Refusal{}).words, QString());
}

void TestCheckRings::ringTheLampCannotShowIsNamed_data()
{
    QTest::addColumn<std::vector<double>>("deviations");
    QTest::addColumn<QString>("expected");
    // 16.66 rpm under 300 flashes a second has 1080 bands; a ring checking d % has
    // 1080 / (1 + d / 100): 1090.909 at -1 %, 1086.519 at -0.6 %, 1000 at +8 %.
    QTest::newRow("the first of the list") << std::vector<double>{-1, 0, 1}
                                           << "The -1.00 % speed-check ring of 16.66 rpm at 300 "
                                              "flashes/s needs 1090.909 bands; at most 1000 can "
                                              "be drawn";
    QTest::newRow("-0.6 %") << std::vector<double>{-0.6}
                            << "The -0.60 % speed-check ring of 16.66 rpm at 300 flashes/s needs "
                               "1086.519 bands; at most 1000 can be drawn";
    QTest::newRow("+8 % alone can be drawn") << std::vector<double>{8} << "";
}

// A check ring the lamp cannot show is named by its deviation: its count is not the disc's.
void TestCheckRings::ringTheLampCannotShowIsNamed()
{
    QFETCH(std::vector<double>, deviations);
    QFETCH(QString, expected);
    const Selection selection =
        checking(strobe::Rpm16, 50, deviations, Lamp{LampKind::FixedRate, 300});
    const std::optional<strobe::RingPlan> bad = strobe::outOfRangeRing(selection, 0);
    QCOMPARE(bad ? strobe::outOfRangeText(*bad, selection, "16.66 rpm @ 300 flashes/s") : QString(),
             expected);
}

QTEST_MAIN(TestCheckRings)
#include "tst_checkrings.moc"
