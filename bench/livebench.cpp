#include "livebench.h"

#include "meter.h"
#include "meterworker.h"
#include "testtone.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <span>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr double kSeconds = 60;
constexpr std::size_t kBlock = kRate / 100; // 10 ms
constexpr std::size_t kBlocksPerHandOver = MeterWorker::kPublishMs * kRate / 1000 / kBlock;
constexpr double kTargetPercent = 3;

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

} // namespace

bool benchLive()
{
    testtone::Tone tone;
    tone.speedError = 0.001;
    tone.modulations = {{4, 0.001}, {0.556, 0.0005}};
    const std::vector<float> samples = testtone::samples(tone, kRate, kSeconds);

    std::vector<double> costs;
    for (int run = 0; run < 3; ++run) {
        meter::Settings settings;
        settings.sampleRate = kRate;
        meter::Meter meter(settings);
        double handedOver = 0; // keeps the hand-overs from being optimised away
        const double start = threadCpuSeconds();
        for (std::size_t i = 0, block = 0; i + kBlock <= samples.size(); i += kBlock, ++block) {
            meter.push(std::span(samples).subspan(i, kBlock));
            if (block % kBlocksPerHandOver == 0)
                handedOver += meter.measurement().recentSpeedErrorPercent;
        }
        costs.push_back((threadCpuSeconds() - start) / kSeconds * 100);
        if (handedOver == 0)
            std::printf("  (no reading came)\n");
    }
    std::sort(costs.begin(), costs.end());
    const double cost = costs[1];
    std::printf("\nLive analysis of a 48 kHz input, as the meter window runs it (10 ms blocks, "
                "a reading every %d ms), median of 3 runs of %.0f s\n",
                MeterWorker::kPublishMs, kSeconds);
    std::printf("  %-46s %9.2f %-4s <= %.0f %% of one core: %s\n", "engine and hand-overs", cost,
                "%", kTargetPercent, cost <= kTargetPercent ? "target met" : "TARGET MISSED");
    return cost <= kTargetPercent;
}
