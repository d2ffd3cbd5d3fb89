#include "livebench.h"

#include "meter.h"
#include "meterworker.h"
#include "runtool.h"
#include "soundwriter.h"
#include "tone.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <signal.h>
#include <span>
#include <sys/wait.h>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr double kSeconds = 60;
constexpr std::size_t kBlock = kRate / 100; // 10 ms
// How many blocks go by between two readings: a kPublishMs of 100 would be 4800 samples, or 10
// blocks of 480. It is used as a divisor, so kPublishMs must be at least 10.
constexpr std::size_t kBlocksPerHandOver = MeterWorker::kPublishMs * kRate / 1000 / kBlock;
constexpr double kTargetPercent = 3;

// Counts the time this thread spends on a processor, so waiting and other programs' work stay out
// of the figure.
double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The whole live program on a real sound server's line input, as a user runs it: its CPU
// time over the seconds it measured, start-up and the sound server's client included.
// Nothing when the sound server's programs are not there.
std::optional<double> liveProcessPercent()
{
    const std::string setup = PULSE_SETUP, teardown = PULSE_TEARDOWN;
    if (!std::filesystem::exists("/usr/bin/pulseaudio") ||
        !std::filesystem::exists("/usr/bin/paplay"))
        return std::nullopt;
    const std::string folder = std::filesystem::temp_directory_path() / "ringlume-bench-pulse";
    if (std::system((setup + " " + folder + " >/dev/null").c_str()) != 0)
        return std::nullopt;
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    setenv("PULSE_COOKIE", (folder + "/.config/pulse/cookie").c_str(), 1);
    const std::string wav = folder + "/tone.wav";
    writeWav(wav, makeTone({.seconds = 20, .modulations = {{4, 0.001}}}), kRate);
    const pid_t player = fork();
    if (player == 0) {
        execl("/usr/bin/paplay", "paplay", "-d", "ringlume_sink", wav.c_str(), nullptr);
        _exit(127);
    }
    constexpr double kLiveSeconds = 10;
    const ProcessRun run = runProgram(MEASURE, {"--input", "ringlume_line", "--seconds", "10"});
    kill(player, SIGTERM);
    waitpid(player, nullptr, 0);
    std::system((teardown + " " + folder + " >/dev/null").c_str());
    if (!run)
        return std::nullopt;
    return run.cpuMs / 1000 / kLiveSeconds * 100;
}

} // namespace

bool benchLive()
{
    const std::vector<float> samples = makeTone(
        {.seconds = kSeconds, .speedError = 0.001, .modulations = {{4, 0.001}, {0.556, 0.0005}}});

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
    if (const std::optional<double> process = liveProcessPercent())
        std::printf("  %-46s %9.2f %-4s <= %.0f %% of one core: %s\n",
                    "ringlume-measure --input, 10 s, whole process", *process, "%", kTargetPercent,
                    *process <= kTargetPercent ? "target met" : "TARGET MISSED");
    else
        std::printf("  ringlume-measure --input: not run (needs pulseaudio and paplay)\n");
    return cost <= kTargetPercent;
}
