#include "identity.h"
#include "ringprobe.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run
{
    int exitCode = -1;
    bool crashed = true;
    QString err;
};

// Runs the real exporter, without a display, as a script would.
Run exporter(const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM")); // it must choose its platform itself
    env.remove(QStringLiteral("DISPLAY"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(EXPORTER), arguments);
    Run run;
    if (!process.waitForFinished(60000))
        return run;
    run.crashed = process.exitStatus() != QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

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
    void unwritableFileKeepsTheOldOne();
    void oddArgumentsNeverCrash();
    void helpAndVersion();

private:
    std::unique_ptr<QTemporaryDir> dir;
};

void TestExport::defaultsAreTheWindowsStartUp()
{
    const QString file = dir->filePath("disc.bmp");
    const Run run = exporter({file});
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exitCode, 0);
    const QImage image(file);
    QCOMPARE(image.size(), QSize(4096, 4096));
    QCOMPARE(image.depth(), 1);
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
    for (int ring = 0; ring < 3; ++ring)
        counts.append(wedges(image, 75 * (2.5 * ring + 2)));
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
    QTest::newRow("custom bands keep the dialog's grammar")
        << QStringList{"--type", "Custom no of bands", "--bands", "$B4", "--hz", "60"} << "c.bmp"
        << 4096 << 600 << QList<int>{180};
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
    const double unit = dpi / 8;
    for (int ring = 0; ring < rings.size(); ++ring)
        QCOMPARE(wedges(image, unit * (2.5 * ring + 2)), rings[ring]);
}

void TestExport::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message"); // a pattern for the one line on stderr

    QTest::newRow("no file") << QStringList{} << "FILE: missing";
    QTest::newRow("two files") << QStringList{"a.bmp", "b.bmp"} << "FILE: one file only";
    QTest::newRow("unknown extension") << QStringList{"a.xyz"}
                                       << "FILE: cannot write \"a.xyz\"; use one of .bmp, .png, "
                                          ".pdf, .svg";
    QTest::newRow("unknown option")
        << QStringList{"--colour", "a.bmp"} << "Unknown option 'colour'";
    QTest::newRow("type") << QStringList{"--type", "7", "a.bmp"}
                          << "--type: unknown strobe type \"7\"; use 0 to 6 or one of";
    QTest::newRow("hz") << QStringList{"--hz", "55", "a.bmp"}
                        << "--hz: \"55\" is not a mains frequency; use 50 or 60";
    QTest::newRow("size") << QStringList{"--size", "63", "a.bmp"}
                          << "--size: \"63\" is not a whole number from 64 to 16384";
    QTest::newRow("dpi") << QStringList{"--dpi", "4801", "a.bmp"}
                         << "--dpi: \"4801\" is not a whole number from 75 to 4800";
    QTest::newRow("rpm without its type")
        << QStringList{"--rpm", "45", "a.bmp"} << "--rpm: only for --type \"Custom rpm\"";
    QTest::newRow("bands without its type") << QStringList{"--type", "5", "--bands", "9", "a.bmp"}
                                            << "--bands: only for --type \"Custom no of bands\"";
    QTest::newRow("slow") << QStringList{"--type", "5", "--rpm", "9.99", "a.bmp"}
                          << "--rpm: \"9.99\" is refused: the speed is below 10 rpm";
    QTest::newRow("fast") << QStringList{"--type", "5", "--rpm", "500.01", "a.bmp"}
                          << "--rpm: \"500.01\" is refused: the speed is above 500 rpm";
    QTest::newRow("comma") << QStringList{"--type", "5", "--rpm", "45,5", "a.bmp"}
                           << "--rpm: \"45,5\" is refused: not a number";
    QTest::newRow("too many bands") << QStringList{"--type", "6", "--bands", "501", "a.bmp"}
                                    << "--bands: \"501\" is refused: more than 500 bands";
    QTest::newRow("no bands") << QStringList{"--type", "6", "--bands", "0", "a.bmp"}
                              << "--bands: \"0\" is refused: a disc needs at least one band";
}

void TestExport::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QDir::setCurrent(dir->path());
    const Run run = exporter(arguments);
    QVERIFY(!run.crashed);
    QCOMPARE(run.exitCode, 2);
    const QStringList lines = run.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(QStringLiteral("ringlume-export: ") + message),
             qPrintable(lines.first()));
    QVERIFY(QDir(dir->path()).isEmpty());
}

void TestExport::unwritableFileKeepsTheOldOne()
{
    // A folder in place of the file: the write fails after the disc is drawn.
    const QString file = dir->filePath("disc.bmp");
    QVERIFY(QDir().mkpath(file));
    const Run run = exporter({file});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.startsWith("ringlume-export: Could not save the disc to \u201c" + file +
                                "\u201d: "),
             qPrintable(run.err));
    QVERIFY(QFileInfo(file).isDir());
    QCOMPARE(QDir(dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"disc.bmp"});
}

void TestExport::oddArgumentsNeverCrash()
{
    QDir::setCurrent(dir->path());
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
        QVERIFY2(!run.crashed && run.exitCode >= 0 && run.exitCode <= 2,
                 qPrintable(arguments.join(' ') + " -> " + run.err));
    }
}

void TestExport::helpAndVersion()
{
    QProcess process;
    process.start(QStringLiteral(EXPORTER), {"--help"});
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitCode(), 0);
    const QString help = QString::fromLocal8Bit(process.readAllStandardOutput());
    for (const char *option : {"--type", "--hz", "--dual", "--rpm", "--bands", "--size", "--dpi"})
        QVERIFY2(help.contains(QLatin1String(option)), option);
    process.start(QStringLiteral(EXPORTER), {"--version"});
    QVERIFY(process.waitForFinished(20000));
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(QString::fromLocal8Bit(process.readAllStandardOutput()),
             QStringLiteral("ringlume-export " RINGLUME_VERSION "\n"));
}

QTEST_GUILESS_MAIN(TestExport)
#include "tst_export.moc"
