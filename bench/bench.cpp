// Measures Ringlume's redraw, its large-image path and the exporter as a whole, and prints
// medians beside their targets. Not a test: figures depend on the machine.
#include "atomicwrite.h"
#include "discfile.h"
#include "form1.h"
#include "strobedisc.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const strobe::Selection kDisc{strobe::Rpm45, 50, true}; // 45 rpm on 50 Hz, dual ring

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

struct ProcessRun
{
    double ms = 0;
    long maxRssKiB = 0;
    bool ok = false;
};

// Runs a program to its end; wall time and peak resident memory of that one process.
ProcessRun runProcess(const std::vector<std::string> &argv)
{
    std::vector<char *> args;
    for (const std::string &arg : argv)
        args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);
    QElapsedTimer timer;
    timer.start();
    const pid_t pid = fork();
    if (pid == 0) {
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    return {timer.nsecsElapsed() / 1e6, usage.ru_maxrss,
            WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

ProcessRun medianRun(int runs, const std::vector<std::string> &argv)
{
    std::vector<double> times;
    ProcessRun result;
    result.ok = true;
    for (int i = 0; i < runs; ++i) {
        const ProcessRun run = runProcess(argv);
        times.push_back(run.ms);
        result.maxRssKiB = std::max(result.maxRssKiB, run.maxRssKiB);
        result.ok = result.ok && run.ok;
    }
    result.ms = median(times);
    return result;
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
    std::snprintf(target, sizeof target, "<= 2 ms: %s", verdict(redraw <= 2));
    row("DrawDisc into the 472-pixel paint box", redraw, "ms", target);

    // The 4096-pixel, 600-dpi disc: drawing, encoding and writing apart, per format.
    QTemporaryDir dir;
    std::printf("\n4096 x 4096 disc at 600 dpi, the exporter's steps in this process\n");
    std::printf("  %-10s %10s %10s %15s %12s\n", "format", "draw ms", "encode ms", "write+sync ms",
                "bytes");
    QByteArray bmpBytes;
    for (const char *name : {"bmp", "png", "pdf", "svg"}) {
        const output::FileKind kind = *output::fileKindFor(QStringLiteral("x.") + name);
        const bool raster =
            kind.format == output::FileFormat::Bmp || kind.format == output::FileFormat::Png;
        const strobe::DiscDescription disc{kDisc, 0, QStringLiteral("45 rpm @ 50 Hz")};
        QImage image;
        const double draw = raster ? timeMs(runs, [&] { image = output::discImage(disc); }) : 0;
        QByteArray bytes;
        const double encode = timeMs(runs, [&] {
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            QString reason;
            if (raster) {
                QImageWriter writer(&buffer, kind.imageFormat);
                writer.write(image);
            } else {
                output::writeDisc(buffer, kind, disc, &reason);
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

    // The whole exporter for the BMP, beside a raw synced write of as many bytes and the
    // Pillow script, in this same run.
    const std::string bmp = dir.filePath("export.bmp").toStdString();
    const ProcessRun exporter = medianRun(runs, {EXPORTER, "--dual", bmp});
    const ProcessRun guided = medianRun(runs, {EXPORTER, "--dual", "--guides", "--legend", bmp});
    const std::string raw = dir.filePath("raw.bin").toStdString();
    const ProcessRun dd = medianRun(runs, {"/bin/dd", "if=/dev/zero", "of=" + raw,
                                           "bs=" + std::to_string(bmpBytes.size()), "count=1",
                                           "conv=fsync", "status=none"});
    const ProcessRun pillow =
        medianRun(5, {"/usr/bin/python3", PILLOW_SCRIPT, dir.filePath("pillow.bmp").toStdString()});

    std::printf("\nWhole processes\n");
    row("ringlume-export --dual disc.bmp", exporter.ms, "ms");
    row("  with --guides --legend", guided.ms, "ms");
    row("dd of the same bytes, synced", dd.ms, "ms");
    std::printf("  %-46s %9.2f x\n", "  exporter / dd", exporter.ms / dd.ms);
    if (pillow.ok) {
        row("Pillow script, 8-bit BMP", pillow.ms, "ms");
        const double ratio = exporter.ms / pillow.ms;
        std::snprintf(target, sizeof target, "<= 0.25: %s", verdict(ratio <= 0.25));
        std::printf("  %-46s %9.2f x    %s\n", "  exporter / Pillow", ratio, target);
    } else {
        std::printf("  Pillow script: did not run (needs /usr/bin/python3 with python3-pil)\n");
    }
    const double peakMiB = exporter.maxRssKiB / 1024.0;
    std::snprintf(target, sizeof target, "<= 100 MiB: %s", verdict(peakMiB <= 100));
    row("peak memory of the exporter", peakMiB, "MiB", target);
    return exporter.ok ? 0 : 1;
}
