#include "checkrings.h"
#include "drift.h"
#include "ringplan.h"

#include <QTest>
#include <algorithm>
#include <cmath>

using strobe::Lamp;
using strobe::LampKind;
using strobe::Selection;

Q_DECLARE_METATYPE(Selection)
Q_DECLARE_METATYPE(std::vector<double>)

namespace {

Selection with(int type, bool dual, bool fine = false, Lamp lamp = {},
               std::vector<double> check = {})
{
    Selection selection{type, 50, dual, lamp, fine};
    selection.labelled = strobe::CheckRings{std::move(check)};
    return selection;
}

} // namespace

// Reading the platter's speed from a ring that drifts, against cases worked out by hand.
class TestDrift : public QObject
{
    Q_OBJECT

private slots:
    void readings_data();
    void readings();
    void pastAStandstill_data();
    void pastAStandstill();
    void advice_data();
    void advice();
    void taps_data();
    void taps();
    void typedDrift_data();
    void typedDrift();
};

void TestDrift::readings_data()
{
    QTest::addColumn<Selection>("selection");
    QTest::addColumn<int>("ring");
    QTest::addColumn<double>("drift"); // bands a second, positive with the rotation
    QTest::addColumn<double>("rpm");   // to the thousandth
    QTest::addColumn<double>("percent");
    QTest::addColumn<double>("cents"); // to the hundredth

    // 45 rpm on 50 Hz, 100 flashes: the 133-band ring stands at 45.113; 0.25 bands a second
    // against the rotation: 45.113 x (1 - 0.25 / 100) = 45.000.
    QTest::newRow("133 bands, against")
        << with(strobe::Rpm45, true) << 0 << -0.25 << 45.0 << 0.0 << 0.0;
    // The 134-band ring stands at 44.776: 0.5 with the rotation, 44.776 x 1.005 = 45.000.
    QTest::newRow("134 bands, with") << with(strobe::Rpm45, true) << 1 << 0.5 << 45.0 << 0.0 << 0.0;
    // The gap ring is drawn at 133.33 bands and stands at 45 itself.
    QTest::newRow("gap ring, still")
        << with(strobe::Rpm45, false) << 0 << 0.0 << 45.0 << 0.0 << 0.0;
    // 33 1/3 at 180 bands drifting 1 band a second against: 1 % slow, 33.000 rpm,
    // 1200 x log2(0.99) = -17.40 cents.
    QTest::newRow("33.3, 1 % slow")
        << with(strobe::Rpm33, false) << 0 << -1.0 << 33.0 << -1.0 << -17.40;
    // The fine 400-band ring moves 3 pitches a flash: 3 bands a second with the rotation are
    // 3 / (3 x 100) = 1 % fast, 45.450 rpm, +17.23 cents.
    QTest::newRow("fine 400 bands, 1 % fast")
        << with(strobe::Rpm45, false, true) << 0 << 3.0 << 45.45 << 1.0 << 17.23;
    // An LED on 50 Hz: 66 bands stand at 3000 / 66 = 45.455; half a band a second against
    // is 45.455 x (1 - 0.5 / 50) = 45.000.
    QTest::newRow("LED, 66 bands")
        << with(strobe::Rpm45, true, false, {LampKind::Led, 0}) << 0 << -0.5 << 45.0 << 0.0 << 0.0;
    // The -1 % check ring of 33 1/3 stands at 33.000: one band a second with the rotation is
    // 33.330, 0.01 % below the selected 33.333 (-0.17 cents).
    QTest::newRow("check ring -1 %")
        << with(strobe::Rpm33, false, false, {}, {-1, 0, 1}) << 0 << 1.0 << 33.33 << -0.01 << -0.17;
    // Its +1 % ring, at 33.667, still: 1 % fast.
    QTest::newRow("check ring +1 %, still")
        << with(strobe::Rpm33, false, false, {}, {-1, 0, 1}) << 2 << 0.0 << 33.667 << 1.0 << 17.23;
}

void TestDrift::readings()
{
    QFETCH(Selection, selection);
    QFETCH(int, ring);
    QFETCH(double, drift);
    QFETCH(double, rpm);
    QFETCH(double, percent);
    QFETCH(double, cents);
    const strobe::RingPlan plan = strobe::planDisc(selection, 0).rings.at(std::size_t(ring));
    const std::optional<strobe::SpeedReading> read = strobe::readDrift(plan, drift);
    QVERIFY(read);
    const strobe::SpeedReading &reading = *read;
    QCOMPARE(qRound64(reading.platterRpm * 1000), qRound64(rpm * 1000));
    QCOMPARE(qRound64(reading.errorPercent * 100), qRound64(percent * 100));
    QCOMPARE(qRound64(reading.cents * 100), qRound64(cents * 100));
    // The drift the model predicts for that speed is the one read.
    QVERIFY(qAbs(strobe::apparentDrift(strobe::standingRpm(plan), reading.platterRpm, plan.flashes,
                                       plan.pitches) -
                 drift) < 1e-9);
}

void TestDrift::pastAStandstill_data()
{
    QTest::addColumn<Selection>("selection");
    QTest::addColumn<double>("drift"); // bands a second against the rotation

    // A ring drifting k x flashes bands a second against the rotation is on a platter that
    // stands still; more, on one that turns backwards. Neither has an error in cents.
    QTest::newRow("gap ring, stopped") << with(strobe::Rpm45, false) << 100.0;
    QTest::newRow("133 bands, backwards") << with(strobe::Rpm45, true) << 150.0;
    QTest::newRow("fine 400 bands, stopped") << with(strobe::Rpm45, false, true) << 300.0;
    QTest::newRow("LED, backwards")
        << with(strobe::Rpm45, true, false, {LampKind::Led, 0}) << 1e300;
}

void TestDrift::pastAStandstill()
{
    QFETCH(Selection, selection);
    QFETCH(double, drift);
    const strobe::RingPlan plan = strobe::planDisc(selection, 0).rings.at(0);
    QVERIFY(!strobe::readDrift(plan, -drift));
    // Just short of the standstill the platter still turns, slowly.
    const std::optional<strobe::SpeedReading> slow =
        strobe::readDrift(plan, -std::max(1, plan.pitches) * plan.flashes * 0.999);
    QVERIFY(slow && slow->platterRpm > 0 && std::isfinite(slow->cents));
}

void TestDrift::advice_data()
{
    QTest::addColumn<double>("percent");
    QTest::addColumn<QString>("advice");
    QTest::newRow("fast") << 2.1 << "2.10 % fast: turn the pitch down";
    QTest::newRow("slow") << -0.44 << "0.44 % slow: turn the pitch up";
    QTest::newRow("a little fast") << 0.06 << "0.06 % fast: turn the pitch down";
    QTest::newRow("on speed") << 0.049 << "On speed: leave the pitch as it is";
    QTest::newRow("on speed, slow") << -0.049 << "On speed: leave the pitch as it is";
    QTest::newRow("exact") << 0.0 << "On speed: leave the pitch as it is";
}

void TestDrift::advice()
{
    QFETCH(double, percent);
    QFETCH(QString, advice);
    QCOMPARE(strobe::speedAdvice(percent), advice);
}

void TestDrift::taps_data()
{
    QTest::addColumn<std::vector<double>>("times");
    QTest::addColumn<double>("rate");  // bands a second; 0: no rate yet
    QTest::addColumn<double>("error"); // its standard error; -1: none yet

    QTest::newRow("one tap") << std::vector<double>{3} << 0.0 << -1.0;
    QTest::newRow("two taps") << std::vector<double>{10, 14} << 0.25 << -1.0;
    QTest::newRow("even taps") << std::vector<double>{0, 2, 4} << 0.5 << 0.0;
    // Slope 10.1 / 5 = 2.02 s a band; residuals 0.03, -0.09, 0.09, -0.03 give the slope an
    // error of sqrt(0.018 / 2 / 5) = 0.0424, the rate 0.0424 / 2.02^2 = 0.0104.
    QTest::newRow("uneven taps") << std::vector<double>{0, 1.9, 4.1, 6} << 0.49505 << 0.0104;
    QTest::newRow("all at once") << std::vector<double>{1, 1, 1} << 0.0 << -1.0;
    QTest::newRow("backwards") << std::vector<double>{5, 3, 1} << 0.0 << -1.0;
}

void TestDrift::taps()
{
    QFETCH(std::vector<double>, times);
    QFETCH(double, rate);
    QFETCH(double, error);
    const std::optional<strobe::TapRate> fit = strobe::tapRate(times);
    QCOMPARE(fit.has_value(), rate > 0);
    if (!fit)
        return;
    QCOMPARE(qRound64(fit->rate * 1e5), qRound64(rate * 1e5));
    QCOMPARE(fit->standardError.has_value(), error >= 0);
    if (fit->standardError)
        QCOMPARE(qRound64(*fit->standardError * 1e4), qRound64(error * 1e4));
}

void TestDrift::typedDrift_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("rate"); // NaN: refused
    const double refused = qQNaN();
    QTest::newRow("against") << "-3/12" << -0.25;
    QTest::newRow("with, blanks") << " 3 / 12" << 0.25;
    QTest::newRow("decimals") << "1.5/0.5" << 3.0;
    QTest::newRow("no bands") << "0/10" << 0.0;
    QTest::newRow("no time") << "3/0" << refused;
    QTest::newRow("negative time") << "3/-1" << refused;
    QTest::newRow("no slash") << "3" << refused;
    QTest::newRow("comma") << "3/2,5" << refused;
    QTest::newRow("word") << "three/12" << refused;
}

void TestDrift::typedDrift()
{
    QFETCH(QString, text);
    QFETCH(double, rate);
    const std::optional<double> parsed = strobe::parseDrift(text);
    QCOMPARE(parsed.has_value(), !qIsNaN(rate));
    if (parsed)
        QCOMPARE(*parsed, rate);
}

QTEST_APPLESS_MAIN(TestDrift)
#include "tst_drift.moc"
