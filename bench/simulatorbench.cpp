#include "simulatorbench.h"

#include "discpicture.h"
#include "strobesimulator.h"

#include <QElapsedTimer>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kFrames = 600; // ten seconds of frames at 60 a second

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

simulator::Light mainsLamp()
{
    return {}; // 50 Hz, 100 flashes a second
}

simulator::Light strobe300()
{
    simulator::Light light;
    light.kind = simulator::Light::Kind::Strobe;
    light.strobeRate = 300;
    return light;
}

struct FrameTimes
{
    std::vector<double> frame; // the engine alone
    std::vector<double> shown; // and the frame drawn onto a window-sized image
};

FrameTimes frameTimes(simulator::StrobeSimulator &sim, QImage &target)
{
    FrameTimes times;
    QImage frame;
    for (int i = 0; i < kFrames; ++i) {
        const double seconds = 1 + i / 60.0;
        const double made = elapsedMs([&] { sim.render(seconds, frame); });
        const double painted = elapsedMs([&] {
            QPainter painter(&target);
            painter.drawImage(0, 0, frame);
        });
        times.frame.push_back(made);
        times.shown.push_back(made + painted);
    }
    return times;
}

void line(const char *what, double value, const char *target, bool met)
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

    const strobe::Selection selection{strobe::Rpm45, 50, true};
    for (const int side : {472, 1000}) {
        const strobe::DiscDescription disc{selection, 0, QStringLiteral("45 rpm @ 50 Hz")};
        QImage picture;
        const double drawn =
            elapsedMs([&] { picture = simulator::discPicture(disc, side, 0, 96); });
        simulator::StrobeSimulator sim;
        const double polar = elapsedMs([&] { sim.setDisc(picture); });
        sim.setPlatterRpm(45 * 1.003);
        sim.setLight(mainsLamp());
        QImage frame;
        const double smear = elapsedMs([&] { sim.render(1, frame); });
        QImage target(side, side, QImage::Format_ARGB32_Premultiplied);
        const FrameTimes mains = frameTimes(sim, target);
        sim.setLight(strobe300());
        sim.render(1, frame);
        const FrameTimes fast = frameTimes(sim, target);

        std::printf("%d pixels (%d polar rows of %d samples)\n", side, sim.grid().rows(),
                    sim.grid().angles());
        line("disc drawn / turned to polar rows", drawn, "", true);
        line("  (polar rows)", polar, "", true);
        line("first frame, with the flash's smear", smear, "", true);
        const double medianFrame = percentile(mains.frame, 0.5);
        const double limit = side == 472 ? 2 : 8;
        char target100[64];
        std::snprintf(target100, sizeof target100, "<= %g ms median", limit);
        line("frame, mains lamp (100 flashes/s), median", medianFrame, target100,
             medianFrame <= limit);
        line("frame, mains lamp, 95th percentile", percentile(mains.frame, 0.95), "", true);
        const double shown95 = percentile(fast.shown, 0.95);
        line("frame + paint, strobe 300/s, median", percentile(fast.shown, 0.5), "", true);
        line("frame + paint, strobe 300/s, 95th percentile", shown95, "<= 16 ms", shown95 <= 16);
    }
}
