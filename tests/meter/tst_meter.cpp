// The meter on tones made from the physics, against readings worked by hand.
#include "levelhistogram.h"
#include "meter.h"
#include "tone.h"

#include <QTest>
#include <cmath>
#include <limits>
#include <random>

namespace {

// NaN marks an expectation a row leaves open. It compares unequal to itself, so every test for it
// has to go through std::isnan, as CHECK_NEAR does.
constexpr double kUnchecked = std::numeric_limits<double>::quiet_NaN();
constexpr double kSineTwoSigma = 0.99692; // sin(0.95 × 90°): 2σ of a sine over its peak

// A spectral line that readings() looks for within 0.02 Hz of `hz`; `percent` is its peak, so a
// Modulation peak of 0.0008 is expected as 0.08.
struct LineExpected
{
    double hz;
    double percent;
    const char *source; // null: no source
};

// One row: what is played and what the meter should read. The rows use designated initialisers,
// which must follow declaration order, so moving a field here breaks them. Units differ on the two
// sides: 0.00123 in tone.speedError is 0.123 in speedError.
struct Case
{
    Tone tone;
    // What the meter is told to expect, while tone.hz is what is played. A row for another test
    // tone sets both; leaving this one alone makes the tone a wrong one.
    double nominalHz = 3150;
    double speedError = kUnchecked; // percent, to ±0.0005
    double weighted = kUnchecked;   // 2σ, percent
    double unweighted = kUnchecked;
    double weightedRms = kUnchecked;
    double wow = kUnchecked;
    double flutter = kUnchecked;
    // Also scales the check on each entry of `lines`. At the default 0 a reading would have to
    // match exactly, so a row that sets one of these needs a tolerance too.
    double tolerance = 0; // of each reading above, relative
    double weightedBelow = kUnchecked;
    double drift = kUnchecked; // percent a minute, to ±0.002
    // If empty, the peaks go unchecked; otherwise the meter must report these and no others.
    std::vector<LineExpected> lines;
};

// Runs the tone through a fresh meter with only the rate and the nominal tone set, the other
// settings at their defaults. `block` must be above 0, or the loop never moves on.
meter::Measurement measure(const Case &c, std::size_t block = 997)
{
    meter::Settings settings;
    settings.sampleRate = c.tone.rate;
    settings.toneHz = c.nominalHz;
    meter::Meter meter(settings);
    const std::vector<float> samples = makeTone(c.tone);
    // The last block is cut to what is left: 10 s at 48 kHz is 480000 samples, so 481 blocks of
    // 997 and one of 443.
    for (std::size_t i = 0; i < samples.size(); i += block)
        meter.push(std::span(samples).subspan(i, std::min(block, samples.size() - i)));
    return meter.measurement();
}

QString describe(const char *what, double got, double expected)
{
    return QStringLiteral("%1: %2, expected %3").arg(what).arg(got, 0, 'g', 6).arg(expected);
}

// A macro and not a function, because QVERIFY2 returns from the function it stands in and a
// failure must end the test itself. It opens with a bare `if`, so no `else` may follow a use. A
// reading that is NaN fails, since no comparison with NaN holds; only an expected NaN skips the
// check.
#define CHECK_NEAR(what, got, expected, tolerance)                                                 \
    if (!std::isnan(expected))                                                                     \
        QVERIFY2(std::abs((got) - (expected)) <= (tolerance),                                      \
                 qPrintable(describe(what, got, expected)));

// Every number a measurement holds, for the check that none of them is NaN or infinite.
std::vector<double> everyNumber(const meter::Measurement &m)
{
    std::vector<double> all = {m.seconds,
                               m.inputSeconds,
                               m.peakLevel,
                               m.toneDb,
                               m.strongestHz,
                               m.carrierHz,
                               m.speedErrorPercent,
                               m.rpm,
                               m.driftPercentPerMinute,
                               m.weighted2Sigma,
                               m.unweighted2Sigma,
                               m.weightedRms,
                               m.wowRms,
                               m.flutterRms,
                               m.recentSpeedErrorPercent};
    for (const meter::Peak &p : m.peaks)
        all.insert(all.end(), {p.hz, p.percent});
    for (const meter::SpectrumPoint &p : m.spectrum)
        all.insert(all.end(), {p.hz, p.percent});
    all.insert(all.end(), m.history.begin(), m.history.end());
    all.insert(all.end(), m.polar.begin(), m.polar.end());
    return all;
}

struct Damage
{
    double at = 0; // seconds
    int samples = 1;
    float value = 0;
};

} // namespace

Q_DECLARE_METATYPE(Case)
Q_DECLARE_METATYPE(std::vector<Damage>)

class MeterTest : public QObject
{
    Q_OBJECT
private slots:
    void readings_data();
    void readings();
    void conditions_data();
    void conditions();
    void anyBlockLength();
    void speedStepShowsAtOnce();
    void liveViewsStayBounded();
    void polarProfileShowsTheTurn();
    void resetStartsOver();
    void readingsStopWhereTheToneDoes();
    void nonFiniteSamplesAreDropouts_data();
    void nonFiniteSamplesAreDropouts();
    void histogramTakesAnyValue();
};

void MeterTest::readings_data()
{
    // The column name must equal the variable name in QFETCH, which looks the value up by it.
    QTest::addColumn<Case>("c");
    const double a = 0.001; // 0.1 % peak
    // RMS of a sine over its peak, 0.7071: a peak of 0.1 % gives 0.0707 %.
    const double wrms = 1 / std::sqrt(2.0);
    // Weighted: the Table 1 gain × 0.1 × 0.99692. Wow and flutter: the unweighted RMS
    // (peak / √2) split by 2nd-order Butterworth filters at 4 Hz, |H|² = 1 / (1 + (f/4)^±4).
    const auto split = [](double hz, double rms, bool wow) {
        // The two shares add up in power to the whole. At 4 Hz x is 1 and each gets 0.0707 ×
        // 0.7071 = 0.05; at 0.8 Hz x is 0.2⁴ = 0.0016, leaving flutter about 0.0028.
        const double x = std::pow(hz / 4, 4);
        return rms * std::sqrt(wow ? 1 / (1 + x) : x / (1 + x));
    };
    QTest::newRow("4 Hz at 0.1 %") << Case{.tone = {.modulations = {{4, a}}},
                                           .weighted = 0.0997,
                                           .unweighted = 0.0997,
                                           .weightedRms = 0.1 * wrms,
                                           .wow = split(4, 0.1 * wrms, true),
                                           .flutter = split(4, 0.1 * wrms, false),
                                           .tolerance = 0.02};
    // The weighting is −6 dB here, about half. Dividing the 2σ value by kSineTwoSigma gives back
    // the weighted peak, 0.0499 / 0.99692 = 0.05005, and the sine's 0.7071 turns that into an RMS
    // of 0.0354.
    QTest::newRow("0.8 Hz at 0.1 %") << Case{.tone = {.modulations = {{0.8, a}}},
                                             .weighted = 0.0499,
                                             .unweighted = 0.0997,
                                             .weightedRms = 0.0499 / kSineTwoSigma * wrms,
                                             .wow = split(0.8, 0.1 * wrms, true),
                                             .flutter = split(0.8, 0.1 * wrms, false),
                                             .tolerance = 0.06};
    QTest::newRow("20 Hz at 0.1 %") << Case{.tone = {.modulations = {{20, a}}},
                                            .weighted = 0.0506,
                                            .unweighted = 0.0997,
                                            .weightedRms = 0.0506 / kSineTwoSigma * wrms,
                                            .wow = split(20, 0.1 * wrms, true),
                                            .flutter = split(20, 0.1 * wrms, false),
                                            .tolerance = 0.06};
    QTest::newRow("10 Hz at 0.05 %") << Case{.tone = {.modulations = {{10, a / 2}}},
                                             .weighted = 0.0391,
                                             .unweighted = 0.0498,
                                             .weightedRms = 0.0391 / kSineTwoSigma * wrms,
                                             .wow = split(10, 0.05 * wrms, true),
                                             .flutter = split(10, 0.05 * wrms, false),
                                             .tolerance = 0.06};
    // 30 s hold six of the 5 s periods, where the default 10 s would hold two. Flutter is left
    // unchecked: its share would be only about 0.00018 %.
    QTest::newRow("0.2 Hz at 0.1 %") << Case{.tone = {.seconds = 30, .modulations = {{0.2, a}}},
                                             .weighted = 0.0030,
                                             .unweighted = 0.0997,
                                             .weightedRms = 0.0030 / kSineTwoSigma * wrms,
                                             .wow = split(0.2, 0.1 * wrms, true),
                                             .tolerance = 0.25};
    // A low tone: its band is narrow, but 4 Hz reads as on 3150 Hz.
    QTest::newRow("315 Hz tone, 4 Hz at 0.1 %")
        << Case{.tone = {.hz = 315, .modulations = {{4, a}}},
                .nominalHz = 315,
                .weighted = 0.0997,
                .unweighted = 0.0997,
                .tolerance = 0.02};
    QTest::newRow("clean 16-bit tone") << Case{.tone = {.bits = 16}, .speedError = 0};
    QTest::newRow("+0.123 % on 3000 Hz")
        << Case{.tone = {.hz = 3000, .speedError = 0.00123, .bits = 16},
                .nominalHz = 3000,
                .speedError = 0.123};
    QTest::newRow("-1.5 % at 96 kHz in float")
        << Case{.tone = {.rate = 96000, .speedError = -0.015}, .speedError = -1.5};
    QTest::newRow("8 kHz, 1000 Hz tone, +0.5 %")
        << Case{.tone = {.rate = 8000, .hz = 1000, .speedError = 0.005, .bits = 16},
                .nominalHz = 1000,
                .speedError = 0.5};
    // The noise has a hundredth of the tone's RMS. Its weighted reading has no exact value to
    // expect, so the row sets only an upper bound.
    QTest::newRow("noise at 40 dB")
        << Case{.tone = {.snrDb = 40.0, .bits = 16}, .speedError = 0, .weightedBelow = 0.002};
    // Once a turn at 33⅓ rpm played 0.2 % fast: 100/3/60 × 1.002 = 0.55667 Hz; its
    // eccentricity cancels over whole turns, so the speed error reads the 0.2 % itself.
    const double turn = 100.0 / 3 / 60 * 1.002;
    // 8 Hz is about 14.4 times the turn rate, no whole multiple, so that line must come without a
    // source.
    QTest::newRow("once a turn among others") << Case{
        .tone = {.seconds = 30,
                 .speedError = 0.002,
                 .modulations = {{turn, 0.0008}, {2 * turn, 0.0003}, {8, 0.0002}}},
        .speedError = 0.2,
        .tolerance = 0.06,
        .lines = {
            {turn, 0.08, "once a turn"}, {2 * turn, 0.03, "twice a turn"}, {8, 0.02, nullptr}}};
    // 0.1 % a minute: after 16 whole turns of 1.8 s (28.8 s of 30 s) the mean speed is the
    // speed at their middle, 14.4 s: 0.1 × 14.4 / 60 = 0.024 %.
    QTest::newRow("drift of 0.1 % a minute")
        << Case{.tone = {.seconds = 30,
                         .driftPerSecond = 0.001 / 60,
                         .modulations = {{100.0 / 3 / 60, 0.0005}}},
                .speedError = 0.024,
                .drift = 0.1};
}

void MeterTest::readings()
{
    QFETCH(Case, c);
    const meter::Measurement m = measure(c);
    // Checked first, so that a tone not measured fails here with its status and not on some
    // reading below.
    QCOMPARE(m.status, meter::Status::Measuring);
    CHECK_NEAR("speed error", m.speedErrorPercent, c.speedError, 0.0005);
    CHECK_NEAR("weighted 2σ", m.weighted2Sigma, c.weighted, c.tolerance * c.weighted);
    CHECK_NEAR("unweighted 2σ", m.unweighted2Sigma, c.unweighted, c.tolerance * c.unweighted);
    CHECK_NEAR("weighted RMS", m.weightedRms, c.weightedRms, c.tolerance * c.weightedRms);
    CHECK_NEAR("wow", m.wowRms, c.wow, c.tolerance * c.wow);
    CHECK_NEAR("flutter", m.flutterRms, c.flutter, c.tolerance * c.flutter);
    CHECK_NEAR("drift", m.driftPercentPerMinute, c.drift, 0.002);
    if (!std::isnan(c.weightedBelow))
        QVERIFY2(m.weighted2Sigma < c.weightedBelow, qPrintable(QString::number(m.weighted2Sigma)));
    // The carrier and the rpm follow from the speed error, with the same ±0.0005 % turned into
    // their units. For +0.123 % on 3000 Hz that is 3003.69 Hz ± 0.015 and 33.374 rpm.
    if (!std::isnan(c.speedError)) {
        const double hz = c.nominalHz * (1 + c.speedError / 100);
        CHECK_NEAR("carrier", m.carrierHz, hz, 0.0005 / 100 * c.nominalHz);
        CHECK_NEAR("rpm", m.rpm, 100.0 / 3 * (1 + c.speedError / 100), 0.0005 / 100 * 33.4);
    }
    for (const LineExpected &line : c.lines) {
        const auto found = std::find_if(m.peaks.begin(), m.peaks.end(), [&](const meter::Peak &p) {
            return std::abs(p.hz - line.hz) <= 0.02;
        });
        // Has to come before `found` is dereferenced: on failure it leaves the test, so the end
        // iterator is never read.
        QVERIFY2(found != m.peaks.end(),
                 qPrintable(QStringLiteral("no line at %1 Hz").arg(line.hz)));
        CHECK_NEAR("line", found->percent, line.percent, c.tolerance * line.percent);
        // A missing source and a null expectation both become "(none)", so the two compare as
        // equal strings.
        QCOMPARE(found->source.value_or("(none)"),
                 std::string(line.source ? line.source : "(none)"));
    }
    // With each expected line already found, an equal count means there are no extra peaks.
    if (!c.lines.empty())
        QCOMPARE(m.peaks.size(), c.lines.size());
}

void MeterTest::conditions_data()
{
    // The values streamed into a row must follow the order of these columns.
    QTest::addColumn<Case>("c");
    QTest::addColumn<meter::Status>("status");
    QTest::addColumn<bool>("clipped");
    QTest::addColumn<bool>("noisy");
    QTest::addColumn<double>("strongestHz"); // 0: not checked
    QTest::newRow("silence") << Case{.tone = {.amplitude = 0}} << meter::Status::NoToneYet << false
                             << false << 0.0;
    QTest::newRow("1000 Hz for 3150 Hz")
        << Case{.tone = {.hz = 1000}} << meter::Status::ToneElsewhere << false << false << 1000.0;
    // 3500 / 3150 is 1.111 and 3400 / 3150 is 1.079. This row and the next hold the limit for a
    // foreign tone between those two.
    QTest::newRow("3500 Hz, 11 % above")
        << Case{.tone = {.hz = 3500}} << meter::Status::ToneElsewhere << false << false << 3500.0;
    QTest::newRow("3400 Hz, 7.9 % above: measured")
        << Case{.tone = {.hz = 3400}} << meter::Status::Measuring << false << false << 3400.0;
    QTest::newRow("4 s") << Case{.tone = {.seconds = 4}} << meter::Status::TooShort << false
                         << false << 0.0;
    // 2 s to settle, then 5 s of statistics.
    QTest::newRow("6.9 s") << Case{.tone = {.seconds = 6.9}} << meter::Status::TooShort << false
                           << false << 0.0;
    // With the row before, this pins the shortest measurable recording to 7 s, give or take 0.1 s.
    QTest::newRow("7.1 s") << Case{.tone = {.seconds = 7.1}} << meter::Status::Measuring << false
                           << false << 0.0;
    // Quantising scales by 32767, so the crests land on exactly 1.0. Single samples that touch
    // full scale must not count as clipping.
    QTest::newRow("full-scale 16-bit sine") << Case{.tone = {.amplitude = 1, .bits = 16}}
                                            << meter::Status::Measuring << false << false << 0.0;
    // With `bits` at 0 nothing holds the samples to ±1, so the crests reach 1.01. That must raise
    // the warning and still leave the tone measured.
    QTest::newRow("clipped at 1.0 in float")
        << Case{.tone = {.amplitude = 1.01}} << meter::Status::Measuring << true << false << 0.0;
    QTest::newRow("noise at 40 dB")
        << Case{.tone = {.snrDb = 40.0}} << meter::Status::Measuring << false << false << 0.0;
    // Noise RMS is 0.354 × 0.178 = 0.063. A sample would need about 8σ on top of a crest to reach
    // 1.0, so `clipped` stays false.
    QTest::newRow("noise at 15 dB")
        << Case{.tone = {.snrDb = 15.0}} << meter::Status::Measuring << false << true << 0.0;
}

void MeterTest::conditions()
{
    QFETCH(Case, c);
    QFETCH(meter::Status, status);
    QFETCH(bool, clipped);
    QFETCH(bool, noisy);
    QFETCH(double, strongestHz);
    const meter::Measurement m = measure(c);
    QCOMPARE(m.status, status);
    QCOMPARE(m.warnings.clipped, clipped);
    QCOMPARE(m.warnings.noisy, noisy);
    if (strongestHz > 0)
        QVERIFY2(std::abs(m.strongestHz - strongestHz) < 0.5,
                 qPrintable(QString::number(m.strongestHz)));
}

// Blocks of one sample, of an odd length and the whole recording at once read the same.
void MeterTest::anyBlockLength()
{
    const Case c{.tone = {.seconds = 8, .modulations = {{4, 0.001}, {0.6, 0.0005}}}};
    // A block longer than any recording: measure() cuts it to the sample count, and everything
    // goes in with one push.
    const meter::Measurement whole = measure(c, std::size_t(-1) / 2);
    for (const std::size_t block : {std::size_t(1), std::size_t(4096)}) {
        const meter::Measurement m = measure(c, block);
        QCOMPARE(m.weighted2Sigma, whole.weighted2Sigma);
        QCOMPARE(m.unweighted2Sigma, whole.unweighted2Sigma);
        QCOMPARE(m.speedErrorPercent, whole.speedErrorPercent);
        QCOMPARE(m.history, whole.history);
    }
    // Equal readings would prove little if they were all zero; the 4 Hz modulation alone should
    // give about 0.1.
    QVERIFY(whole.weighted2Sigma > 0.05);
}

// A step in speed shows in the recent speed within 250 ms.
void MeterTest::speedStepShowsAtOnce()
{
    const double rate = 48000, step = 6.0;
    meter::Settings settings;
    meter::Meter meter(settings);
    // 1 % fast from `step` on, the phase running on.
    const std::vector<float> samples =
        makeTone({.rate = rate, .seconds = step + 0.25, .stepAt = step, .stepError = 0.01});
    meter.push(std::span(samples).first(std::size_t(step * rate)));
    QVERIFY(std::abs(meter.measurement().recentSpeedErrorPercent) < 0.001);
    meter.push(std::span(samples).subspan(std::size_t(step * rate)));
    const double recent = meter.measurement().recentSpeedErrorPercent;
    QVERIFY2(std::abs(recent - 1) < 0.01, qPrintable(QString::number(recent)));
}

// 70 s of tone: the history keeps the last 60 s at 100 Hz, the spectrum spans 0.1 to 200 Hz,
// and both show a 20 Hz flutter of 0.1 % at its size.
void MeterTest::liveViewsStayBounded()
{
    const meter::Measurement m =
        measure(Case{.tone = {.seconds = 70, .modulations = {{20, 0.001}}}});
    QVERIFY(std::abs(m.historyRateHz - meter::kHistoryRateHz) < 1);
    // The count must be exact, 6000 values, although the rate itself may be off by up to 1 Hz.
    QCOMPARE(double(m.history.size()), meter::kHistorySeconds * meter::kHistoryRateHz);
    // A 10 ms mean of a 20 Hz sine keeps sin(0.2π) / 0.2π = 0.935 of it.
    const float largest = *std::max_element(m.history.begin(), m.history.end());
    QVERIFY2(std::abs(largest - 0.0935) < 0.003, qPrintable(QString::number(largest)));
    QVERIFY(!m.spectrum.empty());
    QVERIFY(m.spectrum.front().hz >= 0.1 && m.spectrum.front().hz < 0.2);
    QVERIFY(m.spectrum.back().hz <= 200 && m.spectrum.back().hz > 199);
    const auto line = std::max_element(m.spectrum.begin(), m.spectrum.end(),
                                       [](auto &a, auto &b) { return a.percent < b.percent; });
    QVERIFY(std::abs(line->hz - 20) < 0.1);
    // The line may read up to 15 % low but hardly above its true 0.1.
    QVERIFY2(line->percent > 0.085 && line->percent <= 0.101,
             qPrintable(QString::number(line->percent)));
}

// A once-a-turn speed change of 0.1 % peak: the profile over the turn swings from −0.1 to +0.1.
void MeterTest::polarProfileShowsTheTurn()
{
    const meter::Measurement m =
        measure(Case{.tone = {.seconds = 40, .modulations = {{100.0 / 3 / 60, 0.001}}}});
    QCOMPARE(int(m.polar.size()), meter::kPolarBins);
    const auto [low, high] = std::minmax_element(m.polar.begin(), m.polar.end());
    QVERIFY2(std::abs(*high - 0.1) < 0.008 && std::abs(*low + 0.1) < 0.008,
             qPrintable(QStringLiteral("%1 to %2").arg(*low).arg(*high)));
    // Half a turn apart.
    const long apart = std::abs(long(high - m.polar.begin()) - long(low - m.polar.begin()));
    // Bins run round a ring, and half a ring is the same distance either way, so it doesn't matter
    // which extreme comes first or where the turn begins.
    QVERIFY(std::abs(apart - meter::kPolarBins / 2) <= 2);
}

void MeterTest::resetStartsOver()
{
    // Braces matter: with `meter::Settings()` this would declare a function. The variable hides
    // the namespace, but a name before `::` is looked up only among namespaces and types, so
    // `meter::Status` still works below.
    meter::Meter meter(meter::Settings{});
    const std::vector<float> samples = makeTone({.seconds = 8});
    meter.push(samples);
    QCOMPARE(meter.measurement().status, meter::Status::Measuring);
    meter.reset();
    const meter::Measurement m = meter.measurement();
    QCOMPARE(m.status, meter::Status::NoToneYet);
    QCOMPARE(m.inputSeconds, 0.0);
    // The same 8 s must be enough again, so reset() has to leave the meter usable with its
    // settings.
    meter.push(samples);
    QCOMPARE(meter.measurement().status, meter::Status::Measuring);
}

// A recording that goes on after the tone (3 s of silence or of faint hiss) reads as the tone
// alone, and says where the tone stopped.
void MeterTest::readingsStopWhereTheToneDoes()
{
    const Case tone{.tone = {.seconds = 10, .modulations = {{4, 0.001}}}};
    const meter::Measurement alone = measure(tone);
    for (const float after : {0.0f, 0.0005f}) {
        std::vector<float> samples = makeTone(tone.tone);
        // A fixed seed, so each run gets the same hiss.
        std::minstd_rand random(7);
        std::uniform_real_distribution<float> hiss(-after, after);
        // 3 s at the default rate of Tone; it must change with that rate.
        for (int n = 0; n < 3 * 48000; ++n)
            samples.push_back(hiss(random));
        meter::Meter meter(meter::Settings{});
        meter.push(samples);
        const meter::Measurement m = meter.measurement();
        QCOMPARE(m.status, meter::Status::Measuring);
        QVERIFY2(std::abs(m.toneEndedAt - 10) < 0.05, qPrintable(QString::number(m.toneEndedAt)));
        // Relative, about 0.0001 of a reading near 0.1; the speed error below is held to an
        // absolute 0.0001 %.
        QVERIFY(std::abs(m.weighted2Sigma - alone.weighted2Sigma) < 0.001 * alone.weighted2Sigma);
        QVERIFY(std::abs(m.speedErrorPercent - alone.speedErrorPercent) < 0.0001);
    }
    // A tone that lasts to the end of the input has no stopping point, which reads as 0.
    QCOMPARE(alone.toneEndedAt, 0.0);
}

void MeterTest::nonFiniteSamplesAreDropouts_data()
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    QTest::addColumn<double>("seconds");
    QTest::addColumn<std::vector<Damage>>("damage");
    QTest::addColumn<meter::Status>("status");
    QTest::newRow("one NaN 3 s in")
        << 10.0 << std::vector<Damage>{{3, 1, nan}} << meter::Status::Measuring;
    QTest::newRow("+Inf and -Inf")
        << 10.0 << std::vector<Damage>{{3, 1, inf}, {6, 1, -inf}} << meter::Status::Measuring;
    QTest::newRow("NaN in the carrier search")
        << 10.0 << std::vector<Damage>{{0.1, 1, nan}} << meter::Status::Measuring;
    QTest::newRow("a run of 20 NaN")
        << 10.0 << std::vector<Damage>{{4, 20, -nan}} << meter::Status::Measuring;
    QTest::newRow("NaN from 0.3 s on")
        << 3.0 << std::vector<Damage>{{0.3, 48000 * 3 - 14400, nan}} << meter::Status::TooShort;
    QTest::newRow("all NaN") << 1.0 << std::vector<Damage>{{0, 48000, nan}}
                             << meter::Status::NoToneYet;
}

// A sample that is not a number is a dropout: the tone around it reads as it would without
// it, the samples are counted, and no reading is ever NaN or infinite.
void MeterTest::nonFiniteSamplesAreDropouts()
{
    QFETCH(double, seconds);
    QFETCH(std::vector<Damage>, damage);
    QFETCH(meter::Status, status);
    const Tone tone{.seconds = seconds, .modulations = {{4, 0.001}}};
    std::vector<float> samples = makeTone(tone);
    long long count = 0;
    for (const Damage &d : damage)
        for (int i = 0; i < d.samples; ++i, ++count)
            samples.at(std::size_t(d.at * tone.rate) + std::size_t(i)) = d.value;
    meter::Meter meter(meter::Settings{});
    for (std::size_t i = 0; i < samples.size(); i += 4096)
        meter.push(std::span(samples).subspan(i, std::min<std::size_t>(4096, samples.size() - i)));
    const meter::Measurement m = meter.measurement();
    QCOMPARE(m.status, status);
    QCOMPARE(m.warnings.nonFiniteSamples, count);
    QCOMPARE(m.warnings.firstNonFiniteAt, damage.front().at);
    for (const double x : everyNumber(m))
        QVERIFY(std::isfinite(x));
    if (status == meter::Status::Measuring) {
        // As without the damage: 4 Hz at 0.1 % reads 0.0997 % (see the readings above).
        QVERIFY2(std::abs(m.speedErrorPercent) < 0.0005,
                 qPrintable(QString::number(m.speedErrorPercent)));
        QVERIFY2(std::abs(m.weighted2Sigma - 0.0997) < 0.002,
                 qPrintable(QString::number(m.weighted2Sigma)));
        QCOMPARE(m.toneEndedAt, 0.0);
    }
}

// NaN, infinities and values far beyond the bins do not reach outside them.
void MeterTest::histogramTakesAnyValue()
{
    meter::LevelHistogram levels;
    for (const double x :
         {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
          std::numeric_limits<double>::infinity(), -1e300, 3e38, 1e-300, 0.0})
        levels.add(x);
    // Five values counted (NaN left out), three of them over the top: the top bin is exceeded
    // half the time.
    const double top = levels.exceeded(0.5);
    QVERIFY2(top >= 10 && top < 10.005, qPrintable(QString::number(top)));
    levels.add(0.5);
    for (int i = 0; i < 8; ++i)
        levels.add(0.01);
    // 14 values, 3 at the top and one of 0.5: a quarter of them exceed 0.5 (to the bin's width).
    const double quarter = levels.exceeded(0.25);
    QVERIFY2(std::abs(quarter - 0.5) < 0.0003, qPrintable(QString::number(quarter)));
}

// Runs the tests without creating an application object. The class is declared in a .cpp, so moc's
// output has to be included after it.
QTEST_APPLESS_MAIN(MeterTest)
#include "tst_meter.moc"
