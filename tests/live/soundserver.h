#pragma once

#include <QProcess>
#include <QString>
#include <memory>

// The test sound server that pulse-setup.sh started: its names, and what the tests do to
// it from outside as a user's sound system would (play into the sink, pull the line out).
namespace soundserver {

inline const QString kSink = QStringLiteral("ringlume_sink");
inline const QString kSource = QStringLiteral("ringlume_line");

// Starts playing a sound file into the sink; the process plays it to its end.
std::unique_ptr<QProcess> play(const QString &file, const QString &sink = kSink);

// Takes the line input away from the sound system, as an unplugged USB card goes, and puts
// it back; false when pactl failed.
bool removeLineInput();
bool restoreLineInput();

// A second sink and line input, in 32-bit float, that pass the samples played as they are
// (the first pair is 16-bit): loaded into the server for as long as this lives.
class FloatLine
{
public:
    static inline const QString kSink = QStringLiteral("ringlume_float_sink");
    static inline const QString kSource = QStringLiteral("ringlume_float_line");
    FloatLine();
    ~FloatLine();
    FloatLine(const FloatLine &) = delete;
    FloatLine &operator=(const FloatLine &) = delete;
    bool loaded() const { return !m_sinkModule.isEmpty() && !m_sourceModule.isEmpty(); }

private:
    QString m_sinkModule, m_sourceModule; // pactl's module numbers
};

// Ends the sound server, as a crash or an update of the sound system does, and starts it
// again as the tests' setup did (same folder, sink and line input; its pid where the
// teardown looks); false when that failed.
bool stopServer();
bool startServer();
// Holds the line input's samples back, as a program that takes the device does, and lets
// them go again.
bool suspendLineInput(bool suspended);

} // namespace soundserver
