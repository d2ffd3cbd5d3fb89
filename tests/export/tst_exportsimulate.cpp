#include "discfile.h"
#include "discpicture.h"
#include "exporter.h"
#include "light.h"
#include "ringplan.h"
#include "strobesimulator.h"
#include "titles.h"
#include "usageerror.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace {

using Run = ProcessRun;

const ProcessStart kFrames{.timeoutMs = 120000}; // frames take longer than a disc

} // namespace

// ringlume-export --simulate: the simulator's frames written as files.
class TestExportSimulate : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each data row, so a row starts with an empty directory and can
    // compare complete listings. A failed check here skips the row.
    void init()
    {
        dir.emplace();
        QVERIFY(dir->isValid());
        QDir::setCurrent(dir->path());
    }
    // Runs after each row, failed ones included, and deletes the directory with everything in it.
    void cleanup() { dir.reset(); }

    void framesAreTheSimulatorsFrames_data();
    void framesAreTheSimulatorsFrames();
    void usageErrors_data();
    void usageErrors();
    void namesRefusedUpFront_data();
    void namesRefusedUpFront();
    void explained();

private:
    // Holds a value only between init() and cleanup(); the optional lets each row create and
    // delete its own directory.
    std::optional<QTemporaryDir> dir;
};

// "written" and "seconds" run in parallel: file i must show time i. "flashMs" is the pulse length
// the comparison uses, 0.5 in the rows that pass no --flash.
void TestExportSimulate::framesAreTheSimulatorsFrames_data()
{
    QTest::addColumn<QStringList>("disc");   // the disc's options
    QTest::addColumn<QStringList>("frames"); // --simulate, --at and --flash
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<double>("error");
    QTest::addColumn<QList<double>>("seconds");
    QTest::addColumn<double>("flashMs");

    const QStringList small{"--size", "472", "--dpi", "96"};
    // The times are deliberately out of order: frame-1 must show second 2, frame-2 second 0 and
    // frame-3 second 1. Numbering by sorted time would fail the comparison.
    QTest::newRow("a list, numbered in its order")
        << (small + QStringList{"--dual"}) << QStringList{"--simulate", "0.5", "--at", "2,0,1"}
        << "frame.png" << QStringList{"frame-1.png", "frame-2.png", "frame-3.png"} << 0.5
        << QList<double>{2, 0, 1} << 0.5;
    QTest::newRow("one moment keeps the name")
        << (small + QStringList{"--type", "1", "--hz", "60"})
        << QStringList{"--simulate", "-1.25", "--at", "3.5"} << "one.bmp" << QStringList{"one.bmp"}
        << -1.25 << QList<double>{3.5} << 0.5;
    // At 300 flashes/s there are 3.33 ms between flashes, so a 2 ms pulse still fits.
    QTest::newRow("a strobe's pulse, at the file's size and dpi")
        << QStringList{"--size", "800", "--dpi", "150", "--lamp", "300", "--fine"}
        << QStringList{"--simulate", "0", "--at", "1", "--flash", "2"} << "strobe.png"
        << QStringList{"strobe.png"} << 0.0 << QList<double>{1} << 2.0;
}

// Each file holds, pixel for pixel, the frame the simulator makes of that disc at that time.
void TestExportSimulate::framesAreTheSimulatorsFrames()
{
    QFETCH(QStringList, disc);
    QFETCH(QStringList, frames);
    QFETCH(QString, file);
    QFETCH(QStringList, written);
    QFETCH(double, error);
    QFETCH(QList<double>, seconds);
    QFETCH(double, flashMs);

    const Run run = exporter(disc + frames + QStringList{file}, kFrames);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QStringList names = written;
    names.sort();
    QCOMPARE(QDir().entryList(QDir::Files, QDir::Name), names);

    // The same disc and lamp in this process.
    const auto option = [&](const char *name, const QString &fallback) {
        const qsizetype at = disc.indexOf(QLatin1String(name));
        return at >= 0 ? disc[at + 1] : fallback;
    };
    strobe::Selection selection{option("--type", "2").toInt(), option("--hz", "50").toInt(),
                                disc.contains("--dual")};
    selection.fineRings = disc.contains("--fine");
    if (disc.contains("--lamp"))
        selection.lamp = {strobe::LampKind::FixedRate, option("--lamp", "").toDouble()};
    const QString title =
        strobe::withLamp(strobe::strobeTypeTexts().value(selection.type), selection);
    const int size = option("--size", "4096").toInt();
    const int dpi = option("--dpi", "600").toInt();
    simulator::StrobeSimulator engine;
    // The window's picture of the disc, at the file's size and resolution, text at 96 dpi.
    QVERIFY(engine.setDisc(simulator::discPicture({selection, 0, title}, size, dpi, 96)));
    engine.setPlatterRpm(strobe::planDisc(selection, 0).rings.front().rpm * (1 + error / 100));
    simulator::Light settings;
    settings.pulseMs = flashMs;
    engine.setLight(simulator::lightFor(selection.lamp, selection.mainsHz, settings));

    for (qsizetype i = 0; i < written.size(); ++i) {
        const QImage saved(written[i]);
        QCOMPARE(saved.size(), QSize(size, size));
        QCOMPARE(qRound(saved.dotsPerMeterX() * 0.0254), dpi);
        const QImage expected = engine.frame(seconds[i]);
        QVERIFY2(saved.convertToFormat(QImage::Format_RGB32) == expected, qPrintable(written[i]));
    }
}

void TestExportSimulate::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QTest::newRow("a vector file")
        << QStringList{"--simulate", "1", "--at", "1", "a.pdf"} << "--simulate: frames are images";
    QTest::newRow("too large") << QStringList{"--size", "4097", "--simulate", "1",
                                              "--at",   "1",    "a.png"}
                               << "--simulate: frames are at most 4096 pixels";
    // 100 flashes/s leave 1000 / 100 = 10 ms between flashes, so this row sits exactly on the
    // limit: equal is already refused.
    QTest::newRow("a pulse as long as the time between flashes")
        << QStringList{"--lamp", "100", "--simulate", "1", "--at", "1", "--flash", "10", "a.png"}
        << "--flash: \"10\" is not shorter than the 10 ms between flashes";
}

void TestExportSimulate::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    verifyUsageError(exporter(arguments, kFrames), message, dir->path());
}

// --help and the manual page explain the options, each with an example.
void TestExportSimulate::explained()
{
    // With --dual the platter turns at 45, not at the first ring's 45.113.
    verifyExplained(
        {"simulate", "at", "flash"},
        {"--simulate 0.5 --at 0,1,2 frame.png", "turning at the target speed (also with --dual)"},
        {"\\-\\-simulate \\-1 \\-\\-at 0,0.5,1"});
}

void TestExportSimulate::namesRefusedUpFront_data()
{
    QTest::addColumn<QString>("file");
    // Written as a kind, a space and a name; empty when nothing has to be created.
    QTest::addColumn<QString>("make");  // what stands under the refused name
    QTest::addColumn<QString>("named"); // the name the message is about
    QTest::addColumn<QString>("reason");

    const QString longBase(250, u'f'); // 250 + ".png" fits in 255 bytes; 250 + "-1.png" does not
    QTest::newRow("a folder named like the second frame") << "frame.png"
                                                          << "folder frame-2.png"
                                                          << "frame-2.png"
                                                          << "it is a folder";
    // Opening a pipe for writing normally blocks until something reads from it, so an exporter
    // that simply opened this name could hang instead of reporting an error.
    QTest::newRow("a named pipe") << "frame.png"
                                  << "fifo frame-3.png"
                                  << "frame-3.png"
                                  << "it is a named pipe (FIFO)";
    QTest::newRow("a link to a device") << "frame.png"
                                        << "device frame-1.png"
                                        << "frame-1.png"
                                        << "it leads to /dev/null, a character device";
    QTest::newRow("a loop of links") << "frame.png"
                                     << "loop frame-2.png"
                                     << "frame-2.png"
                                     << "its symbolic links loop";
    QTest::newRow("a base too long for the numbers") << longBase + ".png"
                                                     << "" << longBase + "-1.png"
                                                     << "the name is longer than the 255";
    QTest::newRow("only an extension") << ".png"
                                       << ""
                                       << ".png"
                                       << "the numbered frames need a name before the extension";
}

// A set whose names cannot all be written is refused before any frame is drawn: exit 1
// with the name and the reason, and every old frame and special file as it was.
void TestExportSimulate::namesRefusedUpFront()
{
    QFETCH(QString, file);
    QFETCH(QString, make);
    QFETCH(QString, named);
    QFETCH(QString, reason);

    const QString base = QFileInfo(file).completeBaseName();
    QStringList old;
    // Puts old frames under the numbered names, leaving out the one that "make" will occupy and
    // those the file system cannot hold. For "folder frame-2.png" these are frame-1.png and
    // frame-3.png; with the long base each name has 256 bytes, so none is written.
    if (!base.isEmpty())
        for (int i = 1; i <= 3; ++i) {
            const QString name = QStringLiteral("%1-%2.png").arg(base).arg(i);
            if (make.endsWith(name) || name.toUtf8().size() > 255)
                continue;
            QFile frame(name);
            QVERIFY(frame.open(QIODevice::WriteOnly));
            frame.write("old frame");
            old.append(name);
        }
    const QString what = make.section(u' ', 0, 0);
    const QString where = make.section(u' ', 1);
    if (what == "folder")
        QVERIFY(QDir().mkdir(where));
    else if (what == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(where).constData(), 0644), 0);
    else if (what == "device")
        QVERIFY(QFile::link("/dev/null", where));
    else if (what == "loop")
        QVERIFY(QFile::link(where, where));
    // Taken after the setup and before the run. QDir::System is needed for the listing to include
    // pipes and links that lead nowhere.
    const QStringList before =
        QDir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);

    const Run run =
        exporter({"--size", "472", "--dpi", "96", "--simulate", "0", "--at", "0,1,2", file});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("\u201c%1\u201d").arg(named)), qPrintable(run.err));
    QVERIFY2(run.err.contains(reason), qPrintable(run.err));
    // Equal listings mean that no frame and no temporary file was left behind. They compare names
    // only, so the contents of the old frames are checked next.
    QCOMPARE(
        QDir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
        before);
    for (const QString &name : old) {
        QFile frame(name);
        QVERIFY(frame.open(QIODevice::ReadOnly));
        QCOMPARE(frame.readAll(), QByteArray("old frame"));
    }
    // A regular file put in the pipe's place would have the same name in the listing, so the type
    // is checked as well.
    if (what == "fifo")
        QVERIFY(QFileInfo(where).isFile() == false);
}

// Unlike a guiless main, this one creates a GUI application, which Qt needs for drawing text with
// fonts, as in the disc picture made in this process.
QTEST_MAIN(TestExportSimulate)
#include "tst_exportsimulate.moc"
