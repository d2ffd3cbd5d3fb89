#include "discdrawing.h"
#include "lamp.h"
#include "ringplan.h"
#include "titles.h"

#include <QTest>

using strobe::Lamp;
using strobe::LampKind;
using strobe::Selection;

Q_DECLARE_METATYPE(Lamp)

namespace {

const Lamp kMains{};
const Lamp kLed{LampKind::Led, 0};
Lamp strobeAt(double rate)
{
    return {LampKind::FixedRate, rate};
}

// A disc's rings in short: the wedges drawn, "x" and the pitches per flash for a fine ring,
// "g" for a ring with a gap; "133 134" is a dual pair.
QString rings(const strobe::DiscPlan &plan, bool dual)
{
    QStringList parts;
    for (const strobe::RingPlan &ring : plan.rings) {
        QString part = QString::number(ring.wedges);
        if (ring.pitches > 1)
            part += QStringLiteral("x%1").arg(ring.pitches);
        if (ring.gapBands != 0 && !dual)
            part += QLatin1Char('g');
        parts.append(part);
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace

// The band model as values, under every lamp, against counts worked out by hand.
class TestRingPlan : public QObject
{
    Q_OBJECT

private slots:
    void lamps_data();
    void lamps();
    void flashRates_data();
    void flashRates();
    void fineRingSpeeds();
    void wrappersKeepTheWindowsValues();
    void drift_data();
    void drift();
    void outOfRange_data();
    void outOfRange();
};

void TestRingPlan::lamps_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("customRpm");
    QTest::addColumn<Lamp>("lamp");
    QTest::addColumn<int>("hz");
    QTest::addColumn<bool>("dual");
    QTest::addColumn<bool>("fine");
    QTest::addColumn<QString>("expected");

    const int r45 = strobe::Rpm45;
    const int r78 = strobe::Rpm78;
    const int both = strobe::Rpm33And45;
    const int custom = strobe::CustomRpm;
    // 45 rpm at 100 flashes/s: 133.33 bands; 3 x 133.33 = 400 stands still at 45.000.
    QTest::newRow("45, mains 50") << r45 << 0.0 << kMains << 50 << false << false << "131g";
    QTest::newRow("45, mains 50, dual") << r45 << 0.0 << kMains << 50 << true << false << "133 134";
    QTest::newRow("45, mains 50, fine") << r45 << 0.0 << kMains << 50 << false << true << "400x3";
    QTest::newRow("45, mains 50, dual and fine")
        << r45 << 0.0 << kMains << 50 << true << true << "400x3";
    QTest::newRow("45, mains 60, fine") << r45 << 0.0 << kMains << 60 << false << true << "160";
    QTest::newRow("45, strobe 100, fine")
        << r45 << 0.0 << strobeAt(100) << 60 << false << true << "400x3";
    QTest::newRow("45, strobe 120") << r45 << 0.0 << strobeAt(120) << 50 << false << false << "160";
    QTest::newRow("45, strobe 30") << r45 << 0.0 << strobeAt(30) << 50 << false << true << "40";
    QTest::newRow("45, strobe 300") << r45 << 0.0 << strobeAt(300) << 50 << true << true << "400";
    // 45 rpm under an LED on 50 Hz: 66.67 bands; 133 bands show 45.113, 200 show 45.000.
    QTest::newRow("45, LED 50") << r45 << 0.0 << kLed << 50 << false << false << "65g";
    QTest::newRow("45, LED 50, dual") << r45 << 0.0 << kLed << 50 << true << false << "66 67";
    QTest::newRow("45, LED 50, fine") << r45 << 0.0 << kLed << 50 << false << true << "200x3";
    QTest::newRow("45, LED 60") << r45 << 0.0 << kLed << 60 << false << true << "80";
    // 78.26 rpm: 76.67 bands at 100 flashes/s, 3 x 76.67 = 230; 115 under an LED on 50 Hz.
    QTest::newRow("78.26, mains 50, fine")
        << r78 << 0.0 << kMains << 50 << false << true << "230x3";
    QTest::newRow("78.26, LED 50, fine") << r78 << 0.0 << kLed << 50 << false << true << "115x3";
    QTest::newRow("78.26, mains 60, fine") << r78 << 0.0 << kMains << 60 << false << true << "92";
    QTest::newRow("78.26, strobe 300")
        << r78 << 0.0 << strobeAt(300) << 50 << false << false << "230";
    // At 250 flashes/s 3 x 333.33 is 1000 bands, the most a ring may have; at 260 it would
    // be 1040, so the ring keeps its gap.
    QTest::newRow("45, strobe 250, fine")
        << r45 << 0.0 << strobeAt(250) << 50 << false << true << "1000x3";
    QTest::newRow("45, strobe 260, fine")
        << r45 << 0.0 << strobeAt(260) << 50 << false << true << "345g";
    // 37 rpm at 100 flashes/s: 162.16; 324, 486 and 649 bands all miss.
    // 44.943 rpm at 100 flashes/s: 133.50 bands; 267 bands, two pitches a flash, stand at 44.9438.
    QTest::newRow("44.943, mains 50, fine")
        << custom << 44.943 << kMains << 50 << false << true << "267x2";
    // 44.79 rpm at 120 flashes/s: 160.75 bands; 322 (2 pitches) show 44.720 and 482 (3)
    // 44.813, only 643 bands moving 4 pitches a flash show 44.790.
    QTest::newRow("44.79, mains 60, fine")
        << custom << 44.79 << kMains << 60 << false << true << "643x4";
    QTest::newRow("37, mains 50, fine")
        << custom << 37.0 << kMains << 50 << false << true << "160g";
    QTest::newRow("37, mains 50, dual and fine")
        << custom << 37.0 << kMains << 50 << true << true << "162 163";
    QTest::newRow("33.33333, strobe 100")
        << custom << 33.33333 << strobeAt(100) << 50 << false << false << "180";
    QTest::newRow("500, LED 50") << custom << 500.0 << kLed << 50 << false << false << "6";
    QTest::newRow("both, LED 50, dual") << both << 0.0 << kLed << 50 << true << false << "90 66 67";
    QTest::newRow("both, LED 50, fine") << both << 0.0 << kLed << 50 << true << true << "90 200x3";
    QTest::newRow("both, strobe 300")
        << both << 0.0 << strobeAt(300) << 50 << true << false << "540 400";
    // At 62.5 flashes/s 33.3 rpm needs 112.5 bands: its dual partner is 33.3 rpm too.
    QTest::newRow("both, strobe 62.5, dual")
        << both << 0.0 << strobeAt(62.5) << 50 << true << false << "112 113 83 84";
}

void TestRingPlan::lamps()
{
    QFETCH(int, type);
    QFETCH(double, customRpm);
    QFETCH(Lamp, lamp);
    QFETCH(int, hz);
    QFETCH(bool, dual);
    QFETCH(bool, fine);
    QFETCH(QString, expected);
    const Selection selection{type, hz, dual, lamp, fine};
    const strobe::DiscPlan plan = strobe::planDisc(selection, customRpm);
    QCOMPARE(rings(plan, dual), expected);
    for (const strobe::RingPlan &ring : plan.rings) {
        QCOMPARE(ring.ring, int(&ring - plan.rings.data()));
        QCOMPARE(ring.flashes, double(strobe::flashesPerSecond(selection)));
        if (ring.gapBands == 0) // a ring without gap shows its target speed
            QVERIFY(qAbs(ring.achievedRpm / ring.rpm - 1) < 2e-5);
    }
}

void TestRingPlan::flashRates_data()
{
    QTest::addColumn<Lamp>("lamp");
    QTest::addColumn<int>("hz");
    QTest::addColumn<double>("flashes");
    QTest::newRow("mains 50") << kMains << 50 << 100.0;
    QTest::newRow("mains 60") << kMains << 60 << 120.0;
    QTest::newRow("LED 50") << kLed << 50 << 50.0;
    QTest::newRow("LED 60") << kLed << 60 << 60.0;
    QTest::newRow("strobe, mains ignored") << strobeAt(62.5) << 60 << 62.5;
}

void TestRingPlan::flashRates()
{
    QFETCH(Lamp, lamp);
    QFETCH(int, hz);
    QFETCH(double, flashes);
    QCOMPARE(double(strobe::flashesPerSecond(Selection{strobe::Rpm45, hz, false, lamp})), flashes);
}

// A fine ring of n bands moving k pitches a flash shows k x 60 / (n / F), in its text too.
void TestRingPlan::fineRingSpeeds()
{
    const Selection fine{strobe::Rpm78, 50, true, kMains, true};
    const strobe::RingPlan ring = strobe::CalcBands(fine, 0, 0);
    QCOMPARE(ring.bands, 230.0);
    QCOMPARE(ring.pitches, 3);
    QCOMPARE(ring.exactBands, 6000 / 78.26);
    QCOMPARE(ring.achievedRpm, 3 * 60 / (230 / 100.0));
    QCOMPARE(strobe::ringSpeedsText(strobe::planDisc(fine, 0)), QStringLiteral("78.261 rpm"));
}

// The window's fields are a view of the disc: the plan of the ring drawn last.
void TestRingPlan::wrappersKeepTheWindowsValues()
{
    const Selection fine{strobe::Rpm45, 50, false, kLed, true};
    const strobe::DiscFields single = strobe::fieldsOf(strobe::describe(fine, 0, "45 rpm"));
    QCOMPARE(single.fBands, 200.0);
    QCOMPARE(single.iGapBands, 0);
    QCOMPARE(single.fRpm, 45.0);

    const Selection both{strobe::Rpm33And45, 50, true, strobeAt(62.5)};
    const strobe::RingPlan second = strobe::CalcBands(both, 0, 1);
    QCOMPARE(second.rpm, 45.0);
    QCOMPARE(second.bands, 83.0);
    QCOMPARE(second.gapBands, 2);
    // The last of four rings is the 45 rpm ring's partner, one band more.
    const strobe::DiscFields last = strobe::fieldsOf(strobe::describe(both, 0, "33.3 and 45 rpm"));
    QCOMPARE(last.fRpm, 45.0);
    QCOMPARE(last.fBands, 84.0);
    QCOMPARE(last.iGapBands, 2);
}

void TestRingPlan::drift_data()
{
    QTest::addColumn<int>("ring");
    QTest::addColumn<bool>("dual");
    QTest::addColumn<bool>("fine");
    QTest::addColumn<double>("standing");
    QTest::addColumn<double>("drift"); // bands a second on a platter at exactly 45 rpm

    // 45 rpm on 50 Hz: the gap ring drawn at 133.33 bands stands at 45 itself, the dual
    // pair's 133 at 45.113 and 134 at 44.776.
    QTest::newRow("gap ring") << 0 << false << false << 45.0 << 0.0;
    QTest::newRow("133 bands") << 0 << true << false << 45.113 << -0.25;
    QTest::newRow("134 bands") << 1 << true << false << 44.776 << 0.5;
    QTest::newRow("fine 400 bands") << 0 << false << true << 45.0 << 0.0;
}

void TestRingPlan::drift()
{
    QFETCH(int, ring);
    QFETCH(bool, dual);
    QFETCH(bool, fine);
    QFETCH(double, standing);
    QFETCH(double, drift);
    const Selection selection{strobe::Rpm45, 50, dual, kMains, fine};
    const strobe::RingPlan plan = strobe::planDisc(selection, 0).rings.at(ring);
    const double s = strobe::standingRpm(plan);
    QCOMPARE(qRound64(s * 1000), qRound64(standing * 1000));
    const double d = strobe::apparentDrift(s, 45, plan.flashes, plan.pitches);
    QVERIFY2(qAbs(d - drift) < 1e-9, qPrintable(QString::number(d, 'g', 17)));
    // And back: the platter speed that shows this drift.
    QCOMPARE(strobe::platterRpmForDrift(s, d, plan.flashes, plan.pitches), 45.0);
    // A platter 1 % fast under a ring standing at 45 moves k x F / 100 bands a second.
    QCOMPARE(strobe::apparentDrift(45, 45.45, plan.flashes, plan.pitches),
             plan.pitches * plan.flashes / 100);
}

void TestRingPlan::outOfRange_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("customRpm");
    QTest::addColumn<Lamp>("lamp");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected"); // empty: every ring can be drawn

    QTest::newRow("16.66 at 300") << int(strobe::Rpm16) << 0.0 << strobeAt(300) << ""
                                  << "16.66 rpm at 300 flashes/s needs 1080 bands; at most "
                                     "1000 can be drawn";
    QTest::newRow("45 at 1") << int(strobe::Rpm45) << 0.0 << strobeAt(1) << ""
                             << "45 rpm at 1 flashes/s needs 1.333 bands; at least 3 are needed";
    QTest::newRow("33.3 at 1000") << int(strobe::Rpm33) << 0.0 << strobeAt(1000) << ""
                                  << "33.3 rpm at 1000 flashes/s needs 1800 bands; at most 1000 "
                                     "can be drawn";
    QTest::newRow("both, the 45 ring at 2")
        << int(strobe::Rpm33And45) << 0.0 << strobeAt(2) << ""
        << "45 rpm at 2 flashes/s needs 2.667 bands; at least 3 are needed";
    QTest::newRow("custom at 4") << int(strobe::CustomRpm) << 500.0 << strobeAt(4)
                                 << "500 rpm @ 4 flashes/s"
                                 << "500 rpm at 4 flashes/s needs 0.48 bands; at least 3 are "
                                    "needed";
    QTest::newRow("3 bands") << int(strobe::CustomRpm) << 20.0 << strobeAt(1) << ""
                             << "";
    QTest::newRow("1000 bands") << int(strobe::CustomRpm) << 30.0 << strobeAt(500) << ""
                                << "";
    QTest::newRow("10 rpm, LED 50") << int(strobe::CustomRpm) << 10.0 << kLed << ""
                                    << "";
    // The mains lamp keeps every disc it always drew, a single band included.
    QTest::newRow("mains, 6000 rpm") << int(strobe::CustomBands) << 6000.0 << kMains << ""
                                     << "";
}

void TestRingPlan::outOfRange()
{
    QFETCH(int, type);
    QFETCH(double, customRpm);
    QFETCH(Lamp, lamp);
    QFETCH(QString, title);
    QFETCH(QString, expected);
    const Selection selection{type, 50, true, lamp, true};
    const std::optional<strobe::RingPlan> bad = strobe::outOfRangeRing(selection, customRpm);
    QCOMPARE(bad.has_value(), !expected.isEmpty());
    if (bad)
        QCOMPARE(strobe::outOfRangeText(*bad, selection, title), expected);
}

QTEST_APPLESS_MAIN(TestRingPlan)
#include "tst_ringplan.moc"
