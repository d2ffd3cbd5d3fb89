#include "clicksbench.h"

#include "clicktrain.h"
#include "runtool.h"
#include "soundwriter.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const char *verdict(bool met)
{
    return met ? "target met" : "TARGET MISSED";
}

} // namespace

bool benchClicks(const std::string &folder)
{
    // Ten minutes of a lock groove at 45 × 1.001 rpm (450 turns of 1.332 s at 48 kHz, 24 bits),
    // clicks 20 dB over the surface noise, 50 µs of timing jitter: the mean's own error is
    // √2 · 50 µs / 599.4 s = 0.12 ppm.
    ClickTrain train;
    train.rpm = 45 * 1.001;
    train.turns = 450;
    train.noiseDb = 20;
    train.jitterSeconds = 50e-6;
    const std::string path = folder + "/groove600.wav";
    if (!writeSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_24, int(train.rate),
                    {makeClickTrain(train).samples})) {
        std::printf("\nClicks: could not write the recording\n");
        return false;
    }
    const QStringList arguments{"--clicks", "--rpm", "45", "--json", QString::fromStdString(path)};
    constexpr int runs = 5;
    std::vector<double> wall, cpu;
    bool ok = true;
    for (int i = 0; i < runs; ++i) {
        const ProcessRun run = runProgram(MEASURE, arguments);
        wall.push_back(run.ms);
        cpu.push_back(run.cpuMs);
        ok = ok && bool(run);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    const long rss = peakMemoryKiB(MEASURE, arguments);
    ok = ok && rss > 0;

    // The reading itself, against the speed made.
    QProcess process;
    process.start(MEASURE, arguments);
    process.waitForFinished(120000);
    const QJsonObject json = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    const double ppm = 1e6 * (json["rpm"].toDouble() / train.rpm - 1);
    ok = ok && json["turns"].toInt() == train.turns;

    char target[80];
    std::printf("\nLock-groove clicks: ten minutes at 48 kHz, 24-bit, 450 turns, whole process, "
                "median of %d runs\n",
                runs);
    // A reading in a tenth of a second a minute of recording keeps a long capture interactive.
    std::snprintf(target, sizeof target, "<= 1000 ms: %s", verdict(wall[runs / 2] <= 1000));
    std::printf("  %-46s %9.2f ms (CPU %.2f ms)  %s\n", "ringlume-measure --clicks FILE",
                wall[runs / 2], cpu[runs / 2], target);
    std::snprintf(target, sizeof target, "<= 40 MiB: %s", verdict(rss > 0 && rss / 1024.0 <= 40));
    std::printf("  %-46s %9.2f MiB  %s\n", "  peak memory, ten minutes", rss / 1024.0, target);
    std::snprintf(target, sizeof target, "within ±5 ppm: %s", verdict(std::abs(ppm) <= 5));
    std::printf("  %-46s %+9.2f ppm  %s (%d turns)\n", "  mean speed against the truth", ppm,
                target, json["turns"].toInt());
    std::remove(path.c_str());
    return ok;
}
