/*
 * Computes a test tone sample by sample from its phase in closed form, so no error builds up from
 * one sample to the next, and stores such samples as a mono float WAV file with a hand-built
 * 44-byte header.
 */
#include "testtone.h"

#include <QFile>
#include <QtEndian>
#include <cmath>
#include <numbers>

namespace testtone {

std::vector<float> samples(const Tone &tone, int sampleRate, double seconds)
{
    const auto n = std::size_t(std::llround(seconds * sampleRate));
    std::vector<float> out(n);
    const double twoPi = 2 * std::numbers::pi;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = double(i) / sampleRate;
        // The phase integral, with the step's extra speed counted from its moment on.
        double turns = (1 + tone.speedError) * t;
        // With an error of 0.001, a step to 0.003 at 2 s and t = 5 s this gives 5.005 + 0.002 * 3
        // = 5.011, the same as 2 * 1.001 + 3 * 1.003, so the phase has no jump at the step.
        if (tone.stepAt >= 0 && t > tone.stepAt)
            turns += (tone.stepError - tone.speedError) * (t - tone.stepAt);
        // The integral of peak * sin(2π hz t), hence the division; hz must not be zero.
        for (const Modulation &m : tone.modulations)
            turns -= m.peak * std::cos(twoPi * m.hz * t) / (twoPi * m.hz);
        // The phase in turns is reduced before the sine keeps its precision over minutes.
        const double cycles = tone.toneHz * turns;
        out[i] = float(tone.amplitude * std::sin(twoPi * (cycles - std::floor(cycles))));
    }
    return out;
}

bool writeWav(const QString &path, const std::vector<float> &samples, int sampleRate)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const auto dataBytes = quint32(samples.size() * sizeof(float));
    QByteArray header;
    const auto u32 = [&header](quint32 v) {
        const quint32 le = qToLittleEndian(v);
        header.append(reinterpret_cast<const char *>(&le), 4);
    };
    const auto u16 = [&header](quint16 v) {
        const quint16 le = qToLittleEndian(v);
        header.append(reinterpret_cast<const char *>(&le), 2);
    };
    header.append("RIFF");
    // The RIFF size counts what follows it: 4 for WAVE, 24 for the fmt chunk, 8 for the data
    // chunk's head, then the samples.
    u32(36 + dataBytes);
    header.append("WAVEfmt ");
    u32(16);
    u16(3); // IEEE float
    u16(1);
    u32(quint32(sampleRate));
    // Bytes per second, then bytes per frame and bits per sample: one channel of 4 bytes.
    u32(quint32(sampleRate) * 4);
    u16(4);
    u16(32);
    header.append("data");
    u32(dataBytes);
    QByteArray data(reinterpret_cast<const char *>(samples.data()), qsizetype(dataBytes));
    return file.write(header) == header.size() && file.write(data) == data.size();
}

} // namespace testtone
