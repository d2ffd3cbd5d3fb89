/*
 * Hands deliberately broken calls to a forked child and checks how that child dies. Each table row
 * pairs a closure that breaks one invariant with a piece of the text its check should print. The
 * test function runs the closure through the fork helper, which returns the child's standard error
 * and whether SIGABRT ended it. The abort stays in the child, so the test process lives on to run
 * the next row.
 */
#include "bmpwriter.h"
#include "paintersurface.h"
#include "polargrid.h"
#include "rastersurface.h"

#include <QImage>
#include <QTest>
#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Breach = std::function<void()>;

// Runs `breach` in a child; what it said on standard error, and how it ended.
struct Ending
{
    bool aborted = false;
    QByteArray said;
};

Ending runInChild(const Breach &breach)
{
    int pipe[2];
    if (::pipe(pipe) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipe[1], 2);
        ::close(pipe[0]);
        ::signal(SIGABRT, SIG_DFL); // not Qt Test's crash handler
        // A breach that no check stops falls through to _exit, which ends the child with status 0
        // and skips the exit handlers inherited from the test program; the parent then finds
        // aborted still false.
        breach();
        ::_exit(0);
    }
    ::close(pipe[1]);
    Ending ending;
    char buffer[4096];
    // The loop ends at end of file, which comes only when no write end is open, so the parent has
    // to close its own copy first. Reading before waitpid matters too: a child that fills the pipe
    // would otherwise block while the parent waits for it.
    for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        ending.said.append(buffer, got);
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ending.aborted = WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT;
    return ending;
}

} // namespace

Q_DECLARE_METATYPE(Breach)

// Invariants whose breach would write or read out of bounds are checked in every build:
// the program stops and says which.
class TestChecks : public QObject
{
    Q_OBJECT

private slots:
    void brokenInvariantStops_data();
    void brokenInvariantStops();
};

void TestChecks::brokenInvariantStops_data()
{
    QTest::addColumn<Breach>("breach");
    QTest::addColumn<QString>("check"); // a part of the check's text

    QTest::newRow("the raster surface on an 8-bit image") << Breach([] {
        QImage image(64, 64, QImage::Format_Grayscale8);
        surface::RasterSurface canvas(image, surface::discFont());
        canvas.FillRect(0, 0, 64, 64);
    }) << "image.depth() == 32";
    // The callback receives the image meant for a side of 64 and puts one of side 32 in its place,
    // so rows of the expected width would run past its end.
    QTest::newRow("a 1-bit file whose image is swapped for a smaller one") << Breach([] {
        output::monoBmpFile(64, 3780, 3780,
                            [](QImage &image) { image = QImage(32, 32, QImage::Format_Mono); });
    }) << "image.width() == side";
    QTest::newRow("frames from a still of another size") << Breach([] {
        const simulator::PolarGrid grid(64, 256);
        std::vector<float> polar(std::size_t(grid.rows()) * grid.stride(), 0.0f);
        QImage frame;
        grid.render(polar.data(), 0, QImage(32, 32, QImage::Format_RGB32), 255, frame);
    }) << "still.size() == QSize(m_side, m_side)";
    QTest::newRow("a circle resampled from a colour picture") << Breach([] {
        const simulator::PolarGrid grid(64, 256);
        std::vector<float> row(std::size_t(grid.angles()));
        grid.resampleRow(QImage(64, 64, QImage::Format_RGB32), 1, row.data());
    }) << "grey.format() == QImage::Format_Grayscale8";
}

void TestChecks::brokenInvariantStops()
{
    QFETCH(Breach, breach);
    QFETCH(QString, check);
    const Ending ending = runInChild(breach);
    // The ending is judged before the text, and what the child said is the failure message, so a
    // child that ended some other way still shows its output.
    QVERIFY2(ending.aborted, ending.said.constData());
    QVERIFY2(ending.said.contains("Ringlume stopped: the check"), ending.said.constData());
    QVERIFY2(ending.said.contains(check.toUtf8()), ending.said.constData());
}

QTEST_GUILESS_MAIN(TestChecks)
#include "tst_checks.moc"
