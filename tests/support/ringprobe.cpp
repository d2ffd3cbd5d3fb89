/*
 * Samples pixels along circles, rays and rows, and turns them into angles, radii and bounds.
 * Everything rests on isDark, which splits grey levels at the middle, so smoothed edges fall to
 * one side or the other. readRing builds on darkRuns to recover a ring's band count. Circle and
 * ray points outside the image count as light.
 */
#include "ringprobe.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ringprobe {

namespace {
constexpr int kSamples = 36000; // a hundredth of a degree
}

bool isDark(QRgb pixel)
{
    return qGray(pixel) < 128;
}

QList<Run> darkRuns(const QImage &image, QPointF centre, double radius)
{
    const auto darkAt = [&](int sample) {
        const double t = 2 * std::numbers::pi * sample / kSamples;
        // Sine goes to x and cosine to y because angle 0 points down the screen: a quarter turn
        // lands to the right of the centre.
        const int x = int(std::floor(centre.x() + std::sin(t) * radius));
        const int y = int(std::floor(centre.y() + std::cos(t) * radius));
        return image.valid(x, y) && isDark(image.pixel(x, y));
    };
    // Start on a light sample so that no run is cut in two.
    int start = 0;
    // On a circle that is dark all round, this stops after one full turn, and the walk below then
    // reports a single run from 0 to 359.99.
    while (start < kSamples && darkAt(start))
        ++start;
    QList<Run> runs;
    bool inRun = false;
    for (int i = 0; i <= kSamples; ++i) {
        const int sample = start + i;
        // The extra last step is forced light, and the modulo carries the walk past the full turn
        // back to the samples skipped at the start.
        const bool dark = i < kSamples && darkAt(sample % kSamples);
        const double angle = 360.0 * sample / kSamples;
        if (dark && !inRun)
            runs.append({angle, angle});
        if (dark)
            runs.last().to = angle;
        inRun = dark;
    }
    // Angles may exceed 360 here. A run from 359 to 362 becomes 359 to 2, so from > to marks a run
    // across the starting angle.
    for (Run &run : runs) {
        run.from = std::fmod(run.from, 360.0);
        run.to = std::fmod(run.to, 360.0);
    }
    return runs;
}

Gap widestGap(const QList<Run> &runs)
{
    Gap widest;
    for (qsizetype i = 0; i < runs.size(); ++i) {
        const Run &run = runs[i];
        // The last run is paired with the first, so the gap across the starting angle is measured
        // too. No runs leave a gap of width 0.
        const Run &next = runs[(i + 1) % runs.size()];
        // Adding 360 handles the wrap: from 350 to 10 gives 10 - 350 + 360 = 20.
        double width = std::fmod(next.from - run.to + 360.0, 360.0);
        if (width > widest.width)
            widest = {run.to, width};
    }
    return widest;
}

int firstDark(const QImage &image, int y, int fromX, int step)
{
    // A negative step scans to the left. The step must not be 0, or a light starting pixel would
    // be tested forever. The row must lie inside the image.
    for (int x = fromX; x >= 0 && x < image.width(); x += step)
        if (isDark(image.pixel(x, y)))
            return x;
    return -1;
}

std::pair<double, double> bandAlong(const QImage &image, QPointF centre, double angle, double from,
                                    double to)
{
    double outer = -1;
    double inner = -1;
    for (double r = from; r >= to; r -= 0.25) {
        const int x = int(std::floor(centre.x() + std::sin(angle) * r));
        const int y = int(std::floor(centre.y() + std::cos(angle) * r));
        if (image.valid(x, y) && isDark(image.pixel(x, y))) {
            if (outer < 0)
                outer = r;
            inner = r;
        } else if (outer >= 0) {
            // The first light sample ends the band, so bands further in are not merged with it.
            break;
        }
    }
    return {outer, inner};
}

bool darkInRow(const QImage &image, int y, int x0, int x1)
{
    for (int x = x0; x < x1; ++x)
        if (image.valid(x, y) && isDark(image.pixel(x, y)))
            return true;
    return false;
}

QRect darkBounds(const QImage &image)
{
    // The bounds start inside out, so the first dark pixel sets all four; right still being -1
    // means none was found.
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (isDark(image.pixel(x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = y;
            }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// The test runs one way only: a mark that exists only in b can go unnoticed if a is light there
// and b has light pixels close by. Comparing both ways takes a second call with the images
// swapped.
int strayPixels(const QImage &a, const QImage &b)
{
    const auto darkAt = [](const QImage &image, int x, int y) {
        return image.valid(x, y) && isDark(image.pixel(x, y));
    };
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const bool dark = darkAt(a, x, y);
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx)
                    near = darkAt(b, x + dx, y + dy) == dark;
            count += !near;
        }
    return count;
}

RingReading readRing(const QImage &image, QPointF centre, double radius, double skip)
{
    QList<double> middles;
    RingReading reading;
    for (const Run &run : darkRuns(image, centre, radius)) {
        // Angles past 180 become negative, so a run starting at 358 counts as -2 and is within 3
        // degrees of the bottom.
        const double from = run.from > 180 ? run.from - 360 : run.from;
        if (std::abs(from) < 3)
            reading.label = true;
        // A run that straddles the bottom (from > to) lies in the skipped part.
        if (run.from > skip && run.to < 360 - skip && run.from <= run.to)
            middles.append((run.from + run.to) / 2);
    }
    // darkRuns may begin its walk past 0, which puts runs at small angles last; the fit needs them
    // in angular order.
    std::sort(middles.begin(), middles.end());
    // The pitch as the least-squares slope of the wedges' middles against their numbers.
    const auto n = double(middles.size());
    // Too few wedges leave bands at 0, though label may already be set.
    if (n < 3)
        return reading;
    const double meanI = (n - 1) / 2;
    double meanA = 0;
    for (const double a : middles)
        meanA += a / n;
    double sii = 0;
    double sia = 0;
    for (qsizetype i = 0; i < middles.size(); ++i) {
        sii += (i - meanI) * (i - meanI);
        sia += (i - meanI) * (middles[i] - meanA);
    }
    // The slope is degrees per wedge. Middles at 40, 42 and 44 give sii = 2 and sia = 4, so a
    // pitch of 2 and 180 bands. Numbering is consecutive, so a wedge missing from the middle would
    // distort the result.
    reading.bands = 360 / (sia / sii);
    return reading;
}

} // namespace ringprobe
