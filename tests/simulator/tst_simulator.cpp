#include "bandphase.h"
#include "discdrawing.h"
#include "discpicture.h"
#include "ringplan.h"
#include "strobesimulator.h"

#include <QTest>
#include <cmath>
#include <numbers>
#include <tuple>

using simulator::Light;
using simulator::StrobeSimulator;
using strobe::Selection;

namespace {

constexpr int kSide = 472; // the window's drawing area
constexpr int kDpi = 96;
constexpr double kPi = std::numbers::pi;

strobe::Selection selectionOf(int type, int hz, bool dual, bool fine = false, double rate = 0)
{
    strobe::Selection selection{type, hz, dual};
    selection.fineRings = fine;
    if (rate > 0)
        selection.lamp = {strobe::LampKind::FixedRate, rate};
    return selection;
}

QImage pictureOf(const Selection &selection, int side = kSide)
{
    return simulator::discPicture({selection, 0, QStringLiteral("45 rpm @ 50 Hz")}, side, 0, kDpi);
}

// The circle through the middle of a ring's band; the box's outline runs through pixel
// centres.
double middleRadius(int ring, int side = kSide)
{
    const strobe::RingInsets insets = strobe::ringInsets(ring, kDpi / 8);
    return side / 2.0 - (insets.outer + insets.inner) / 2.0 - 0.5;
}

Light lamp(int kind, int mainsHz, double rate = 100, double mainsError = 0)
{
    Light light;
    light.kind = static_cast<Light::Kind>(kind);
    light.mainsHz = mainsHz;
    light.strobeRate = rate;
    light.mainsErrorPercent = mainsError;
    return light;
}

constexpr int kMains = int(Light::Kind::Mains);
constexpr int kLed = int(Light::Kind::Led);
constexpr int kStrobe = int(Light::Kind::Strobe);

// Centre of the widest light arc on a circle, in radians clockwise from the right.
double widestLightArc(const QImage &frame, double radius)
{
    constexpr int samples = 7200;
    const double centre = frame.width() / 2.0;
    const auto light = [&](int i) {
        const double angle = 2 * kPi * i / samples;
        const int x = int(std::floor(centre + radius * std::cos(angle)));
        const int y = int(std::floor(centre + radius * std::sin(angle)));
        return qGray(frame.pixel(x, y)) >= 128;
    };
    int start = 0;
    while (start < samples && light(start))
        ++start;
    int bestFrom = 0;
    int bestLength = 0;
    for (int i = 0, from = 0, length = 0; i <= samples; ++i) {
        if (i < samples && light((start + i) % samples)) {
            if (length++ == 0)
                from = start + i;
            continue;
        }
        if (length > bestLength) {
            bestLength = length;
            bestFrom = from;
        }
        length = 0;
    }
    return 2 * kPi * (bestFrom + (bestLength - 1) / 2.0) / samples;
}

} // namespace

class TestSimulator : public QObject
{
    Q_OBJECT

private slots:
    void driftFromFrames_data();
    void driftFromFrames();
    void blur_data();
    void blur();
    void turnsClockwise();
    void turnedFrameIsTheDrawnDiscTurned_data();
    void turnedFrameIsTheDrawnDiscTurned();
    void brightness_data();
    void brightness();
    void refusesPicturesItCannotTurn();
};

void TestSimulator::driftFromFrames_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("hz");
    QTest::addColumn<bool>("dual");
    QTest::addColumn<bool>("fine");
    QTest::addColumn<int>("lampKind"); // strobe::LampKind
    QTest::addColumn<double>("rate");  // of a fixed-rate strobe
    QTest::addColumn<int>("ring");
    QTest::addColumn<double>("platterRpm");
    QTest::addColumn<double>("mainsError");
    QTest::addColumn<int>("flashesPerStep");
    QTest::addColumn<double>("drift"); // worked by hand: bands a second, + with the rotation
    QTest::addColumn<int>("side");     // of the picture

    constexpr int mains = int(strobe::LampKind::Mains);
    constexpr int led = int(strobe::LampKind::Led);
    constexpr int fixed = int(strobe::LampKind::FixedRate);
    const double rpm33 = 100.0 / 3;
    // 45 rpm, 100 flashes: the 133-band ring stands at 45.113, the 134-band one at 44.776.
    QTest::newRow("45 @ 50 Hz, dual: 133 bands crawl back")
        << 2 << 50 << true << false << mains << 0.0 << 0 << 45.0 << 0.0 << 100 << -0.25 << kSide;
    QTest::newRow("45 @ 50 Hz, dual: 134 bands crawl forward")
        << 2 << 50 << true << false << mains << 0.0 << 1 << 45.0 << 0.0 << 50 << 0.5 << kSide;
    // The wedges' direction points are whole pixels, so drawn pitches differ by up to a
    // pixel's angle, 1 / side, and a gap ring shows another drawn band in each place at
    // every flash: its bands wander by a few thousandths of a band a second at 1000 pixels.
    QTest::newRow("45 @ 50 Hz: the gap ring's bands stand")
        << 2 << 50 << false << false << mains << 0.0 << 0 << 45.0 << 0.0 << 5 << 0.0 << 1000;
    // 180 bands at 100 flashes: 1 % fast moves them 0.01 pitch a flash.
    QTest::newRow("33 1/3 @ 50 Hz, 1 % fast") << 1 << 50 << false << false << mains << 0.0 << 0
                                              << rpm33 * 1.01 << 0.0 << 25 << 1.0 << kSide;
    QTest::newRow("33 1/3 @ 60 Hz, 1 % slow") << 1 << 60 << false << false << mains << 0.0 << 0
                                              << rpm33 * 0.99 << 0.0 << 30 << -1.2 << kSide;
    // One flash a cycle: 90 bands, 50 x 0.01.
    QTest::newRow("33 1/3 @ 50 Hz, LED lamp, 1 % fast")
        << 1 << 50 << false << false << led << 0.0 << 0 << rpm33 * 1.01 << 0.0 << 30 << 0.5
        << kSide;
    // The fine ring of 400 bands moves 3 pitches a flash: 3 x 100 x 0.002.
    QTest::newRow("45 rpm, fine ring of 400 bands, 100 flashes/s, 0.2 % fast")
        << 2 << 50 << false << true << fixed << 100.0 << 0 << 45 * 1.002 << 0.0 << 50 << 0.6
        << kSide;
    // 400 bands at 300 flashes a second stand at 45 rpm: 300 x -0.005.
    QTest::newRow("45 rpm at 300 flashes/s, 0.5 % slow")
        << 2 << 50 << false << false << fixed << 300.0 << 0 << 45 * 0.995 << 0.0 << 60 << -1.5
        << kSide;
    QTest::newRow("a strobe keeps its rate when the mains wanders")
        << 2 << 50 << false << false << fixed << 300.0 << 0 << 45 * 0.995 << 1.0 << 60 << -1.5
        << kSide;
    // The mains 0.5 % fast: 100.5 flashes, the 133 bands move 45 x 133 / 60 = 99.75 a second.
    QTest::newRow("45 @ 50 Hz, dual, mains 0.5 % fast: 133 bands")
        << 2 << 50 << true << false << mains << 0.0 << 0 << 45.0 << 0.5 << 40 << -0.75 << kSide;
}

void TestSimulator::driftFromFrames()
{
    QFETCH(int, type);
    QFETCH(int, hz);
    QFETCH(bool, dual);
    QFETCH(bool, fine);
    QFETCH(int, lampKind);
    QFETCH(double, rate);
    QFETCH(int, ring);
    QFETCH(double, platterRpm);
    QFETCH(double, mainsError);
    QFETCH(int, flashesPerStep);
    QFETCH(double, drift);
    QFETCH(int, side);

    Selection selection = selectionOf(type, hz, dual, fine, rate);
    selection.lamp.kind = static_cast<strobe::LampKind>(lampKind);
    const strobe::DiscPlan plan = strobe::planDisc(selection, 0);
    QVERIFY(ring < int(plan.rings.size()));
    const strobe::RingPlan &planned = plan.rings[ring];

    // The model's figure, with the mains' error moving a mains or LED lamp's flashes.
    Light settings;
    settings.mainsErrorPercent = mainsError;
    const Light light = simulator::lightFor(selection.lamp, hz, settings);
    const double flashes = simulator::flashRate(light);
    const double standing = strobe::standingRpm(planned.bands, flashes, planned.pitches);
    const double model = strobe::apparentDrift(standing, platterRpm, flashes, planned.pitches);
    QVERIFY2(std::abs(model - drift) < 1e-6,
             qPrintable(QStringLiteral("the model says %1 bands/s").arg(model)));

    StrobeSimulator sim;
    QVERIFY(sim.setDisc(pictureOf(selection, side)));
    sim.setPlatterRpm(platterRpm);
    sim.setLight(light);

    const double radius = middleRadius(ring, side);
    const double step = flashesPerStep / flashes;
    constexpr int steps = 4;
    constexpr double start = 1.0;
    // A ring with a gap is read on the arc the gap leaves alone while the frames are taken:
    // it starts straight down and turns with the platter.
    const double turn = 2 * kPi * platterRpm / 60;
    const double gapFirst = kPi / 2 + turn * start;
    const double gapLast = kPi / 2 + turn * (start + steps * step);
    const bool gap = planned.wedges < std::llround(planned.bands);
    // Radians: the gap is 2.8 pitches of 133.33 wide, and the persistence still holds it
    // where it was four flashes before.
    const double margin = 0.5;
    const double from = gap ? gapLast + margin : 0;
    const double to = gap ? gapFirst + 2 * kPi - margin : 2 * kPi;
    QVERIFY(to - from > kPi);

    double bandsMoved = 0;
    std::complex<double> previous;
    for (int i = 0; i <= steps; ++i) {
        const QImage frame = sim.frame(start + i * step);
        const std::complex<double> h = bandphase::harmonic(frame, radius, planned.bands, from, to);
        QVERIFY2(std::abs(h) > 0.05, "the ring's bands are lost");
        if (i > 0)
            bandsMoved -= std::arg(h / previous) / (2 * kPi);
        previous = h;
    }
    const double measured = bandsMoved / (steps * step);
    // 1 % of the figure; bands that stand may move by a hundredth of what a 1 % speed error
    // gives at 100 flashes a second.
    const double tolerance = model != 0 ? 0.01 * std::abs(model) : 0.01;
    QVERIFY2(
        std::abs(measured - model) <= tolerance,
        qPrintable(QStringLiteral("measured %1 bands/s, expected %2").arg(measured).arg(model)));
}

void TestSimulator::blur_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("dual");
    QTest::addColumn<bool>("fine");
    QTest::addColumn<double>("rate");  // the disc's fixed-rate lamp, 0 for the mains lamp
    QTest::addColumn<double>("least"); // band contrast under the mains lamp / under a strobe
    QTest::addColumn<double>("most");

    // Three pitches a flash: the mains lamp's long glow smears the bands away.
    QTest::newRow("400-band fine ring at 45 rpm") << 2 << false << true << 100.0 << 0.0 << 0.5;
    // One pitch a flash: the glow keeps about half of the contrast.
    QTest::newRow("133 bands at 45 rpm") << 2 << true << false << 0.0 << 1.0 / 3 << 1.0;
}

void TestSimulator::blur()
{
    QFETCH(int, type);
    QFETCH(bool, dual);
    QFETCH(bool, fine);
    QFETCH(double, rate);
    QFETCH(double, least);
    QFETCH(double, most);

    const Selection selection = selectionOf(type, 50, dual, fine, rate);
    const strobe::RingPlan ring = strobe::planDisc(selection, 0).rings.front();
    StrobeSimulator sim;
    QVERIFY(sim.setDisc(pictureOf(selection)));
    sim.setPlatterRpm(45);
    const auto contrast = [&](const Light &light) {
        sim.setLight(light);
        return std::abs(bandphase::harmonic(sim.frame(1.0), middleRadius(0), ring.bands));
    };
    const double strobe = contrast(lamp(kStrobe, 50, 100));
    const double mains = contrast(lamp(kMains, 50));
    QVERIFY2(strobe > 0.1, qPrintable(QString::number(strobe)));
    const double ratio = mains / strobe;
    QVERIFY2(ratio >= least && ratio <= most, qPrintable(QString::number(ratio)));
}

// One flash in the persistence: 25 flashes a second, each frame just after a pulse.
void TestSimulator::turnsClockwise()
{
    StrobeSimulator sim;
    QVERIFY(sim.setDisc(pictureOf(Selection{strobe::Rpm45, 50, false})));
    sim.setPlatterRpm(45);
    sim.setLight(lamp(kStrobe, 50, 25));
    const double radius = middleRadius(0);
    const double before = widestLightArc(sim.frame(0.0006), radius);
    const double after = widestLightArc(sim.frame(3 / 25.0 + 0.0006), radius);
    // Three flashes later the platter has turned 0.12 s x 0.75 turns a second.
    const double turned = std::remainder(after - before, 2 * kPi);
    QVERIFY2(std::abs(turned - 0.09 * 2 * kPi) < 0.005, qPrintable(QString::number(turned)));
}

void TestSimulator::turnedFrameIsTheDrawnDiscTurned_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("quarters");
    QTest::addColumn<double>("rate");  // flashes a second
    QTest::addColumn<double>("after"); // seconds from the flash to the frame
    QTest::newRow("472 pixels, a whole turn") << 472 << 4 << 25.0 << 0.00002;
    QTest::newRow("472 pixels, a quarter turn") << 472 << 1 << 25.0 << 0.00002;
    QTest::newRow("an odd size, half a turn") << 471 << 2 << 25.0 << 0.00002;
    QTest::newRow("1000 pixels, three quarters") << 1000 << 3 << 25.0 << 0.00002;
    // Under rare flashes the eye holds the last one until the next.
    QTest::newRow("one flash a second, halfway to the next") << 472 << 1 << 1.0 << 0.5;
    QTest::newRow("ten flashes a second, just before the next") << 472 << 3 << 10.0 << 0.099;
}

// A single short flash after whole quarter turns shows the drawn disc turned clockwise,
// pixel for pixel but for the blur of resampling.
void TestSimulator::turnedFrameIsTheDrawnDiscTurned()
{
    QFETCH(int, side);
    QFETCH(int, quarters);
    QFETCH(double, rate);
    QFETCH(double, after);
    const QImage picture = pictureOf(Selection{strobe::Rpm33And45, 50, true}, side);
    StrobeSimulator sim;
    QVERIFY(sim.setDisc(picture));
    sim.setPlatterRpm(15); // a quarter turn a second
    Light light = lamp(kStrobe, 50, rate);
    light.pulseMs = 0.01;
    sim.setLight(light);
    const QImage frame = sim.frame(quarters + after);
    QCOMPARE(frame.size(), picture.size());

    // Turned clockwise by a quarter, pixel (x, y) shows what (y, side - 1 - x) showed.
    const auto turned = [&](int x, int y) {
        for (int q = 0; q < quarters % 4; ++q)
            std::tie(x, y) = std::pair(y, side - 1 - x);
        return qGray(picture.pixel(x, y));
    };
    const double centre = side / 2.0;
    double difference = 0;
    int pixels = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            if (std::hypot(x + 0.5 - centre, y + 0.5 - centre) > centre)
                continue; // the corners stand still
            difference += std::abs(qGray(frame.pixel(x, y)) - turned(x, y));
            ++pixels;
        }
    const double mean = difference / (255.0 * pixels);
    QVERIFY2(mean < 0.032, qPrintable(QString::number(mean)));
}

void TestSimulator::brightness_data()
{
    QTest::addColumn<int>("lampKind");
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("pulseMs");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("grey"); // of the white corner and of the disc's white centre

    QTest::newRow("mains lamp") << kMains << 0.0 << 0.5 << 1.234 << 255;
    QTest::newRow("LED lamp") << kLed << 0.0 << 0.5 << 1.234 << 255;
    QTest::newRow("strobe at 300/s") << kStrobe << 300.0 << 0.5 << 1.234 << 255;
    // Under fewer than 25 flashes a second a frame holds the last flash whole: the eye's
    // window is then one flash period.
    QTest::newRow("between two rare flashes") << kStrobe << 1.0 << 0.5 << 1.5 << 255;
    QTest::newRow("40 % into a rare 0.5 ms flash") << kStrobe << 1.0 << 0.5 << 1.0002 << 255;
    QTest::newRow("10 flashes a second, halfway to the next")
        << kStrobe << 10.0 << 0.5 << 0.05 << 255;
    QTest::newRow("24 flashes a second, just before the next")
        << kStrobe << 24.0 << 0.5 << 1 - 0.0001 << 255;
    QTest::newRow("a strobe without a pulse") << kStrobe << 100.0 << 0.0 << 1.234 << 0;
}

void TestSimulator::brightness()
{
    QFETCH(int, lampKind);
    QFETCH(double, rate);
    QFETCH(double, pulseMs);
    QFETCH(double, seconds);
    QFETCH(int, grey);

    StrobeSimulator sim;
    QVERIFY(sim.setDisc(pictureOf(Selection{strobe::Rpm45, 50, false})));
    sim.setPlatterRpm(45);
    Light light = lamp(lampKind, 50, rate);
    light.pulseMs = pulseMs;
    sim.setLight(light);
    const QImage frame = sim.frame(seconds);
    QVERIFY(std::abs(qGray(frame.pixel(1, 1)) - grey) <= 1);
    // Halfway between the innermost ring and the centre, clear of the title.
    const int x = kSide / 2 + int(middleRadius(0) / 2);
    QVERIFY(std::abs(qGray(frame.pixel(x, kSide / 2)) - grey) <= 1);
}

void TestSimulator::refusesPicturesItCannotTurn()
{
    StrobeSimulator sim;
    QVERIFY(sim.setDisc(pictureOf(Selection{strobe::Rpm45, 50, false})));
    QVERIFY(!sim.setDisc(QImage(100, 80, QImage::Format_RGB32)));
    QVERIFY(!sim.hasDisc());
    QVERIFY(sim.frame(1.0).isNull());
    QVERIFY(!sim.setDisc(QImage()));
}

QTEST_MAIN(TestSimulator)
#include "tst_simulator.moc"
