// ringlume-measure-live: ringlume-measure's live options (--input, --list-inputs), run by
// ringlume-measure in its place. The same options, readings and exit status.
#include "liveinput.h"
#include "meter.h"
#include "options.h"
#include "report.h"

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <string>

namespace {

// The values are the process's exit status: main returns them as they are, so changing one changes
// what calling scripts see.
enum ExitCode { Success = 0, NoReading = 1, BadUsage = 2 };

// How long the first samples may take: PulseAudio needs about a second to start a source.
constexpr int kFirstSamplesMs = 8000;

// Returns the code it was given, so a caller can report and leave in one return statement.
// Messages go to stderr, which keeps stdout for readings and names alone.
int fail(int code, const std::string &message)
{
    std::fprintf(stderr, "ringlume-measure: %s\n", message.c_str());
    return code;
}

// Finding no inputs counts as a failure with a message, so a script need not tell an empty list
// from a successful one.
int listInputs()
{
    const QList<audio::InputDevice> inputs = audio::audioInputs();
    if (inputs.isEmpty())
        return fail(NoReading, audio::noInputText().toStdString());
    for (const audio::InputDevice &input : inputs)
        std::printf("%s\n", input.name.toUtf8().constData());
    return Success;
}

// Opens the input, then lets the event loop feed the meter through signals until a handler calls
// quit, and reports afterwards. The handlers hold references to locals that are destroyed before
// input is, so the input is closed while they still exist.
int measure(const MeasureOptions &options)
{
    audio::LiveInput input;
    const QString name = QString::fromStdString(options.input);
    if (const std::optional<QString> refused = input.open(name))
        return fail(NoReading, refused->toStdString());
    // The top of the window searched around the tone must lie below half the sample rate, which is
    // 22050 Hz for an input at 44100 Hz.
    if (options.toneHz * (1 + meter::kToneWindow) >= input.sampleRate() / 2.0)
        return fail(NoReading, options.input + ": a " + std::to_string(int(options.toneHz)) +
                                   " Hz tone cannot be in an input sampled at " +
                                   std::to_string(input.sampleRate()) + " Hz");

    meter::Settings settings;
    settings.sampleRate = input.sampleRate();
    settings.toneHz = options.toneHz;
    settings.rpm = options.rpm;
    meter::Meter meter(settings);
    // The length is counted in samples, not by the clock: 2.5 s at 44100 Hz is 110250.
    const auto wanted = static_cast<long long>(options.seconds * input.sampleRate());
    long long got = 0;
    QString lost;
    QObject::connect(
        &input, &audio::LiveInput::samples, [&](const std::vector<float> &block, audio::Level) {
            // Cuts the last block to what is still wanted: with 480000 wanted and 479500 got, a
            // block of 1024 gives 500.
            const auto take =
                std::min<long long>(wanted - got, static_cast<long long>(block.size()));
            // quit only asks the loop to end, so further blocks may still be delivered after the
            // last one needed.
            if (take <= 0)
                return;
            meter.push(std::span(block).first(std::size_t(take)));
            got += take;
            if (got >= wanted)
                QCoreApplication::quit();
        });
    QObject::connect(&input, &audio::LiveInput::lost, [&](const QString &message) {
        lost = message;
        QCoreApplication::quit();
    });
    // Ends the wait only if nothing has come by then; once samples flow, this timer has no effect.
    QTimer::singleShot(kFirstSamplesMs, [&] {
        if (got == 0)
            QCoreApplication::quit();
    });
    QCoreApplication::exec();
    input.close();

    if (got == 0 && lost.isEmpty())
        return fail(NoReading, options.input + ": no samples came from the input in " +
                                   std::to_string(kFirstSamplesMs / 1000) + " s");
    const meter::Measurement measurement = meter.measurement();
    if (!lost.isEmpty())
        fail(NoReading, lost.toStdString());
    if (const std::optional<std::string> why = meter::failure(measurement))
        return fail(NoReading, options.input + ": " + *why);
    for (const std::string &warning : meter::warnings(measurement))
        std::fprintf(stderr, "ringlume-measure: warning: %s\n", warning.c_str());
    if (options.json) {
        const meter::Source source{options.input, double(input.sampleRate()), 1};
        std::printf("%s\n", meter::json(measurement, source).c_str());
    } else {
        for (const std::string &line : meter::textLines(measurement))
            std::printf("%s\n", line.c_str());
    }
    return Success;
}

} // namespace

int main(int argc, char **argv)
{
    // Parsed before QCoreApplication exists: on Unix its constructor adopts the user's locale, and
    // strtod could then expect a decimal comma and refuse 33.333.
    const auto parsed = parseOptions(argc, argv);
    if (const auto *error = std::get_if<UsageError>(&parsed))
        return fail(BadUsage, error->message + " (see --help)");
    const MeasureOptions &options = std::get<MeasureOptions>(parsed);
    if (!options.live())
        return fail(BadUsage, "this program measures live inputs only: see ringlume-measure");
    // Checked before the choice below, so it applies to --list-inputs as well.
    if (options.channel != 1)
        return fail(BadUsage, "--channel: a live input is measured on its first channel");
    // The timer and the event loop in measure need this object, so it is made before either branch
    // runs.
    QCoreApplication app(argc, argv);
    return options.listInputs ? listInputs() : measure(options);
}
