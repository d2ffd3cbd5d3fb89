// Segments of tone, the readout to set the pitch by and the disturbances bridged within a
// segment, on tones made from the physics; the expected figures are worked in the comments.
#include "meter.h"
#include "report.h"
#include "tone.h"

#include <QTest>
#include <algorithm>
#include <cmath>
#include <random>

namespace {

constexpr double kSineTwoSigma = 0.99692; // sin(0.95 × 90°)
constexpr double kTurnHz = 100.0 / 3 / 60;
// The unweighted band's 0.1 Hz edge (2nd-order Butterworth) at 0.55 Hz: 1 / √(1 + (0.1/0.55)⁴).
const double kBandAt055 = 1 / std::sqrt(1 + std::pow(0.1 / 0.55, 4));

meter::Measurement measure(const std::vector<float> &samples, meter::Settings settings = {})
{
    meter::Meter meter(settings);
    for (std::size_t i = 0; i < samples.size(); i += 997)
        meter.push(std::span(samples).subspan(i, std::min<std::size_t>(997, samples.size() - i)));
    return meter.measurement();
}

std::vector<float> noise(double seconds, double rms, double rate = 48000)
{
    std::mt19937_64 random(99);
    std::normal_distribution<double> normal(0, rms);
    std::vector<float> out(std::size_t(seconds * rate));
    for (float &x : out)
        x = float(normal(random));
    return out;
}

void append(std::vector<float> &to, const std::vector<float> &more)
{
    to.insert(to.end(), more.begin(), more.end());
}

bool hasLine(const std::vector<std::string> &lines, const std::string &part)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string &line) {
        return line.find(part) != std::string::npos;
    });
}

QString text(double value)
{
    return QString::number(value, 'f', 6);
}

} // namespace

class SegmentsTest : public QObject
{
    Q_OBJECT
private slots:
    void leadInIsLeftOut_data();
    void leadInIsLeftOut();
    void bandsWithGaps();
    void wowReadAgainstTheWholeCarrier_data();
    void wowReadAgainstTheWholeCarrier();
    void pitchStep();
    void otherStandard_data();
    void otherStandard();
    void burstIsBridged_data();
    void burstIsBridged();
    void noToneFound_data();
    void noToneFound();
    void verdict_data();
    void verdict();
};

void SegmentsTest::leadInIsLeftOut_data()
{
    QTest::addColumn<double>("db");
    QTest::addColumn<double>("clickAt"); // a wild sample this far into the tone, or none
    QTest::newRow("-30 dB") << -30.0 << -1.0;
    QTest::newRow("-45 dB") << -45.0 << -1.0;
    QTest::newRow("-60 dB") << -60.0 << -1.0;
    QTest::newRow("-45 dB, a click as the tone starts") << -45.0 << 0.008;
    QTest::newRow("-45 dB, a click 50 ms in") << -45.0 << 0.05;
}

// 3 s of noise (under the tone's RMS of 0.5 / √2 by db), then 20 s of a tone 0.0500 % fast with
// 0.05 % once a turn. Whole turns cancel the eccentricity: the speed reads +0.0500 %, the drift
// 0; the unweighted 2σ is 0.05 × 0.99692 × the band's 0.99946 at 0.556 Hz = 0.0498 %.
void SegmentsTest::leadInIsLeftOut()
{
    QFETCH(double, db);
    std::vector<float> samples = noise(3, 0.5 / std::sqrt(2.0) * std::pow(10, db / 20));
    const double turn = kTurnHz * 1.0005;
    append(samples,
           makeTone({.seconds = 20, .speedError = 0.0005, .modulations = {{turn, 0.0005}}}));
    const meter::Measurement m = measure(samples);
    QCOMPARE(m.status, meter::Status::Measuring);
    QCOMPARE(m.segments.size(), std::size_t(1));
    QVERIFY2(std::abs(m.segments[0].startSeconds - 3) < 0.1,
             qPrintable(text(m.segments[0].startSeconds)));
    QVERIFY2(std::abs(m.speedErrorPercent - 0.05) <= 0.0005, qPrintable(text(m.speedErrorPercent)));
    QVERIFY2(std::abs(m.driftPercentPerMinute) <= 0.002, qPrintable(text(m.driftPercentPerMinute)));
    const double unweighted = 0.05 * kSineTwoSigma / std::sqrt(1 + std::pow(0.1 / turn, 4));
    QVERIFY2(std::abs(m.unweighted2Sigma - unweighted) <= 0.02 * unweighted,
             qPrintable(text(m.unweighted2Sigma)));
}

// +0.100 % for 12 s, 1 s of silence, −0.200 % for 14 s, 1 s of silence, 0 % for 3 s: three
// segments where the tones are, the middle one the longest and the one the readings are of;
// the last too short for 2σ (2 s settle + 5 s).
void SegmentsTest::bandsWithGaps()
{
    std::vector<float> samples = makeTone({.seconds = 12, .speedError = 0.001});
    append(samples, std::vector<float>(48000, 0.0f));
    append(samples, makeTone({.seconds = 14, .speedError = -0.002}));
    append(samples, std::vector<float>(48000, 0.0f));
    append(samples, makeTone({.seconds = 3}));
    const meter::Measurement m = measure(samples);
    QCOMPARE(m.segments.size(), std::size_t(3));
    const double starts[] = {0, 13, 28}, ends[] = {12, 27, 31}, speeds[] = {0.1, -0.2, 0};
    for (std::size_t i = 0; i < 3; ++i) {
        const meter::Segment &s = m.segments[i];
        QVERIFY2(s.startSeconds >= starts[i] && s.startSeconds < starts[i] + 0.1,
                 qPrintable(text(s.startSeconds)));
        QVERIFY2(std::abs(s.endSeconds - ends[i]) < 0.05, qPrintable(text(s.endSeconds)));
        QVERIFY2(std::abs(s.speedErrorPercent - speeds[i]) <= 0.0005,
                 qPrintable(text(s.speedErrorPercent)));
        QVERIFY2(std::abs(s.carrierHz - 3150 * (1 + speeds[i] / 100)) <= 0.0005 / 100 * 3150,
                 qPrintable(text(s.carrierHz)));
        QCOMPARE(s.weighted2Sigma.has_value(), i < 2);
        QCOMPARE(s.unweighted2Sigma.has_value(), i < 2);
    }
    QCOMPARE(m.segment, 1);
    QCOMPARE(m.status, meter::Status::Measuring);
    QVERIFY(std::abs(m.speedErrorPercent + 0.2) <= 0.0005);
    const std::string json = meter::json(m, {"bands.wav", 48000, 1});
    QVERIFY(json.find("\"unweighted2Sigma\": null}]}") != std::string::npos);
    QVERIFY(hasLine(meter::textLines(m), "Segment 3: 28.0 to 31.0 s"));
    QVERIFY(hasLine(meter::textLines(m), "too short for a 2σ reading"));

    // Live, the readings are the segment being heard: the last, 3 s of it, too short.
    meter::Settings live;
    live.follow = meter::Follow::Latest;
    const meter::Measurement latest = measure(samples, live);
    QCOMPARE(latest.segments.size(), std::size_t(3));
    QCOMPARE(latest.segment, 2);
    QCOMPARE(latest.status, meter::Status::TooShort);
    QVERIFY(std::abs(latest.speedErrorPercent) <= 0.0005);
    QVERIFY(latest.turnSpeedErrorPercent && std::abs(*latest.turnSpeedErrorPercent) <= 0.001);
}

void SegmentsTest::wowReadAgainstTheWholeCarrier_data()
{
    QTest::addColumn<double>("peak");
    QTest::newRow("1 %") << 0.01;
    QTest::newRow("3 %") << 0.03;
}

// Wow of a at 0.55 Hz: the unweighted 2σ is a × 0.99692 × the band's 0.99945 at 0.55 Hz,
// whatever the carrier's frequency in the first fraction of a second.
void SegmentsTest::wowReadAgainstTheWholeCarrier()
{
    QFETCH(double, peak);
    const meter::Measurement m = measure(makeTone({.seconds = 30, .modulations = {{0.55, peak}}}));
    QCOMPARE(m.status, meter::Status::Measuring);
    QCOMPARE(m.segments.size(), std::size_t(1));
    const double truth = 100 * peak * kSineTwoSigma * kBandAt055;
    QVERIFY2(std::abs(m.unweighted2Sigma - truth) <= 0.005 * truth,
             qPrintable(text(m.unweighted2Sigma) + " for " + text(truth)));
}

// On speed with 0.05 % once a turn, then 0.3 % fast from 8 s, fed as a live input gives it
// (10 ms blocks): no verdict before a whole turn (1.8 s) has been heard; on speed before the
// step; the speed over the last turn passes the ±0.1 % tolerance a third of a turn after the
// step (0.3 × 0.6 / 1.8) and is never on speed again; it reads +0.3 % within a turn and
// 250 ms of the step; the change is named at 8 s and the readings from there on are of the
// new speed alone.
void SegmentsTest::pitchStep()
{
    Tone tone;
    tone.seconds = 20;
    tone.modulations = {{kTurnHz, 0.0005}};
    tone.stepAt = 8;
    tone.stepError = 0.003;
    const std::vector<float> samples = makeTone(tone);
    meter::Settings settings;
    settings.follow = meter::Follow::Latest;
    meter::Meter meter(settings);
    bool onSpeedBefore = false;
    for (std::size_t i = 0; i + 480 <= samples.size(); i += 480) {
        meter.push(std::span(samples).subspan(i, 480));
        const double t = double(i + 480) / 48000;
        const meter::Measurement m = meter.measurement();
        const meter::Verdict v = meter::verdict(m.turnSpeedErrorPercent, settings.tolerancePercent);
        if (t < 1.8)
            QVERIFY2(v == meter::Verdict::Listening, qPrintable(QString::number(t)));
        if (t > 5 && t < 8)
            onSpeedBefore = onSpeedBefore || v == meter::Verdict::OnSpeed;
        if (t > 8 + 1.8 / 3 + 0.05)
            QVERIFY2(v != meter::Verdict::OnSpeed, qPrintable(QString::number(t)));
        if (t >= 8 + 1.8 + 0.25) {
            QVERIFY2(m.turnSpeedErrorPercent, qPrintable(QString::number(t)));
            QVERIFY2(std::abs(*m.turnSpeedErrorPercent - 0.3) < 0.005,
                     qPrintable(QStringLiteral("%1 at %2 s").arg(*m.turnSpeedErrorPercent).arg(t)));
            QCOMPARE(v, meter::Verdict::TurnDown);
        }
    }
    QVERIFY(onSpeedBefore);
    const meter::Measurement m = meter.measurement();
    QCOMPARE(m.pitchChanges.size(), std::size_t(1));
    const meter::PitchChange &change = m.pitchChanges[0];
    QVERIFY2(std::abs(change.atSeconds - 8) < 0.1, qPrintable(text(change.atSeconds)));
    QVERIFY2(std::abs(change.fromPercent) < 0.01, qPrintable(text(change.fromPercent)));
    QVERIFY2(std::abs(change.toPercent - 0.3) < 0.001, qPrintable(text(change.toPercent)));
    QCOMPARE(m.segments.size(), std::size_t(2));
    QCOMPARE(m.segment, 1);
    // 12 s after the step, 2 of them settling: 10 s of statistics at most.
    QCOMPARE(m.status, meter::Status::Measuring);
    QVERIFY2(m.seconds <= 10.05, qPrintable(text(m.seconds)));
    QVERIFY2(std::abs(m.speedErrorPercent - 0.3) <= 0.001, qPrintable(text(m.speedErrorPercent)));
    QVERIFY2(std::abs(m.driftPercentPerMinute) <= 0.01, qPrintable(text(m.driftPercentPerMinute)));
    // The chart of the speed: ten points a second from the start, none before the tone is
    // found, 0 before the step and +0.3 % a turn after it.
    QVERIFY2(std::abs(double(m.speedHistory.size()) - 200) <= 1,
             qPrintable(QString::number(m.speedHistory.size())));
    QCOMPARE(m.speedHistoryRateHz, 10.0);
    QVERIFY(std::isnan(m.speedHistory[0]));
    QVERIFY2(std::abs(m.speedHistory[50]) < 0.005, qPrintable(QString::number(m.speedHistory[50])));
    QVERIFY2(std::abs(m.speedHistory[190] - 0.3) < 0.005,
             qPrintable(QString::number(m.speedHistory[190])));
    // 0.05 % once a turn, nothing of the step: 0.05 × 0.99692 × 0.99946.
    QVERIFY2(std::abs(m.unweighted2Sigma - 0.0498) < 0.002, qPrintable(text(m.unweighted2Sigma)));

    // The tolerance widened to ±0.5 % while it runs: the same step is no pitch change.
    meter::Meter wide(settings);
    wide.push(std::span(samples).first(2 * 48000));
    wide.setTolerancePercent(0.5);
    wide.push(std::span(samples).subspan(2 * 48000));
    QVERIFY(wide.measurement().pitchChanges.empty());
    QCOMPARE(wide.measurement().segments.size(), std::size_t(1));
}

void SegmentsTest::otherStandard_data()
{
    QTest::addColumn<double>("hz");
    QTest::addColumn<double>("nominal");
    QTest::addColumn<double>("other"); // 0: none
    QTest::newRow("3000 read at 3150") << 3000.0 << 3150.0 << 3000.0;
    QTest::newRow("3150 read at 3000") << 3150.0 << 3000.0 << 3150.0;
    QTest::newRow("300 read at 315") << 300.0 << 315.0 << 300.0;
    QTest::newRow("3150 2 % fast") << 3213.0 << 3150.0 << 0.0;
    QTest::newRow("1000 read at 3150") << 1000.0 << 3150.0 << 1000.0;
}

void SegmentsTest::otherStandard()
{
    QFETCH(double, hz);
    QFETCH(double, nominal);
    QFETCH(double, other);
    meter::Settings settings;
    settings.toneHz = nominal;
    const meter::Measurement m = measure(makeTone({.seconds = 8, .hz = hz}), settings);
    QCOMPARE(m.otherStandardHz.value_or(0), other);
    const std::string advice = "this looks like a " + std::to_string(int(other)) +
                               " Hz test record: choose " + std::to_string(int(other)) + " Hz";
    QCOMPARE(hasLine(meter::warnings(m), advice), other > 0);
}

void SegmentsTest::burstIsBridged_data()
{
    QTest::addColumn<bool>("oneSample");
    QTest::newRow("one sample of 3e38") << true;
    QTest::newRow("50 ms 40 dB up") << false;
}

// 20 s of 0.1 % at 4 Hz (0.0997 % weighted and unweighted, the speed 0) with a burst at 8 s:
// the burst named where it is, the readings those of the tone around it.
void SegmentsTest::burstIsBridged()
{
    QFETCH(bool, oneSample);
    std::vector<float> samples = makeTone({.seconds = 20, .modulations = {{4, 0.001}}});
    const std::size_t at = 8 * 48000;
    if (oneSample) {
        samples[at] = 3e38f;
    } else { // noise of 100 × the tone's RMS
        const std::vector<float> burst = noise(0.05, 100 * 0.5 / std::sqrt(2.0));
        for (std::size_t i = 0; i < burst.size(); ++i)
            samples[at + i] += burst[i];
    }
    const meter::Measurement m = measure(samples);
    QCOMPARE(m.status, meter::Status::Measuring);
    QCOMPARE(m.segments.size(), std::size_t(1));
    QCOMPARE(m.bursts.size(), std::size_t(1));
    const meter::Burst &b = m.bursts[0];
    QVERIFY2(std::abs(b.atSeconds - 8) < 0.01, qPrintable(text(b.atSeconds)));
    if (oneSample) {
        QVERIFY2(b.seconds < 0.06 && b.aboveToneDb > 300, qPrintable(text(b.seconds)));
    } else {
        QVERIFY2(std::abs(b.seconds - 0.05) < 0.015, qPrintable(text(b.seconds)));
        QVERIFY2(b.aboveToneDb > 37 && b.aboveToneDb < 47, qPrintable(text(b.aboveToneDb)));
    }
    QVERIFY2(std::abs(m.speedErrorPercent) <= 0.0005, qPrintable(text(m.speedErrorPercent)));
    QVERIFY2(std::abs(m.weighted2Sigma - 0.0997) <= 0.02 * 0.0997,
             qPrintable(text(m.weighted2Sigma)));
    QVERIFY2(std::abs(m.unweighted2Sigma - 0.0997) <= 0.02 * 0.0997,
             qPrintable(text(m.unweighted2Sigma)));
    QVERIFY(!m.warnings.noisy);
    QVERIFY(hasLine(meter::warnings(m), "a burst at 8.00 s"));
    QVERIFY(hasLine(meter::warnings(m), "the tone around it was measured"));
}

void SegmentsTest::noToneFound_data()
{
    QTest::addColumn<bool>("constant");
    QTest::addColumn<meter::NoTone>("why");
    QTest::addColumn<QString>("words");
    QTest::newRow("white noise") << false << meter::NoTone::Noise << "only noise";
    QTest::newRow("DC") << true << meter::NoTone::Constant << "only a constant";
}

void SegmentsTest::noToneFound()
{
    QFETCH(bool, constant);
    QFETCH(meter::NoTone, why);
    QFETCH(QString, words);
    const meter::Measurement m =
        measure(constant ? std::vector<float>(480000, 0.3f) : noise(10, 0.1));
    QCOMPARE(m.status, meter::Status::NoToneYet);
    QCOMPARE(m.noTone, why);
    QVERIFY(m.segments.empty());
    QVERIFY(meter::failure(m)->find(words.toStdString()) != std::string::npos);
}

void SegmentsTest::verdict_data()
{
    QTest::addColumn<double>("error"); // NaN: no whole turn yet
    QTest::addColumn<double>("tolerance");
    QTest::addColumn<meter::Verdict>("expected");
    QTest::newRow("no turn yet") << std::nan("") << 0.1 << meter::Verdict::Listening;
    QTest::newRow("at the tolerance") << 0.1 << 0.1 << meter::Verdict::OnSpeed;
    QTest::newRow("fast") << 0.1001 << 0.1 << meter::Verdict::TurnDown;
    QTest::newRow("slow") << -0.1001 << 0.1 << meter::Verdict::TurnUp;
    QTest::newRow("under the meter's resolution") << 0.0004 << 0.0 << meter::Verdict::OnSpeed;
}

void SegmentsTest::verdict()
{
    QFETCH(double, error);
    QFETCH(double, tolerance);
    QFETCH(meter::Verdict, expected);
    const std::optional<double> speed = std::isnan(error) ? std::nullopt : std::optional(error);
    QCOMPARE(meter::verdict(speed, tolerance), expected);
}

QTEST_APPLESS_MAIN(SegmentsTest)
#include "tst_segments.moc"
