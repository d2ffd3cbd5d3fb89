// ringlume-measure: speed, drift and wow & flutter from a recorded test tone, or the speed
// from a lock groove's clicks, without a window.
#include "filefeed.h"
#include "identity.h"
#include "liveprogram.h"
#include "options.h"
#include "reading.h"

#include <cstdio>
#include <string>

int main(int argc, char **argv)
{
    const auto parsed = parseOptions(argc, argv);
    if (const auto *error = std::get_if<UsageError>(&parsed))
        return fail(BadUsage, error->message + " (see --help)");
    const MeasureOptions &options = std::get<MeasureOptions>(parsed);
    if (options.help) {
        std::fputs(helpText().c_str(), stdout);
        return Success;
    }
    if (options.version) {
        std::printf("ringlume-measure %s\n", RINGLUME_VERSION);
        return Success;
    }
    if (options.live()) // through Qt Multimedia, which a file does not need to load
        return fail(NoReading, runLiveProgram(argv));

    auto opened = audio::FileFeed::open(options.file, options.channel - 1, options.settings());
    if (const auto *refused = std::get_if<audio::FeedFailure>(&opened)) {
        if (refused->kind == audio::FeedFailure::Kind::NoChannel)
            return fail(BadUsage, "--channel " + std::to_string(options.channel) + ": " +
                                      options.file + " " + refused->reason);
        return fail(NoReading, options.file + ": " + refused->reason);
    }
    audio::FileFeed &feed = std::get<audio::FileFeed>(opened);
    const meter::Source source{options.file, feed.sampleRate(), options.channel};
    if (options.clicks) {
        meter::ClickTimer timer({feed.sampleRate(), options.rpm});
        while (!feed.atEnd())
            feed.feed(timer, audio::FileFeed::kChunkFrames);
        if (const std::optional<audio::FeedFailure> &failed = feed.failure())
            return fail(NoReading, options.file + ": " + failed->reason);
        return printClickReading(timer.reading(), source, options.json);
    }
    meter::Meter meter(feed.settings());
    while (!feed.atEnd())
        feed.feed(meter, audio::FileFeed::kChunkFrames);
    if (const std::optional<audio::FeedFailure> &failed = feed.failure())
        return fail(NoReading, options.file + ": " + failed->reason);

    return printReading(meter.measurement(), source, {options.json, options.toneGiven});
}
