// ringlume-measure-live: ringlume-measure's live options (--input, --list-inputs), run by
// ringlume-measure in its place. The same options, readings and exit status.
#include "filefeed.h"
#include "liveinput.h"
#include "options.h"
#include "reading.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <cstdio>
#include <string>

namespace {

// How long the first samples may take: PulseAudio needs about a second to start a source.
constexpr int kFirstSamplesMs = 8000;

int listInputs(bool json)
{
    const QList<audio::InputDevice> inputs = audio::audioInputs();
    if (inputs.isEmpty())
        return fail(NoReading, audio::noInputText().toStdString());
    if (json) {
        QJsonArray list;
        for (const audio::InputDevice &input : inputs)
            list.append(QJsonObject{{QStringLiteral("name"), input.name},
                                    {QStringLiteral("description"), input.description}});
        std::printf("%s\n", QJsonDocument(list).toJson(QJsonDocument::Compact).constData());
        return Success;
    }
    for (const audio::InputDevice &input : inputs)
        std::printf("%s\n", input.name.toUtf8().constData());
    return Success;
}

// The sound system's own warnings ("Stream error: ...") would come on top of the one line
// this program says about the same thing.
void quietQt(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg)
        qt_message_output(type, context, message);
}

int measure(const MeasureOptions &options)
{
    audio::LiveInput input;
    const QString name = QString::fromStdString(options.input);
    if (const std::optional<QString> refused = input.open(name))
        return fail(NoReading, refused->toStdString());
    if (const std::optional<std::string> refused =
            audio::rateRefusal(input.sampleRate(), options.toneHz, "an input"))
        return fail(NoReading, options.input + ": " + *refused);

    meter::Settings settings = options.settings();
    settings.sampleRate = input.sampleRate();
    meter::Meter meter(settings);
    meter::ClickTimer clicks({settings.sampleRate, settings.rpm});
    const auto wanted = static_cast<long long>(options.seconds * input.sampleRate());
    long long got = 0;
    QString lost;
    QObject::connect(
        &input, &audio::LiveInput::samples, [&](const std::vector<float> &block, audio::Level) {
            const auto take =
                std::min<long long>(wanted - got, static_cast<long long>(block.size()));
            if (take <= 0)
                return;
            const auto taken = std::span(block).first(std::size_t(take));
            if (options.clicks)
                clicks.push(taken);
            else
                meter.push(taken);
            got += take;
            if (got >= wanted)
                QCoreApplication::quit();
        });
    QObject::connect(&input, &audio::LiveInput::lost, [&](const QString &message) {
        lost = message;
        QCoreApplication::quit();
    });
    QTimer::singleShot(kFirstSamplesMs, [&] {
        if (got == 0)
            QCoreApplication::quit();
    });
    QCoreApplication::exec();
    input.close();

    if (got == 0 && lost.isEmpty())
        return fail(NoReading, options.input + ": no samples came from the input in " +
                                   std::to_string(kFirstSamplesMs / 1000) + " s");
    const meter::Source source{options.input, double(input.sampleRate()), 1};
    std::optional<std::string> stopped;
    if (!lost.isEmpty())
        stopped = lost.toStdString();
    if (options.clicks)
        return printClickReading(clicks.reading(), source, options.json, stopped);
    return printReading(meter.measurement(), source, {options.json, options.toneGiven}, stopped);
}

} // namespace

int main(int argc, char **argv)
{
    const auto parsed = parseOptions(argc, argv);
    if (const auto *error = std::get_if<UsageError>(&parsed))
        return fail(BadUsage, error->message + " (see --help)");
    const MeasureOptions &options = std::get<MeasureOptions>(parsed);
    if (!options.live())
        return fail(BadUsage, "this program measures live inputs only: see ringlume-measure");
    if (options.channel != 1)
        return fail(BadUsage, "--channel: a live input is measured on its first channel");
    qInstallMessageHandler(quietQt);
    QCoreApplication app(argc, argv);
    return options.listInputs ? listInputs(options.json) : measure(options);
}
