#include "report.h"

#include "textformat.h"

#include <cmath>
#include <cstdio>

namespace meter {

namespace {

std::string speedLine(const Measurement &m)
{
    const double e = m.speedErrorPercent;
    const std::string rpm = format("%.3f rpm, nominal %.4g", m.rpm, m.nominalRpm);
    if (std::abs(e) < kOnSpeedPercent)
        return format("Speed: on speed (%s), error under %g %%", rpm.c_str(), kOnSpeedPercent);
    return format("Speed: %.4f %% %s (%s): turn the pitch %s", std::abs(e), e > 0 ? "fast" : "slow",
                  rpm.c_str(), e > 0 ? "down" : "up");
}

// How many samples were not numbers, where, and what became of them.
std::string nonFiniteLine(const Measurement &m)
{
    const long long n = m.warnings.nonFiniteSamples;
    const bool measured = m.status == Status::Measuring;
    if (n == 1)
        return format("1 sample, %.3f s into the recording, is not a number (NaN or infinite): "
                      "read as a dropout%s",
                      m.warnings.firstNonFiniteAt, measured ? ", the tone around it measured" : "");
    return format("%lld samples are not numbers (NaN or infinite), the first %.3f s into the "
                  "recording: read as dropouts%s",
                  n, m.warnings.firstNonFiniteAt,
                  measured ? ", the tone around them measured" : "");
}

std::optional<std::string> noReading(const Measurement &m)
{
    switch (m.status) {
    case Status::Measuring:
        return std::nullopt;
    case Status::NoToneYet:
        if (m.noTone == NoTone::Noise)
            return "no tone found: the recording holds only noise";
        if (m.noTone == NoTone::Constant)
            return "no tone: the recording holds only a constant (DC), no sound";
        if (m.peakLevel == 0)
            return "no tone: the recording is silent";
        return format(
            "no tone: the recording is too quiet or too short to find one (peak %.1f dBFS)",
            20 * std::log10(m.peakLevel));
    case Status::ToneElsewhere:
        return format("no tone near %.0f Hz (within %.0f %%): the strongest frequency is %.1f Hz",
                      m.toneHz, 100 * kToneWindow, m.strongestHz);
    case Status::TooShort:
        return format("too short for a 2σ reading: %.1f s of tone measured, %.0f s needed after "
                      "the first %.0f s that the filters take to settle",
                      m.seconds, kMinimumSeconds, m.settleSeconds);
    }
    return "no reading";
}

} // namespace

// Samples that are not numbers are said with the failure when there is one (a reading's
// warnings are not shown then), and among the warnings when there is not.
std::optional<std::string> failure(const Measurement &m)
{
    const long long nonFinite = m.warnings.nonFiniteSamples;
    if (m.status != Status::Measuring && nonFinite > 0 && nonFinite == m.inputSamples)
        return "no tone: the samples are not numbers (NaN or infinite)";
    std::optional<std::string> why = noReading(m);
    if (why && nonFinite > 0)
        *why += "; " + nonFiniteLine(m);
    return why;
}

std::optional<std::string> standardAdvice(const Measurement &m)
{
    if (!m.otherStandardHz)
        return std::nullopt;
    return format("this looks like a %g Hz test record: choose %g Hz", *m.otherStandardHz,
                  *m.otherStandardHz);
}

std::string verdictText(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Listening:
        return "listening…";
    case Verdict::OnSpeed:
        return "on speed";
    case Verdict::TurnUp:
        return "slow: turn the pitch up";
    case Verdict::TurnDown:
        return "fast: turn the pitch down";
    }
    return "listening…";
}

std::vector<std::string> warnings(const Measurement &m)
{
    std::vector<std::string> lines;
    if (const std::optional<std::string> advice = standardAdvice(m))
        lines.push_back(*advice);
    if (m.warnings.clipped)
        lines.push_back(format("the recording is clipped (peak %.1f dBFS): lower the input level",
                               20 * std::log10(std::max(m.peakLevel, 1e-9))));
    // With several segments each says where it ends.
    if (m.toneEndedAt > 0 && m.segments.size() <= 1)
        lines.push_back(format("the tone stops %.1f s into the recording: measured up to there",
                               m.toneEndedAt));
    constexpr std::size_t kBurstLines = 5;
    for (std::size_t i = 0; i < m.bursts.size() && i < kBurstLines; ++i)
        lines.push_back(format("a burst at %.2f s (%.0f ms, %.0f dB over the tone) was left out: "
                               "the tone around it was measured",
                               m.bursts[i].atSeconds, 1000 * m.bursts[i].seconds,
                               m.bursts[i].aboveToneDb));
    if (m.burstCount > kBurstLines)
        lines.push_back(
            format("%zu more bursts were left out likewise", m.burstCount - kBurstLines));
    for (const PitchChange &change : m.pitchChanges)
        lines.push_back(format("the pitch changed at %.1f s, from %+.4f %% to %+.4f %%: the "
                               "readings start again there",
                               change.atSeconds, change.fromPercent, change.toPercent));
    if (m.warnings.nonFiniteSamples > 0 && m.status == Status::Measuring)
        lines.push_back(nonFiniteLine(m));
    if (m.warnings.noisy)
        lines.push_back(format("the tone is noisy (%.0f dB above the rest, under %.0f dB): the "
                               "wow and flutter readings are high by the noise",
                               m.toneDb, kNoisyBelowDb));
    return lines;
}

std::vector<std::string> textLines(const Measurement &m)
{
    std::vector<std::string> lines;
    lines.push_back(speedLine(m));
    lines.push_back(format("Tone: %.3f Hz measured, %.0f Hz nominal", m.carrierHz, m.toneHz));
    lines.push_back(format("Wow & flutter, AES6 weighted 2σ: %.4f %%", m.weighted2Sigma));
    lines.push_back(format("Unweighted 2σ (0.1 to 200 Hz): %.4f %%", m.unweighted2Sigma));
    lines.push_back(format("Weighted RMS (JIS, NAB): %.4f %%", m.weightedRms));
    lines.push_back(format("Wow (under %g Hz, RMS): %.4f %%", m.splitHz, m.wowRms));
    lines.push_back(format("Flutter (over %g Hz, RMS): %.4f %%", m.splitHz, m.flutterRms));
    // Rounded first, so that a drift of nothing does not read "-0.0000".
    lines.push_back(
        format("Drift: %+.4f %% a minute", std::round(m.driftPercentPerMinute * 1e4) / 1e4 + 0.0));
    for (const Peak &peak : m.peaks)
        lines.push_back(format("Line: %.3f Hz, %.4f %% peak%s%s", peak.hz, peak.percent,
                               peak.source ? ", " : "", peak.source ? peak.source->c_str() : ""));
    if (m.segments.size() > 1) {
        for (std::size_t i = 0; i < m.segments.size(); ++i) {
            const Segment &s = m.segments[i];
            const std::string spread = s.weighted2Sigma && s.unweighted2Sigma
                                           ? format("weighted 2σ %.4f %%, unweighted 2σ %.4f %%",
                                                    *s.weighted2Sigma, *s.unweighted2Sigma)
                                           : std::string("too short for a 2σ reading");
            lines.push_back(format("Segment %zu%s: %.1f to %.1f s, %.3f Hz, %+.4f %%, %s", i + 1,
                                   int(i) == m.segment ? " (the readings above)" : "",
                                   s.startSeconds, s.endSeconds, s.carrierHz, s.speedErrorPercent,
                                   spread.c_str()));
        }
    }
    return lines;
}

std::string json(const Measurement &m, const Source &source)
{
    std::string out = "{";
    out += "\"file\": " + quoted(source.file);
    // A name that is not UTF-8 (an old Latin-1 one, say) is also given as it stands.
    if (!isUtf8(source.file))
        out += ", \"fileBytes\": \"" + hex(source.file) + "\"";
    out += ", \"sampleRate\": " + number(source.sampleRate, 3);
    out += ", \"seconds\": " + number(m.inputSeconds, 3);
    out += ", \"channel\": " + std::to_string(source.channel);
    out += ", \"toneHz\": " + number(m.toneHz, 4);
    out += ", \"carrierHz\": " + number(m.carrierHz, 4);
    out += ", \"speedErrorPercent\": " + number(m.speedErrorPercent, 6);
    out += ", \"nominalRpm\": " + number(m.nominalRpm, 6);
    out += ", \"rpm\": " + number(m.rpm, 6);
    out += ", \"driftPercentPerMinute\": " + number(m.driftPercentPerMinute, 6);
    out += ", \"wowFlutter\": {";
    out += "\"weighted2Sigma\": " + number(m.weighted2Sigma, 6);
    out += ", \"unweighted2Sigma\": " + number(m.unweighted2Sigma, 6);
    out += ", \"weightedRms\": " + number(m.weightedRms, 6);
    out += ", \"wowRms\": " + number(m.wowRms, 6);
    out += ", \"flutterRms\": " + number(m.flutterRms, 6);
    out += ", \"splitHz\": " + number(m.splitHz, 4);
    out += "}, \"nonFiniteSamples\": " + std::to_string(m.warnings.nonFiniteSamples);
    out += ", \"peaks\": [";
    for (std::size_t i = 0; i < m.peaks.size(); ++i) {
        const Peak &peak = m.peaks[i];
        out += i ? ", " : "";
        out += "{\"hz\": " + number(peak.hz, 4) + ", \"percent\": " + number(peak.percent, 6) +
               ", \"source\": " + (peak.source ? quoted(*peak.source) : "null") + "}";
    }
    out += "], \"segments\": [";
    const auto optional = [](const std::optional<double> &value) {
        return value ? number(*value, 6) : std::string("null");
    };
    for (std::size_t i = 0; i < m.segments.size(); ++i) {
        const Segment &s = m.segments[i];
        out += i ? ", " : "";
        out += "{\"startSeconds\": " + number(s.startSeconds, 3) +
               ", \"endSeconds\": " + number(s.endSeconds, 3) +
               ", \"carrierHz\": " + number(s.carrierHz, 4) +
               ", \"speedErrorPercent\": " + number(s.speedErrorPercent, 6) +
               ", \"weighted2Sigma\": " + optional(s.weighted2Sigma) +
               ", \"unweighted2Sigma\": " + optional(s.unweighted2Sigma) + "}";
    }
    return out + "]}";
}

} // namespace meter
