// ringlume-measure: speed, drift and wow & flutter from a recorded test tone, without a window.
#include "identity.h"
#include "meter.h"
#include "liveprogram.h"
#include "options.h"
#include "report.h"
#include "soundfile.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Keep these equal to the values in ringlume-measure-live: on a live run that program replaces
// this one, and its exit status is what the caller gets.
enum ExitCode { Success = 0, NoReading = 1, BadUsage = 2 };

// Frames asked for in one read, about 0.37 s at 44100 Hz. The buffer keeps this size however long
// the recording is.
constexpr std::size_t kBlockFrames = 16384;

int fail(int code, const std::string &message)
{
    std::fprintf(stderr, "ringlume-measure: %s\n", message.c_str());
    return code;
}

} // namespace

// Answers help and version first, hands live input over, and otherwise streams one channel of the
// file through the meter. Nothing is printed to stdout until the whole file has been read and the
// meter has accepted the tone.
int main(int argc, char **argv)
{
    const auto parsed = parseOptions(argc, argv);
    if (const auto *error = std::get_if<UsageError>(&parsed))
        return fail(BadUsage, error->message + " (see --help)");
    const MeasureOptions &options = std::get<MeasureOptions>(parsed);
    // Help wins over version and over a live input, but a command line with an error in it has
    // already been refused above.
    if (options.help) {
        std::fputs(helpText().c_str(), stdout);
        return Success;
    }
    if (options.version) {
        std::printf("ringlume-measure %s\n", RINGLUME_VERSION);
        return Success;
    }
    // A successful start replaces this process, so the return is reached only when the live
    // program could not be run. It gets the same argv and parses it again.
    if (options.live()) // through Qt Multimedia, which a file does not need to load
        return fail(NoReading, runLiveProgram(argv));

    std::string error;
    const std::unique_ptr<audio::SoundFile> file = audio::SoundFile::open(options.file, error);
    if (!file)
        return fail(NoReading, options.file + ": " + error);
    // The parser can only bound the number; how many channels there are is known once the file is
    // open.
    if (options.channel > file->channels())
        return fail(BadUsage, "--channel " + std::to_string(options.channel) + ": " + options.file +
                                  " has " + std::to_string(file->channels()) +
                                  (file->channels() == 1 ? " channel" : " channels"));
    // The same limit as for live input: the tone and its search window must fit below half the
    // sample rate.
    if (options.toneHz * (1 + meter::kToneWindow) >= file->sampleRate() / 2)
        return fail(NoReading, options.file + ": a " + std::to_string(int(options.toneHz)) +
                                   " Hz tone cannot be in a recording sampled at " +
                                   std::to_string(int(file->sampleRate())) + " Hz");

    meter::Settings settings;
    settings.sampleRate = file->sampleRate();
    settings.toneHz = options.toneHz;
    settings.rpm = options.rpm;
    meter::Meter meter(settings);
    std::vector<float> block(kBlockFrames);
    // The file counts channels from 0, the option from 1. A read of 0 ends the loop, and only the
    // first got samples are passed on, as a block may be partly filled.
    while (const std::size_t got = file->read(options.channel - 1, block))
        meter.push(std::span(block).first(got));
    // The loop does not tell the end of the file from a failed read, so this does. A recording
    // read only in part gives no reading at all.
    if (!file->error().empty())
        return fail(NoReading, options.file + ": cannot be read to its end: " + file->error());

    const meter::Measurement measurement = meter.measurement();
    if (const std::optional<std::string> why = meter::failure(measurement))
        return fail(NoReading, options.file + ": " + *why);
    for (const std::string &warning : meter::warnings(measurement))
        std::fprintf(stderr, "ringlume-measure: warning: %s\n", warning.c_str());
    if (options.json) {
        const meter::Source source{options.file, file->sampleRate(), options.channel};
        std::printf("%s\n", meter::json(measurement, source).c_str());
    } else {
        for (const std::string &line : meter::textLines(measurement))
            std::printf("%s\n", line.c_str());
    }
    return Success;
}
