#include "clickreport.h"

#include "textformat.h"

#include <cmath>

namespace meter {

namespace {

// Rounded first, so that nothing does not read "-0.0000".
double shown(double value, double places)
{
    return std::round(value * places) / places + 0.0;
}

std::string plural(int n, const char *one, const char *many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

std::optional<std::string> clickFailure(const ClickReading &r)
{
    switch (r.refusal) {
    case ClickRefusal::None:
        return std::nullopt;
    case ClickRefusal::NoClicks:
        return std::string("no regular clicks: nothing in the recording clicks once a turn "
                           "(record the stylus in the lock groove)");
    case ClickRefusal::TooFewTurns:
        return format("fewer than %d turns of clicks (%s timed): record the lock groove "
                      "for longer",
                      kClickMinimumTurns, plural(r.turns, "turn", "turns").c_str());
    case ClickRefusal::WrongPeriod: {
        const double found = r.foundRpm.value_or(0);
        return format("the clicks come every %.3f s (%.2f rpm), more than %.0f %% from a turn "
                      "at %.2f rpm (%.3f s): a wrong nominal speed (--rpm), or a deck that "
                      "lifts its arm",
                      found > 0 ? 60 / found : 0.0, found, 100 * kClickPeriodTolerance,
                      r.nominalRpm, 60 / r.nominalRpm);
    }
    }
    return "no reading";
}

std::vector<std::string> clickTextLines(const ClickReading &r)
{
    std::vector<std::string> lines;
    lines.push_back(format("Speed: %.4f rpm, %+.4f %% against %.4g rpm (±%.5f %%), from %s of "
                           "lock-groove clicks",
                           r.rpm, shown(r.speedErrorPercent, 1e4), r.nominalRpm,
                           r.uncertaintyPercent, plural(r.turns, "turn", "turns").c_str()));
    lines.push_back(format("Per turn: SD %.4f rpm, %.4f to %.4f rpm", r.rpmSd, r.rpmMin, r.rpmMax));
    lines.push_back(format("Drift: %+.4f %% a minute", shown(r.driftPercentPerMinute, 1e4)));
    if (r.turnsLeftOut > 0)
        lines.push_back("Left out: " + plural(r.turnsLeftOut, "turn", "turns") + " (" +
                        plural(r.missingClicks, "click", "clicks") + " missing, " +
                        std::to_string(r.doubledClicks) + " doubled)");
    lines.push_back("Not seen: anything within a turn, flutter and once-a-turn wow: the clicks "
                    "time whole turns only");
    return lines;
}

std::string clickJson(const ClickReading &r, const Source &source)
{
    std::string out = "{";
    out += "\"file\": " + quoted(source.file);
    out += ", \"sampleRate\": " + number(source.sampleRate, 3);
    out += ", \"seconds\": " + number(r.inputSeconds, 3);
    out += ", \"method\": \"clicks\"";
    out += ", \"nominalRpm\": " + number(r.nominalRpm, 6);
    out += ", \"turns\": " + std::to_string(r.turns);
    out += ", \"rpm\": " + number(r.rpm, 6);
    out += ", \"speedErrorPercent\": " + number(r.speedErrorPercent, 6);
    out += ", \"rpmSd\": " + number(r.rpmSd, 7);
    out += ", \"rpmMin\": " + number(r.rpmMin, 6);
    out += ", \"rpmMax\": " + number(r.rpmMax, 6);
    out += ", \"driftPercentPerMinute\": " + number(r.driftPercentPerMinute, 6);
    out += ", \"uncertaintyPercent\": " + number(r.uncertaintyPercent, 7);
    out += ", \"perTurnRpm\": [";
    for (std::size_t i = 0; i < r.perTurn.size(); ++i)
        out += (i ? ", " : "") + number(r.perTurn[i].rpm, 6);
    return out + "]}";
}

} // namespace meter
