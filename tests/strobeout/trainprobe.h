#pragma once

#include <QByteArray>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

// A pulse train as captured: each pulse's start found where the signal first rises through
// half the pulse's level, to a fraction of a sample, numbered from the first by the period
// asked for, and fitted by a straight line.
struct CapturedTrain
{
    std::size_t pulses = 0;
    double seconds = 0;     // from the first pulse to the last
    double period = 0;      // samples a pulse, fitted
    double worstOffset = 0; // the farthest a start lies from the fitted line, in samples
    bool numbered = true;   // no pulse missing or doubled
};

inline std::optional<CapturedTrain> probeTrain(const QByteArray &rawFloats, int sampleRate,
                                               double rate, float level)
{
    std::vector<float> x(std::size_t(rawFloats.size()) / sizeof(float));
    std::memcpy(x.data(), rawFloats.constData(), x.size() * sizeof(float));
    std::vector<double> starts;
    const float half = level / 2;
    for (std::size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < half && x[i] >= half) // and the rest of the pulse after it
            if (starts.empty() || double(i) - starts.back() > sampleRate / rate / 2)
                starts.push_back(double(i - 1) + (half - x[i - 1]) / (x[i] - x[i - 1]));
    if (starts.size() < 3)
        return std::nullopt;
    const double nominal = sampleRate / rate;
    double sk = 0, st = 0, skk = 0, skt = 0;
    std::vector<double> ks;
    CapturedTrain train;
    for (const double s : starts) {
        const double k = std::round((s - starts.front()) / nominal);
        if (!ks.empty() && k != ks.back() + 1)
            train.numbered = false;
        ks.push_back(k);
        sk += k;
        st += s;
        skk += k * k;
        skt += k * s;
    }
    const double n = double(starts.size());
    train.period = (skt - sk * st / n) / (skk - sk * sk / n);
    const double intercept = (st - train.period * sk) / n;
    for (std::size_t i = 0; i < starts.size(); ++i)
        train.worstOffset =
            std::max(train.worstOffset, std::abs(starts[i] - (intercept + train.period * ks[i])));
    train.pulses = starts.size();
    train.seconds = (starts.back() - starts.front()) / sampleRate;
    return train;
}
