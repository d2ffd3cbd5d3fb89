/*
 * Times the strobe simulator at two picture sizes, first the engine by itself and then the window
 * that paints its frames. For each size the disc is drawn and handed to the engine, one frame is
 * timed alone, and a series of frames follows under the mains lamp. A view then goes through the
 * same moments under a strobe. The figures are printed after both series, so printing is not part
 * of a timed step.
 */
#include "simulatorbench.h"

#include "discpicture.h"
#include "simulatorview.h"
#include "strobesimulator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kFrames = 600; // ten seconds of frames at 60 a second
const strobe::DiscDescription kDisc{{strobe::Rpm45, 50, true}, 0, QStringLiteral("45 rpm @ 50 Hz")};
// 45.135 rpm, the 0.3 % fast that the heading prints.
constexpr double kPlatterRpm = 45 * 1.003;

// Picks a value that was measured, without interpolating: of 600 times, 0.5 gives index 300 and
// 0.95 index 570 in rising order. The cap keeps a part of 1 on the last value. The list must not
// be empty.
double percentile(std::vector<double> values, double part)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(part * values.size()))];
}

double elapsedMs(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

simulator::Light strobeAt(double rate)
{
    simulator::Light light;
    light.kind = simulator::Light::Kind::Strobe;
    light.strobeRate = rate;
    return light;
}

// Frames of ten seconds, one every sixtieth, timed one by one.
std::vector<double> frameTimes(const std::function<void(double)> &frame)
{
    // The moments run from 1 s to 1 + 599/60, about 10.98 s.
    std::vector<double> times;
    for (int i = 0; i < kFrames; ++i)
        times.push_back(elapsedMs([&] { frame(1 + i / 60.0); }));
    return times;
}

// An empty target prints the figure without a verdict, and `met` is then not looked at.
void line(const char *what, double value, const char *target = "", bool met = true)
{
    std::printf("  %-46s %9.2f ms   %s%s\n", what, value, target,
                *target ? (met ? ": target met" : ": TARGET MISSED") : "");
}

} // namespace

void benchSimulator()
{
    // The engine starts no threads: each frame is made on this one.
    std::printf("\nStrobe simulator, on one thread: 45 rpm dual-ring disc, platter 0.3 %% fast, "
                "%d frames at 60 a second\n",
                kFrames);
    for (const int side : {472, 1000}) {
        QImage picture;
        const double drawn =
            elapsedMs([&] { picture = simulator::discPicture(kDisc, side, 0, 96); });
        simulator::StrobeSimulator engine;
        const double polar = elapsedMs([&] { engine.setDisc(picture); });
        engine.setPlatterRpm(kPlatterRpm);
        engine.setLight({}); // the mains lamp on 50 Hz: 100 flashes a second
        QImage frame;
        // Timed apart from the series below, so that the cost of the first frame does not count in
        // its median.
        const double smear = elapsedMs([&] { engine.render(1, frame); });
        const std::vector<double> mains =
            frameTimes([&](double seconds) { engine.render(seconds, frame); });

        // The simulator window's picture: each frame made and painted by its paint event.
        SimulatorView view;
        view.resize(side, side);
        view.show();
        // Lets the events that showing the window has queued be handled now, before the timed
        // paints.
        QApplication::processEvents();
        view.setDisc(kDisc);
        view.setPlatterRpm(kPlatterRpm);
        view.setLight(strobeAt(300));
        // repaint() paints before it returns, where update() would queue the paint, so the timer
        // takes in the whole frame.
        const double first = elapsedMs([&] { view.repaint(); });
        const std::vector<double> shown = frameTimes([&](double seconds) {
            view.setSeconds(seconds);
            view.repaint();
        });

        std::printf("%d pixels (%d polar rows of %d samples)\n", side, engine.grid().rows(),
                    engine.grid().angles());
        line("disc drawn", drawn);
        line("turned to polar rows", polar);
        line("first frame, with the flash's smear", smear);
        const double median = percentile(mains, 0.5);
        // The larger picture has about 4.5 times the pixels of the smaller and is allowed four
        // times the time.
        const double limit = side == 472 ? 2 : 8;
        char target[64];
        std::snprintf(target, sizeof target, "<= %g ms median", limit);
        line("frame, mains lamp (100 flashes/s), median", median, target, median <= limit);
        line("frame, mains lamp, 95th percentile", percentile(mains, 0.95));
        line("window: first paint, disc drawn and turned", first);
        const double shown95 = percentile(shown, 0.95);
        line("window: frame + paint, strobe 300/s, median", percentile(shown, 0.5));
        line("window: frame + paint, strobe 300/s, 95th pct", shown95, "<= 16 ms", shown95 <= 16);
    }
}
