// ringlume-strobe: a train of short pulses to an audio output or a WAV file, for an LED
// strobe lamp timed by the sound card's crystal.
#include "identity.h"
#include "pulsefile.h"
#include "pulseplayer.h"
#include "strobeoptions.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

enum ExitCode { Success = 0, CannotPlay = 1, BadUsage = 2 };

// How long the output may take to take its first frames: PulseAudio starts a stream within
// about a second.
constexpr int kFirstFramesMs = 8000;

// Qt's own notes on the sound system ("Stream error: Connection terminated") are no
// concern of the user's: a fault is reported once, in the program's own line.
void quietHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "ringlume-strobe: %s\n", qPrintable(message));
}

int fail(int code, const std::string &message)
{
    std::fprintf(stderr, "ringlume-strobe: %s\n", message.c_str());
    return code;
}

std::string number(double value, const char *format = "%g")
{
    char text[48];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// "100 flashes a second (a 50 Hz mains lamp's rate), 0.167 ms pulses"
std::string trainText(const StrobeOptions &options)
{
    std::string text = number(options.rate) + " flashes a second";
    if (options.rate == 100 || options.rate == 120)
        text += " (a " + number(options.rate / 2) + " Hz mains lamp's rate)";
    return text + ", " + number(options.pulse(), "%.3g") + " ms pulses";
}

int writeFile(const StrobeOptions &options)
{
    const int sampleRate = options.sampleRate.value_or(strobeout::kDefaultFileSampleRate);
    const double seconds = options.seconds.value_or(strobeout::kDefaultFileSeconds);
    const timing::PulseTrain train(options.rate, options.pulse(), sampleRate);
    const QString path = QString::fromLocal8Bit(options.wav.c_str());
    if (const std::optional<QString> why = strobeout::writePulseFile(path, train, seconds))
        return fail(CannotPlay, options.wav + ": " + why->toStdString());
    std::printf("%s: %s s of %s at %d Hz\n", options.wav.c_str(), number(seconds).c_str(),
                trainText(options).c_str(), sampleRate);
    return Success;
}

int listOutputs()
{
    const QList<strobeout::OutputDevice> outputs = strobeout::audioOutputs();
    if (outputs.isEmpty())
        return fail(CannotPlay, strobeout::noOutputText().toStdString());
    for (const strobeout::OutputDevice &output : outputs)
        std::printf("%s\n", output.name.toUtf8().constData());
    return Success;
}

// The write end of a pipe that TERM and INT write to, so that the event loop ends the run
// in order.
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(signalPipe[1], &byte, 1);
}

void printClock(const strobeout::PulsePlayer &player)
{
    const std::string against = " against " + player.reference().description();
    if (const std::optional<timing::ClockReading> clock = player.clock())
        std::printf("output clock: %s ± %s ppm over %s s%s\n", number(clock->ppm, "%+.2f").c_str(),
                    number(clock->uncertaintyPpm, "%.2f").c_str(),
                    number(clock->seconds, "%.1f").c_str(), against.c_str());
    else
        std::printf("output clock: not measured: the run was too short (the first %s s are "
                    "left out)\n",
                    number(timing::kStartupSeconds).c_str());
}

int play(const StrobeOptions &options)
{
    strobeout::PulsePlayer player;
    strobeout::PlaySettings settings;
    settings.rate = options.rate;
    settings.pulseMs = options.pulse();
    settings.sampleRate = options.sampleRate.value_or(0);
    settings.seconds = options.seconds.value_or(0);
    if (const std::optional<QString> refused =
            player.start(QString::fromStdString(options.output), settings))
        return fail(CannotPlay, refused->toStdString());
    std::printf("playing %s to %s at %d Hz%s\n", trainText(options).c_str(),
                player.outputName().toUtf8().constData(), player.sampleRate(),
                options.seconds ? "" : " until interrupted");
    std::fflush(stdout);

    if (pipe(signalPipe) != 0)
        return fail(CannotPlay, "cannot watch for signals");
    struct sigaction action
    {
    };
    action.sa_handler = onSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    QSocketNotifier signalled(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalled, &QSocketNotifier::activated, [&] {
        player.stop();
        QCoreApplication::quit();
    });

    QString lost;
    QObject::connect(&player, &strobeout::PulsePlayer::finished, &QCoreApplication::quit);
    QObject::connect(&player, &strobeout::PulsePlayer::lost, [&](const QString &message) {
        lost = message;
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    player.stop();
    printClock(player);
    if (!lost.isEmpty())
        return fail(CannotPlay, lost.toStdString());
    return Success;
}

} // namespace

int main(int argc, char **argv)
{
    const auto parsed = parseStrobeOptions(argc, argv);
    if (const auto *error = std::get_if<cli::UsageError>(&parsed))
        return fail(BadUsage, error->message + " (see --help)");
    const StrobeOptions &options = std::get<StrobeOptions>(parsed);
    if (options.help) {
        std::fputs(strobeHelpText().c_str(), stdout);
        return Success;
    }
    if (options.version) {
        std::printf("ringlume-strobe %s\n", RINGLUME_VERSION);
        return Success;
    }
    if (!options.wav.empty())
        return writeFile(options);
    // Qt gets a command line of its own, so that it takes no option meant for the parser.
    int qtArgc = 1;
    char qtName[] = "ringlume-strobe";
    char *qtArgv[] = {qtName, nullptr};
    qInstallMessageHandler(quietHandler);
    QCoreApplication app(qtArgc, qtArgv);
    return options.listOutputs ? listOutputs() : play(options);
}
