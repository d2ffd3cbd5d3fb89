#include "exporter.h"
#include "identity.h"
#include "ringprobe.h"
#include "usageerror.h"

#include <QDir>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

using Run = ProcessRun;

Run finish(QProcess &process)
{
    return finishRun(process);
}

// Gives empty bytes for a file that cannot be opened as well as for an empty one, so comparing two
// files proves something only once the exit status has been checked.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// System brings in FIFOs, device nodes and dangling links, and Hidden brings in dot files; without
// them a leftover or a special target could go unseen. The list comes sorted by name, which the
// comparisons rely on.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System |
                                  QDir::Hidden);
}

// `insetToMiddle` is the distance in pixels from the image's edge to the middle of a ring. For a
// 4096-pixel disc and an inset of 150 the circle read has the radius 2048 - 150 = 1898, and each
// dark run along it is one wedge. Where no ring is drawn the count is 0.
int wedges(const QImage &image, double insetToMiddle)
{
    const double c = image.width() / 2.0;
    return int(ringprobe::darkRuns(image, {c, c}, c - insetToMiddle).size());
}

} // namespace

// The command-line exporter, run as a separate process.
class TestExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QImageReader::setAllocationLimit(0); // discs up to 16384 square
        // Every exporter runs as from a script without a display: it chooses its platform
        // itself.
        qunsetenv("QT_QPA_PLATFORM");
        qunsetenv("DISPLAY");
    }
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
    }
    void defaultsAreTheWindowsStartUp();
    void presets_data();
    void presets();
    void discs_data();
    void discs();
    void usageErrors_data();
    void usageErrors();
    void failedWriteKeepsTheOldFile();
    void specialTargets_data();
    void specialTargets();
    void desktopEnvironments_data();
    void desktopEnvironments();
    void namesThatAreNotUtf8_data();
    void namesThatAreNotUtf8();
    void smallestSizeIsTheEdge_data();
    void smallestSizeIsTheEdge();
    void vectorDiscsFitAsDrawn_data();
    void vectorDiscsFitAsDrawn();
    void oddArgumentsNeverCrash();
    void helpToAFullDevice_data();
    void helpToAFullDevice();
    void helpAndVersion();

private:
    std::unique_ptr<QTemporaryDir> dir;
};

void TestExport::defaultsAreTheWindowsStartUp()
{
    const QString file = dir->filePath("disc.bmp");
    const Run run = exporter({file});
    // Compared before the exit status, so that a failed run shows the exporter's own message and
    // not just a number.
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exitCode, 0);
    const QImage image(file);
    QCOMPARE(image.size(), QSize(4096, 4096));
    QCOMPARE(image.depth(), 1);
    // QImage holds whole dots per metre: 600 dpi becomes 23622, and 23622 x 0.0254 = 599.9988,
    // which needs the rounding to come back as 600.
    QCOMPARE(qRound(image.dotsPerMeterX() * 0.0254), 600);
    QCOMPARE(wedges(image, 150), 131); // 45 rpm on 50 Hz, one ring with its gap
}

// Every preset on both mains, with and without dual rings, read back from the file.
void TestExport::presets_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("hz");
    QTest::addColumn<bool>("dual");
    QTest::addColumn<QList<int>>("rings"); // wedges of each ring

    // Bands are flashes a minute divided by rpm, at two flashes a mains cycle. On 50 Hz, 45 rpm
    // needs 6000 / 45 = 133.33: dual rings take the whole numbers on either side, 133 and 134,
    // while the single ring has 131 wedges and a gap. On 60 Hz, 7200 / 45 = 160 is exact, so the
    // dual option changes nothing. Type 4 carries two speeds, outer ring first.
    const struct
    {
        int type;
        int hz;
        QList<int> single;
        QList<int> dual;
    } presets[] = {
        {0, 50, {360}, {360}},
        {1, 50, {180}, {180}},
        {2, 50, {131}, {133, 134}},
        {3, 50, {75}, {76, 77}},
        {4, 50, {180, 131}, {180, 133, 134}},
        {0, 60, {432}, {432}},
        {1, 60, {216}, {216}},
        {2, 60, {160}, {160}},
        {3, 60, {92}, {92}},
        {4, 60, {216, 160}, {216, 160}},
    };
    // Ten presets, each without and with --dual, make 20 rows; the row name tells them apart in a
    // failure report.
    for (const auto &p : presets)
        for (const bool dual : {false, true})
            QTest::addRow("type %d @ %d%s", p.type, p.hz, dual ? ", dual" : "")
                << p.type << p.hz << dual << (dual ? p.dual : p.single);
}

void TestExport::presets()
{
    QFETCH(int, type);
    QFETCH(int, hz);
    QFETCH(bool, dual);
    QFETCH(QList<int>, rings);

    const QString file = dir->filePath("disc.png");
    QStringList arguments{"--type", QString::number(type), "--hz", QString::number(hz), file};
    if (dual)
        arguments.prepend("--dual");
    const Run run = exporter(arguments);
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exitCode, 0);
    const QImage image(file);
    QCOMPARE(image.size(), QSize(4096, 4096));
    QCOMPARE(qRound(image.dotsPerMeterX() * 0.0254), 600);
    QList<int> counts;
    // Ring middles lie 2, 4.5 and 7 units from the edge. A unit is an eighth of an inch, 75 pixels
    // at 600 dpi, so the insets are 150, 337.5 and 525. Three places are read however many rings
    // the preset has, so that a surplus ring is noticed.
    for (int ring = 0; ring < 3; ++ring)
        counts.append(wedges(image, 75 * (2.5 * ring + 2)));
    // Pads the expectation with zeros to three rings: {180} becomes {180, 0, 0}.
    QCOMPARE(counts, rings + QList<int>(3 - rings.size(), 0));
}

void TestExport::discs_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QList<int>>("rings"); // wedges of each ring

    QTest::newRow("type by text, dual") << QStringList{"--type", "45 rpm", "--dual"} << "a.png"
                                        << 4096 << 600 << QList<int>{133, 134};
    QTest::newRow("type by index, 60 Hz") << QStringList{"--type", "4", "--hz", "60"} << "b.png"
                                          << 4096 << 600 << QList<int>{216, 160};
    // "$B4" is hexadecimal: 11 x 16 + 4 = 180 bands, whatever the mains.
    QTest::newRow("custom bands keep the dialog's grammar")
        << QStringList{"--type", "Custom no of bands", "--bands", "$B4", "--hz", "60"} << "c.bmp"
        << 4096 << 600 << QList<int>{180};
    // No --rpm is given, so this pins the default custom speed: 180 bands on 50 Hz is 6000 / 180 =
    // 33 1/3 rpm.
    QTest::newRow("custom speed by default")
        << QStringList{"--type", "5"} << "d.bmp" << 4096 << 600 << QList<int>{180};
    QTest::newRow("size and dpi") << QStringList{"--size", "2000", "--dpi", "300"} << "e.tif"
                                  << 2000 << 300 << QList<int>{131};
}

void TestExport::discs()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, name);
    QFETCH(int, side);
    QFETCH(int, dpi);
    QFETCH(QList<int>, rings);

    const QString file = dir->filePath(name);
    const Run run = exporter(arguments << file);
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exitCode, 0);
    const QImage image(file);
    QCOMPARE(image.size(), QSize(side, side));
    QCOMPARE(qRound(image.dotsPerMeterX() * 0.0254), dpi);
    // A division of whole numbers, to match a bitmap's whole-pixel unit: 300 dpi gives 37, not
    // 37.5, and the first ring is read 74 pixels from the edge.
    const double unit = dpi / 8;
    // Reads just the rings the row lists; a surplus ring would show in presets(), not here.
    for (int ring = 0; ring < rings.size(); ++ring)
        QCOMPARE(wedges(image, unit * (2.5 * ring + 2)), rings[ring]);
}

void TestExport::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Qt reports these names without their dash, so option + 1 skips it: "-platform" is expected
    // as 'platform'.
    QTest::addColumn<QString>("message"); // a pattern for the one line on stderr

    // The parser's own refusals are read in process (tst_exportoptions); these show the
    // program's exit status and output for each kind.
    QTest::newRow("no file") << QStringList{} << "FILE: missing";
    QTest::newRow("unknown option")
        << QStringList{"--colour", "a.bmp"} << "Unknown option 'colour'";
    QTest::newRow("type") << QStringList{"--type", "7", "a.bmp"}
                          << "--type: unknown strobe type \"7\"; use 0 to 6 or one of";
    // Qt's own options are the user's arguments like any other.
    for (const char *option : {"-platform", "-style", "-reverse", "-display", "-xyz"})
        QTest::addRow("%s", option) << QStringList{option, "foo.png"}
                                    << QStringLiteral("Unknown option '%1'.").arg(option + 1);
    // After "--" the same word is the file name, so the complaint is about FILE and not about an
    // option.
    QTest::newRow("-platform after --")
        << QStringList{"--", "-platform"} << "FILE: cannot write \"-platform\"";
    // Type 4 with --dual has three rings on 50 Hz, and the third has its middle 525 pixels from
    // the edge, while the centre of a 512-pixel disc is only 256 away.
    QTest::newRow("rings past the centre")
        << QStringList{"--size", "512", "--dpi", "600", "--type", "4", "--dual", "a.png"}
        << "--size: 512 pixels at --dpi 600 is too small for this disc: its rings would cover "
           "the spindle circle or the text; use --size ";
}

void TestExport::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    // The rows name their files without a folder and the child inherits this working directory, so
    // a file written by mistake would land in the temporary folder.
    QDir::setCurrent(dir->path());
    verifyUsageError(exporter(arguments), message, dir->path());
}

// The write fails after the disc is drawn and the new file has begun: a file-size limit
// stops it at 64 KiB. Writing over the old file in place would have cut it short.
void TestExport::failedWriteKeepsTheOldFile()
{
    const QString file = dir->filePath("disc.bmp");
    const QByteArray old(1000, 'x');
    {
        QFile existing(file);
        QVERIFY(existing.open(QIODevice::WriteOnly) && existing.write(old) == old.size());
    }
    const Run run = exporter({file}, {.prepare = [] {
                                 ::signal(SIGXFSZ, SIG_IGN);
                                 const rlimit limit{64 * 1024, 64 * 1024};
                                 ::setrlimit(RLIMIT_FSIZE, &limit);
                             }});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, "ringlume-export: Could not save the disc to \u201c" + file +
                          "\u201d: File too large.\n");
    QCOMPARE(contents(file), old);
    QCOMPARE(entries(dir->path()), QStringList{"disc.bmp"});
}

// What the name points at decides whether it may be written: a regular file, a missing
// name, or a symbolic link that ends at one; the link stays a link.
void TestExport::specialTargets_data()
{
    QTest::addColumn<QString>("setup");  // what "x.png" is made
    QTest::addColumn<bool>("needsRoot"); // to make it
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message"); // the reason, for a refusal

    QTest::newRow("folder") << "folder" << false << 1 << "it is a folder, not a regular file";
    QTest::newRow("FIFO") << "fifo" << false << 1
                          << "it is a named pipe (FIFO), not a regular file";
    // %1 in a message stands for the test's folder, known only when the row runs; specialTargets()
    // fills it in.
    QTest::newRow("link to a FIFO")
        << "link to fifo" << false << 1
        << "it leads to %1/pipe, a named pipe (FIFO), not a regular file";
    QTest::newRow("link loop") << "loop" << false << 1
                               << "its symbolic links loop or go more than 40 deep";
    QTest::newRow("device") << "device" << true << 1
                            << "it is a character device, not a regular file";
    QTest::newRow("link to a device")
        << "link to device" << true << 1
        << "it leads to %1/full, a character device, not a regular file";
    QTest::newRow("link to a file") << "link to file" << false << 0 << "";
    QTest::newRow("dangling link") << "dangling link" << false << 0 << "";
}

// Each setup string matches one of the branches below, which makes x.png and whatever it points
// at. The exporter then gets the same name in every row, so the outcome depends on the kind of
// target alone.
void TestExport::specialTargets()
{
    QFETCH(QString, setup);
    QFETCH(bool, needsRoot);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    if (needsRoot && geteuid() != 0)
        QSKIP("making a device node needs root");

    const QString folder = dir->path();
    // The system calls take bytes, so names go through QFile::encodeName, the same encoding Qt
    // uses to open files.
    const QByteArray target = QFile::encodeName(dir->filePath("x.png"));
    const auto at = [&](const char *name) { return QFile::encodeName(dir->filePath(name)); };
    if (setup == "folder")
        QVERIFY(QDir(folder).mkdir("x.png"));
    if (setup == "fifo")
        QCOMPARE(::mkfifo(target, 0644), 0);
    // The link holds the relative name "pipe", read from the link's own folder, while the message
    // must give the full path it leads to.
    if (setup == "link to fifo")
        QVERIFY(::mkfifo(at("pipe"), 0644) == 0 && ::symlink("pipe", target) == 0);
    // x.png leads to y.png and y.png back to x.png, so following them never ends at a file.
    if (setup == "loop")
        QVERIFY(::symlink("y.png", target) == 0 && ::symlink("x.png", at("y.png")) == 0);
    if (setup == "device")
        QCOMPARE(::mknod(target, S_IFCHR | 0666, makedev(1, 7)), 0);
    if (setup == "link to device")
        QVERIFY(::mknod(at("full"), S_IFCHR | 0666, makedev(1, 7)) == 0 &&
                ::symlink(at("full"), target) == 0);
    if (setup == "link to file")
        QVERIFY(QFile(dir->filePath("real.png")).open(QIODevice::WriteOnly) &&
                ::symlink("real.png", target) == 0);
    if (setup == "dangling link")
        QCOMPARE(::symlink("real.png", target), 0);
    // Listed after the setup, so that a refusal can be shown to have added and removed nothing.
    const QStringList before = entries(folder);

    const Run run = exporter({dir->filePath("x.png")});
    QVERIFY(!run.crashed);
    QCOMPARE(run.exitCode, exitCode);
    if (exitCode != 0) {
        // The folder goes into the message first; arg() with two strings then fills both places in
        // one pass, so a percent sign in either string is not expanded again.
        QCOMPARE(run.err, QStringLiteral("ringlume-export: Could not save the disc to "
                                         "\u201c%1\u201d: %2.\n")
                              .arg(dir->filePath("x.png"), QString(message).replace("%1", folder)));
        QCOMPARE(entries(folder), before);
        // Equal names do not rule out a changed kind: a FIFO or folder replaced by a regular file
        // of the same name would pass the listing. A link to a regular file counts as one for
        // isFile(), hence the second half.
        QVERIFY(!QFileInfo(dir->filePath("x.png")).isFile() ||
                QFileInfo(dir->filePath("x.png")).isSymLink());
    } else {
        // Written through the link, which stays.
        QVERIFY(QFileInfo(dir->filePath("x.png")).isSymLink());
        // The disc is read under the name the link leads to. For the dangling link that file did
        // not exist before, so the run must have created it there.
        QCOMPARE(wedges(QImage(dir->filePath("real.png")), 150), 131);
        QCOMPARE(entries(folder), QStringList({"real.png", "x.png"}));
    }
}

// Whatever the environment says about a desktop, the exporter writes the same file.
void TestExport::desktopEnvironments_data()
{
    QTest::addColumn<QStringList>("settings"); // NAME=VALUE, or NAME alone to unset it

    QTest::newRow("X11 without a display") << QStringList{"QT_QPA_PLATFORM=xcb"};
    QTest::newRow("X11 with a dead display") << QStringList{"QT_QPA_PLATFORM=xcb", "DISPLAY=:97"};
    QTest::newRow("Wayland") << QStringList{"QT_QPA_PLATFORM=wayland"};
    QTest::newRow("platform set but empty") << QStringList{"QT_QPA_PLATFORM="};
    QTest::newRow("unknown platform") << QStringList{"QT_QPA_PLATFORM=nosuch"};
    // Under QT_FATAL_WARNINGS Qt aborts at a warning, which the test sees as a crash.
    // XDG_RUNTIME_DIR has no equals sign, so it is unset.
    QTest::newRow("warnings made fatal") << QStringList{"QT_FATAL_WARNINGS=1", "XDG_RUNTIME_DIR"};
    QTest::newRow("desktop theme") << QStringList{"QT_QPA_PLATFORMTHEME=gtk3"};
    QTest::newRow("font resolution") << QStringList{"QT_FONT_DPI=300", "QT_SCALE_FACTOR=2"};
}

void TestExport::desktopEnvironments()
{
    QFETCH(QStringList, settings);
    const QString reference = dir->filePath("reference.png");
    const QString file = dir->filePath("disc.png");
    QCOMPARE(exporter({"--dual", reference}).exitCode, 0);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &setting : settings) {
        const qsizetype equals = setting.indexOf(u'=');
        if (equals < 0)
            env.remove(setting);
        else
            env.insert(setting.left(equals), setting.mid(equals + 1));
    }
    const Run run = exporter({"--dual", file}, {.environment = env});
    QVERIFY2(!run.crashed, qPrintable(run.err));
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exitCode, 0);
    QVERIFY(contents(file) == contents(reference));
}

// A name that is not UTF-8 cannot be written as the user spelled it: refused, nothing
// written.
void TestExport::namesThatAreNotUtf8_data()
{
    QTest::addColumn<QString>("name"); // as printf spells it
    QTest::addColumn<QString>("shown");
    // The shell's printf takes octal and the message shows hexadecimal: \351 is 3 x 64 + 5 x 8 + 1
    // = 233, which is e9.
    QTest::newRow("Latin-1") << "caf\\351.png"
                             << "caf\\xe9.png";
    QTest::newRow("no character at all") << "\\377\\376.png"
                                         << "\\xff\\xfe.png";
}

void TestExport::namesThatAreNotUtf8()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QProcess process;
    process.setWorkingDirectory(dir->path());
    process.start("/bin/sh", {"-c", "exec \"$0\" \"$(printf \"$1\")\"", exporterPath(), name});
    const Run run = finish(process);
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.err, QStringLiteral("ringlume-export: \"%1\" is not valid UTF-8; Ringlume "
                                     "reads and writes names in UTF-8 only\n")
                          .arg(shown));
    QCOMPARE(entries(dir->path()), QStringList());
}

// The smallest size the exporter names for a resolution is the edge: it holds the disc,
// one pixel less does not.
void TestExport::smallestSizeIsTheEdge_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QList<int>>("rings");
    QTest::newRow("four rings at 600 dpi")
        << QStringList{"--type", "4", "--dual"} << 600 << QList<int>{180, 133, 134};
    QTest::newRow("one ring at 4800 dpi") << QStringList{"--type", "1"} << 4800 << QList<int>{180};
    QTest::newRow("long speeds line at 300 dpi")
        << QStringList{"--type", "3", "--dual", "--hz", "50"} << 300 << QList<int>{76, 77};
}

void TestExport::smallestSizeIsTheEdge()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, dpi);
    QFETCH(QList<int>, rings);
    arguments << "--dpi" << QString::number(dpi);
    const QString file = dir->filePath("disc.png");

    // 64 pixels are too few for each of these discs, so the run is sure to be refused and to name
    // the size that would do.
    const Run refused = exporter(QStringList(arguments) << "--size"
                                                        << "64" << file);
    QCOMPARE(refused.exitCode, 2);
    // The dollar sign ties the match to the end of the message, so the number is taken from its
    // closing advice and not from the size or dpi quoted earlier.
    const QRegularExpressionMatch match =
        QRegularExpression("use --size (\\d+) or more at this dpi\\n$").match(refused.err);
    QVERIFY2(match.hasMatch(), qPrintable(refused.err));
    const int smallest = match.captured(1).toInt();

    // One below the advised size must be refused, or the advice was not the smallest.
    QCOMPARE(exporter(QStringList(arguments) << "--size" << QString::number(smallest - 1) << file)
                 .exitCode,
             2);
    const Run written =
        exporter(QStringList(arguments) << "--size" << QString::number(smallest) << file);
    QCOMPARE(written.err, QString());
    QCOMPARE(written.exitCode, 0);
    const QImage image(file);
    QCOMPARE(image.width(), smallest);
    const double unit = dpi / 8;
    for (int ring = 0; ring < rings.size(); ++ring)
        QCOMPARE(wedges(image, unit * (2.5 * ring + 2)), rings[ring]);
    // Inside the innermost ring, the spindle circle and nothing else on the middle row.
    const double c = smallest / 2.0;
    // The inner edge of the last ring is half a unit further in than the 2 + 2.5n used for ring
    // middles, plus another half. With three rings at 600 dpi that is 75 x 8 = 600 pixels from the
    // left edge.
    const int innerEdge = int(unit * (2.5 * (rings.size() - 1) + 3));
    // Searches rightwards along the middle row from 2 pixels inside that edge, so that the ring's
    // own dark pixels are not found. Text drawn over the row would be met before the circle and
    // fail the check.
    const int spindle = ringprobe::firstDark(image, int(c), innerEdge + 2, 1);
    // The circle is 0.2815 inch across: at 600 dpi its left side lies 84.45 pixels before the
    // centre. Two pixels are allowed for line width and rounding.
    QVERIFY2(std::abs(spindle - (c - dpi * 0.2815 / 2)) <= 2,
             qPrintable(QStringLiteral("spindle circle at %1").arg(spindle)));
}

// A vector disc's rings lie an exact eighth of an inch apart, where a bitmap's unit is whole
// pixels: at a low resolution its white centre is smaller, and the sizes it takes are its own.
// The bitmap's smallest size would draw the speeds line over the rings.
void TestExport::vectorDiscsFitAsDrawn_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file");
    QTest::newRow("dual ring PDF at 75 dpi")
        << QStringList{"--dual", "--dpi", "75"} << QStringLiteral("disc.pdf");
    QTest::newRow("78 rpm SVG at 150 dpi")
        << QStringList{"--type", "3", "--dpi", "150"} << QStringLiteral("disc.svg");
}

void TestExport::vectorDiscsFitAsDrawn()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    // Asks for 64 pixels and reads the size named in the refusal; -1 means the run gave no such
    // advice, which the check on both results catches.
    const auto smallestFor = [&](const QString &name) {
        const Run refused = exporter(arguments + QStringList{"--size", "64", dir->filePath(name)});
        const QRegularExpressionMatch match =
            QRegularExpression("use --size (\\d+) or more at this dpi\\n$").match(refused.err);
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    };
    const int vector = smallestFor(file);
    const int bitmap = smallestFor(QStringLiteral("disc.png"));
    QVERIFY(vector > 0 && bitmap > 0);
    // At 75 dpi an eighth of an inch is 9.375 pixels in the vector disc but 9 in the bitmap. Two
    // rings reach 5.5 units in, 51.6 pixels against 49.5, so the vector disc needs the larger
    // size.
    QVERIFY2(bitmap < vector, qPrintable(QStringLiteral("%1 and %2").arg(bitmap).arg(vector)));
    const auto exitFor = [&](const QString &name, int size) {
        return exporter(arguments +
                        QStringList{"--size", QString::number(size), dir->filePath(name)})
            .exitCode;
    };
    QCOMPARE(exitFor(file, vector - 1), 2);
    QCOMPARE(exitFor(file, vector), 0);
    // The size just refused for the vector file is still enough for a bitmap, which shows that the
    // file name's ending decides which limit holds.
    QCOMPARE(exitFor(QStringLiteral("disc.png"), vector - 1), 0);
}

void TestExport::oddArgumentsNeverCrash()
{
    // The file names are relative, and some of these runs may succeed, so whatever they write
    // stays in the temporary folder.
    QDir::setCurrent(dir->path());
    // Empty and missing values, numbers beyond 64 bits or at the lowest 32-bit value, 300 digits,
    // non-Latin text, bare dashes, a name that is only an ending, and a disc far too small for its
    // dpi.
    const QList<QStringList> odd{
        {""},
        {"--type"},
        {"--type="},
        {"--size=-1", "a.bmp"},
        {"--size", "99999999999999999999", "a.bmp"},
        {"--dpi", "abc", "a.bmp"},
        {"--hz", "50.0", "a.bmp"},
        {"--type", "-1", "a.bmp"},
        {"--type", "5", "--rpm", QString(300, u'9'), "a.bmp"},
        {"--type", "6", "--bands", "-2147483648", "a.bmp"},
        {"--type", "\u00e9\u4e2d", "a.bmp"},
        {"-", "--", "-x"},
        {".bmp"},
        {"--size", "64", "--dpi", "4800", "tiny.png"},
    };
    for (const QStringList &arguments : odd) {
        const Run run = exporter(arguments);
        // Which of the three statuses comes back is left open; a signal or any other status fails,
        // with the arguments in the report.
        QVERIFY2(!run.crashed && run.exitCode >= 0 && run.exitCode <= 2,
                 qPrintable(arguments.join(' ') + " -> " + run.err));
    }
}

void TestExport::helpToAFullDevice_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("help") << QStringList{"--help"};
    QTest::newRow("version") << QStringList{"--version"};
    QTest::newRow("info") << QStringList{"--info"};
    QTest::newRow("info and a file") << QStringList{"--info", "disc.bmp"};
}

// A text for standard output that cannot be written is a failure, and then no file is
// written either.
void TestExport::helpToAFullDevice()
{
    QFETCH(QStringList, arguments);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess process;
    process.setWorkingDirectory(dir.path());
    process.setStandardOutputFile(QStringLiteral("/dev/full"));
    process.start(exporterPath(), arguments);
    const Run run = finish(process);
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, QStringLiteral("ringlume-export: could not write to standard output: "
                                     "No space left on device\n"));
    QVERIFY(QDir(dir.path()).isEmpty());
}

void TestExport::helpAndVersion()
{
    const Run version = exporter({"--version"});
    QCOMPARE(version.exitCode, 0);
    QCOMPARE(version.out, QByteArray("ringlume-export " RINGLUME_VERSION "\n"));
    verifyExplained({"type", "hz", "dual", "rpm", "bands", "size", "dpi"});
}

QTEST_GUILESS_MAIN(TestExport)
#include "tst_export.moc"
