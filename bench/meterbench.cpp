#include "meterbench.h"

#include "clicksbench.h"
#include "engine.h"
#include "runtool.h"
#include "soundwriter.h"
#include "tone.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

// Sorts its own copy, so the caller's run order stays as it was. The middle is taken by index: 31
// runs give the value at index 15, and an even count gives the upper of the two middle values. It
// needs at least one value.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

const char *verdict(bool met)
{
    return met ? "target met" : "TARGET MISSED";
}

// A test tone as a record gives it: 0.05 % once a turn, 0.02 % at 8 Hz, 16 bits.
bool writeTone(const std::string &path, double seconds)
{
    // 33 1/3 turns a minute are about 0.556 a second, so this modulation takes 1.8 s for one
    // cycle.
    const double turn = 100.0 / 3 / 60;
    return writeSound(
        path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000,
        {makeTone({.seconds = seconds, .modulations = {{turn, 0.0005}, {8, 0.0002}}, .bits = 16})});
}

meter::Measurement demodulate(const Tone &tone)
{
    meter::Engine engine(meter::Settings{});
    engine.push(makeTone(tone));
    return engine.measurement();
}

} // namespace

bool benchMeter(const std::string &folder)
{
    bool ok = true;
    const std::string thirty = folder + "/tone30.wav", ten = folder + "/tone600.wav";
    const QString thirtyFile = QString::fromStdString(thirty),
                  tenFile = QString::fromStdString(ten);
    if (!writeTone(thirty, 30) || !writeTone(ten, 600)) {
        std::printf("\nMeter: could not write the test tones\n");
        return false;
    }

    // In pairs, one right after the other, so that both meet the same load; the ratio of each
    // pair, whose median stands against the target, moves less with the machine's load than
    // the times do.
    constexpr int runs = 31;
    std::vector<double> measure, sox, ratios, measureCpu, soxCpu;
    long measureRss = 0;
    const bool haveSox = access(SOX, X_OK) == 0;
    for (int i = 0; i < runs; ++i) {
        const ProcessRun m = runProgram(MEASURE, {thirtyFile});
        measure.push_back(m.ms);
        measureCpu.push_back(m.cpuMs);
        ok = ok && m;
        if (haveSox) {
            const ProcessRun s = runProgram(SOX, {thirtyFile, "-n", "stats"});
            sox.push_back(s.ms);
            soxCpu.push_back(s.cpuMs);
            ratios.push_back(m.ms / s.ms);
            ok = ok && s;
        }
    }
    char target[80];
    std::printf("\nMeter: a 30 s, 48 kHz, 16-bit tone, whole processes, medians of %d runs in "
                "pairs\n",
                runs);
    std::printf("  %-46s %9.2f ms (CPU %.2f ms)\n", "ringlume-measure FILE", median(measure),
                median(measureCpu));
    if (haveSox) {
        std::printf("  %-46s %9.2f ms (CPU %.2f ms)\n", "sox FILE -n stats", median(sox),
                    median(soxCpu));
        const double ratio = median(ratios);
        std::snprintf(target, sizeof target, "<= 2: %s", verdict(ratio <= 2));
        std::printf("  %-46s %9.2f x    %s\n", "  ringlume-measure / sox, pair by pair", ratio,
                    target);
    } else {
        std::printf("  sox: not installed (tools/deps.sh bench installs it)\n");
    }
    measureRss = peakMemoryKiB(MEASURE, {thirtyFile});
    std::printf("  %-46s %9.2f MiB\n", "  peak memory, 30 s", measureRss / 1024.0);
    std::vector<double> long10;
    long longRss = 0;
    for (int i = 0; i < 3; ++i) {
        const ProcessRun m = runProgram(MEASURE, {tenFile});
        long10.push_back(m.ms);
        ok = ok && m;
    }
    longRss = peakMemoryKiB(MEASURE, {tenFile});
    ok = ok && longRss > 0;
    std::printf("  %-46s %9.2f ms\n", "ringlume-measure on a ten-minute file", median(long10));
    std::snprintf(target, sizeof target, "<= 40 MiB: %s",
                  verdict(longRss > 0 && longRss / 1024.0 <= 40));
    std::printf("  %-46s %9.2f MiB  %s\n", "  peak memory, ten minutes", longRss / 1024.0, target);

    // The demodulator on the speed and noise targets.
    std::printf(
        "\nDemodulator, 10 s at 48 kHz         speed error, 16-bit   weighted 2σ, 40 dB SNR\n");
    const meter::Measurement clean = demodulate({.speedError = 0.00123, .bits = 16});
    const meter::Measurement noisy = demodulate({.snrDb = 40.0, .bits = 16});
    const double speedMiss = std::abs(clean.speedErrorPercent - 0.123);
    std::printf("  %-32s %+10.6f %% (%s)  %8.5f %% (%s)\n", "quadrature",
                clean.speedErrorPercent - 0.123, verdict(speedMiss <= 0.0005), noisy.weighted2Sigma,
                verdict(noisy.weighted2Sigma < 0.002));
    std::printf("  (speed error: reading minus the +0.123 %% made, target ±0.0005 %%; "
                "2σ target < 0.002 %%)\n");
    std::remove(thirty.c_str());
    std::remove(ten.c_str());
    return benchClicks(folder) && ok;
}
