// Measures Ringlume's redraw, its large-image path and the exporter as a whole, and prints
// medians beside their targets. Not a test: figures depend on the machine.
#include "atomicwrite.h"
#include "bmpwriter.h"
#include "discdrawing.h"
#include "discfile.h"
#include "form1.h"
#include "livebench.h"
#include "meterbench.h"
#include "runtool.h"
#include "simulatorbench.h"
#include "wedgeaccuracy.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QLabel>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

namespace {

const strobe::Selection kDisc{strobe::Rpm45, 50, true}; // 45 rpm on 50 Hz, dual ring

// Takes its own copy, since sorting reorders it, and needs at least one value. With an even count
// it gives the upper of the two middle ones, without averaging: 1, 2, 3, 4 gives 3.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Median wall time of `work` in milliseconds.
double timeMs(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    return median(times);
}

// A program's median wall time over `runs` runs, or nothing when a run failed.
std::optional<double> medianMs(int runs, const QString &program, const QStringList &arguments)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const ProcessRun run = runProgram(program, arguments);
        if (!run)
            return std::nullopt;
        times.push_back(run.ms);
    }
    return median(times);
}

void row(const char *what, double value, const char *unit, const char *target = "")
{
    std::printf("  %-46s %9.2f %-4s %s\n", what, value, unit, target);
}

const char *verdict(bool met)
{
    return met ? "target met" : "TARGET MISSED";
}

} // namespace

int main(int argc, char *argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (app.arguments().contains(QStringLiteral("--meter"))) { // the meter's figures alone
        QTemporaryDir folder;
        return benchMeter(folder.path().toStdString()) ? 0 : 1;
    }
    if (app.arguments().contains(QStringLiteral("--live"))) // live analysis alone
        return benchLive() ? 0 : 1;
    constexpr int runs = 15;
    std::printf(
        "Ringlume benchmark: 45 rpm on 50 Hz, dual ring; medians of %d runs, %d threads\n\n", runs,
        QThread::idealThreadCount());

    // The window's redraw, through its own paint event.
    TForm1 form;
    form.show();
    QApplication::processEvents();
    form.findChild<QCheckBox *>("cbDoubleRing")->click();
    QWidget *box = form.findChild<QWidget *>("PaintBox1");
    const double redraw = timeMs(200, [box] { box->repaint(); });
    std::printf("Window\n");
    char target[80];
    std::snprintf(target, sizeof target, "<= 1 ms: %s", verdict(redraw <= 1));
    row("DrawDisc into the 472-pixel paint box", redraw, "ms", target);
    // Five speed-check rings: their gaps and labels are laid out on every draw. They take the
    // dual ring's place: with both, the paint box is too small and draws nothing.
    auto *dual = form.findChild<QCheckBox *>("cbDoubleRing");
    dual->click();
    const std::vector<double> checkRings{-1, -0.5, 0, 0.5, 1};
    form.setCheckRings(checkRings);
    if (const auto *status = form.findChild<QLabel *>("lblStatus"); status && status->isVisible())
        std::printf("  (the paint box refuses the five rings: %s)\n", qPrintable(status->text()));
    row("  the same with five speed-check rings", timeMs(200, [box] { box->repaint(); }), "ms");
    form.setCheckRings({});
    strobe::DiscDescription checkDisc = form.description();
    checkDisc.selection.labelled = strobe::CheckRings{checkRings};
    row("  4096-pixel image of those five rings",
        timeMs(runs, [&checkDisc] { (void)output::discImage(checkDisc); }), "ms");
    dual->click();

    // The 4096-pixel, 600-dpi disc: drawing, encoding and writing apart, per format.
    QTemporaryDir dir;
    std::printf("\n4096 x 4096 disc at 600 dpi, the exporter's steps in this process\n");
    std::printf("  %-10s %10s %10s %15s %12s\n", "format", "draw ms", "encode ms", "write+sync ms",
                "bytes");
    QByteArray bmpBytes;
    for (const char *name : {"bmp", "png", "pdf", "svg"}) {
        const output::FileKind kind = *output::fileKindFor(QStringLiteral("x.") + name);
        // The bitmap is drawn straight into its file's memory: its drawing is in the encoding.
        const bool raster = kind.format == output::FileFormat::Png;
        const strobe::DiscDescription disc{kDisc, 0, QStringLiteral("45 rpm @ 50 Hz")};
        QImage image;
        const double draw = raster ? timeMs(runs, [&] { image = output::discImage(disc); }) : 0;
        QByteArray bytes;
        const double encode = timeMs(runs, [&] {
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            if (raster) {
                QImageWriter writer(&buffer, kind.imageFormat);
                writer.write(image);
            } else {
                (void)output::writeDisc(buffer, kind, disc);
            }
            bytes = buffer.data();
        });
        const QString path = dir.filePath(QStringLiteral("disc.") + name);
        const double write = timeMs(runs, [&] {
            output::writeFileAtomically(path, bytes); // with its sync to the disk
        });
        if (kind.format == output::FileFormat::Bmp)
            bmpBytes = bytes;
        std::printf("  %-10s %10s %10.2f %15.2f %12lld%s\n", name,
                    raster ? qPrintable(QString::number(draw, 'f', 2)) : "(in encode)", encode,
                    write, static_cast<long long>(bytes.size()),
                    raster ? "" : "  vector: drawing is its encoding");
    }

    // The wedges' places, read from the pixels of the 4096-pixel disc.
    {
        const strobe::DiscDescription disc{kDisc, 0, QStringLiteral("45 rpm @ 50 Hz")};
        const WedgeAccuracy accuracy =
            wedgeAccuracy(disc, output::kFileSize, output::kFileDpi, output::discImage(disc));
        std::printf("\nWedges of the 4096-pixel disc, middles averaged over 3 radii (%d of %d "
                    "found)\n",
                    accuracy.measured, accuracy.wedges);
        std::snprintf(target, sizeof target, "<= 0.65 px: %s", verdict(accuracy.worst <= 0.65));
        row("farthest wedge from its direction points", accuracy.worst, "px", target);
        std::snprintf(target, sizeof target, "< 0.05 px: %s",
                      verdict(std::abs(accuracy.mean) < 0.05));
        row("mean offset: the rings' shift as a whole", accuracy.mean, "px", target);
    }

    // The whole exporter for the BMP beside a bare Qt process and a raw synced write of as
    // many bytes into the same folder, run in turn so that all three meet the same load.
    constexpr int processRuns = 25;
    const QString bmp = dir.filePath("export.bmp");
    const QString raw = dir.filePath("raw.bin");
    const std::vector<QStringList> commands = {{EXPORTER, "--dual", bmp},
                                               {BARE},
                                               {"/bin/dd", "if=/dev/zero", "of=" + raw,
                                                "bs=" + QString::number(bmpBytes.size()), "count=1",
                                                "conv=fsync", "status=none"},
                                               {BARE, "--load"},
                                               {BARE, "--font"},
                                               {EXPORTER, "--dual", "--guides", "--legend", bmp}};
    std::vector<std::vector<double>> times(commands.size());
    bool allOk = true;
    for (int i = 0; i < processRuns; ++i)
        for (std::size_t c = 0; c < commands.size(); ++c) {
            const ProcessRun run = runProgram(commands[c].first(), commands[c].mid(1));
            times[c].push_back(run.ms);
            allOk = allOk && run;
        }
    const long barePeak = peakMemoryKiB(BARE, {});
    allOk = allOk && barePeak > 0;
    const double exporter = median(times[0]);
    const double bare = median(times[1]);
    const double dd = median(times[2]);
    const double loading = median(times[3]);
    const double font = median(times[4]);
    const double guided = median(times[5]);
    std::printf("\nWhole processes, medians of %d runs taken in turn\n", processRuns);
    row("ringlume-export --dual disc.bmp", exporter, "ms");
    row("  with --guides --legend", guided, "ms");
    row("bare Qt process (QGuiApplication, offscreen)", bare, "ms");
    row("dd of the same bytes, synced", dd, "ms");
    const double ratio = exporter / (bare + dd);
    std::snprintf(target, sizeof target, "<= 1.5: %s", verdict(ratio <= 1.5));
    std::printf("  %-46s %9.2f x    %s\n", "  exporter / (bare + dd)", ratio, target);
    std::printf("  where the bare process's time goes:\n");
    row("  loading Qt's libraries (main returns at once)", loading, "ms");
    row("  starting QGuiApplication", bare - loading, "ms");
    row("  first text measured (font database)", font - bare, "ms");
    row("peak memory of the bare process", barePeak / 1024.0, "MiB");

    const std::optional<double> pillow =
        medianMs(5, "/usr/bin/python3", {PILLOW_SCRIPT, dir.filePath("pillow.bmp")});
    if (pillow) {
        row("Pillow script, 8-bit BMP", *pillow, "ms");
        const double share = exporter / *pillow;
        std::snprintf(target, sizeof target, "<= 0.25: %s", verdict(share <= 0.25));
        std::printf("  %-46s %9.2f x    %s\n", "  exporter / Pillow", share, target);
    } else {
        std::printf("  Pillow script: did not run (needs /usr/bin/python3 with python3-pil)\n");
    }

    // Peak memory of the largest disc the exporter draws.
    std::printf("\n16384 x 16384 disc (32 MiB at 1 bit per pixel), medians of 3 runs\n");
    for (const char *name : {"bmp", "png"}) {
        const QStringList large{"--dual", "--size", "16384",
                                dir.filePath(QStringLiteral("large.") + name)};
        const std::optional<double> ms = medianMs(3, EXPORTER, large);
        const long peak = peakMemoryKiB(EXPORTER, large);
        allOk = allOk && ms && peak > 0;
        char what[64];
        std::snprintf(what, sizeof what, "ringlume-export --size 16384 .%s: time", name);
        row(what, ms.value_or(0), "ms");
        std::snprintf(what, sizeof what, "  peak memory, .%s", name);
        std::snprintf(target, sizeof target, "<= 64 MiB: %s",
                      verdict(peak > 0 && peak / 1024.0 <= 64));
        row(what, peak / 1024.0, "MiB", target);
    }

    // Lists past their bounds are refused before any of them is read, and the fit of labelled
    // rings places no label: 64 speeds are refused at the cost of 4.
    {
        std::printf("\nLists the exporter refuses, medians of 5 runs\n");
        const auto list = [](int count, double first, double step) {
            QStringList items;
            for (int i = 0; i < count; ++i)
                items.append(QString::number(first + i * step, 'f', 3));
            return items.join(u',');
        };
        // Refused runs end in failure: their times are wanted all the same.
        const auto refusedMs = [](const QStringList &arguments) {
            std::vector<double> times;
            for (int i = 0; i < 5; ++i)
                times.push_back(runProgram(EXPORTER, arguments).ms);
            return median(times);
        };
        const double speeds = refusedMs({"--speeds", list(10000, 8, 0.049), bmp});
        std::snprintf(target, sizeof target, "< 100 ms: %s", verdict(speeds < 100));
        row("--speeds with 10 000 entries", speeds, "ms", target);
        const double moments = refusedMs({"--simulate", "1", "--at", list(10000, 0, 1), bmp});
        std::snprintf(target, sizeof target, "< 100 ms: %s", verdict(moments < 100));
        row("--simulate 1 --at with 10 000 moments", moments, "ms", target);
        const QString svg = dir.filePath("speeds.svg");
        const double four = refusedMs({"--dual", "--speeds", list(4, 10, 0.5), svg});
        const double many = refusedMs({"--dual", "--speeds", list(64, 10, 0.5), svg});
        row("--dual --speeds, 4 that do not fit, .svg", four, "ms");
        std::snprintf(target, sizeof target, "<= 1.2 x the 4's: %s", verdict(many <= 1.2 * four));
        row("  the same with 64", many, "ms", target);
    }

    benchSimulator();
    allOk = benchMeter(dir.path().toStdString()) && allOk;
    allOk = benchLive() && allOk;
    return allOk ? 0 : 1;
}
