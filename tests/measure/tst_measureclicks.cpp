// ringlume-measure --clicks: lock-groove recordings made from the physics (clicktrain.h),
// written as sound files and measured by the program itself.
//
// 30 turns at 45 × 1.001 = 45.045 rpm with 50 µs of click jitter: the mean within ±20 ppm
// (its own error is √2 · 50 µs / 39.96 s = 1.8 ppm RMS), +0.1 % against 45 rpm; per-turn
// speeds scattering by 45.045 · √2 · 50 µs / 1.332 s = 0.00239 rpm.
#include "clicktrain.h"
#include "meterlimits.h"
#include "runtool.h"
#include "soundwriter.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(ClickTrain)

class MeasureClicksTest : public QObject
{
    Q_OBJECT
private slots:
    void json();
    void text();
    void refusals_data();
    void refusals();
    void limitsInHelpAndManual();

private:
    QString write(const QString &name, const ClickTrain &train);
    QTemporaryDir m_dir;
};

namespace {

ClickTrain lockGroove(double rpm, int turns)
{
    ClickTrain train;
    train.rpm = rpm;
    train.turns = turns;
    train.noiseDb = 20;
    train.jitterSeconds = 50e-6;
    return train;
}

} // namespace

QString MeasureClicksTest::write(const QString &name, const ClickTrain &train)
{
    const QString path = m_dir.filePath(name);
    const bool written = writeSound(path.toStdString(), SF_FORMAT_WAV | SF_FORMAT_PCM_24,
                                    int(train.rate), {makeClickTrain(train).samples});
    return written ? path : QString();
}

void MeasureClicksTest::json()
{
    const ClickTrain train = lockGroove(45 * 1.001, 30);
    const QString path = write("groove.wav", train);
    const ProcessRun run = runProgram(MEASURE, {"--clicks", "--rpm", "45", "--json", path});
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.out.endsWith("}\n") && run.out.count('\n') == 1);
    const QJsonObject json = QJsonDocument::fromJson(run.out).object();
    QStringList keys = json.keys();
    QStringList expected{"file",
                         "sampleRate",
                         "seconds",
                         "method",
                         "nominalRpm",
                         "turns",
                         "rpm",
                         "speedErrorPercent",
                         "rpmSd",
                         "rpmMin",
                         "rpmMax",
                         "driftPercentPerMinute",
                         "uncertaintyPercent",
                         "perTurnRpm"};
    keys.sort();
    expected.sort();
    QCOMPARE(keys, expected);
    QCOMPARE(json["method"].toString(), QString("clicks"));
    QCOMPARE(json["file"].toString(), path);
    QCOMPARE(json["sampleRate"].toDouble(), 48000.0);
    // 0.5 s lead, 30 turns of 1.332001 s, 0.5 s tail.
    QVERIFY(std::abs(json["seconds"].toDouble() - 40.960) < 0.001);
    QCOMPARE(json["nominalRpm"].toDouble(), 45.0);
    QCOMPARE(json["turns"].toInt(), 30);
    const double rpm = json["rpm"].toDouble();
    QVERIFY2(std::abs(rpm / train.rpm - 1) < 20e-6, qPrintable(QString::number(rpm, 'f', 6)));
    QVERIFY(std::abs(json["speedErrorPercent"].toDouble() - 0.1) < 0.002);
    // One train gives its scatter to ±16 % (1σ): ±50 % is a loose check of the units here.
    QVERIFY2(std::abs(json["rpmSd"].toDouble() / 0.00239 - 1) < 0.5,
             qPrintable(QString::number(json["rpmSd"].toDouble())));
    QVERIFY(std::abs(json["uncertaintyPercent"].toDouble() / 0.000177 - 1) < 0.5);
    const QJsonArray turns = json["perTurnRpm"].toArray();
    QCOMPARE(turns.size(), 30);
    double lowest = 1e9, highest = 0;
    for (const QJsonValue &turn : turns) {
        lowest = std::min(lowest, turn.toDouble());
        highest = std::max(highest, turn.toDouble());
    }
    QCOMPARE(json["rpmMin"].toDouble(), lowest);
    QCOMPARE(json["rpmMax"].toDouble(), highest);
    QVERIFY(std::abs(json["driftPercentPerMinute"].toDouble()) < 0.01);
}

void MeasureClicksTest::text()
{
    ClickTrain train = lockGroove(45 * 1.001, 30);
    train.missing = {10};
    train.doubled = {20};
    const ProcessRun run =
        runProgram(MEASURE, {"--clicks", "--rpm", "45", write("gaps.wav", train)});
    QCOMPARE(run.exitCode, 0);
    const QStringList lines = QString::fromUtf8(run.out).split('\n', Qt::SkipEmptyParts);
    // "Speed: 45.0450 rpm, +0.1000 % against 45 rpm (±0.00018 %), from 26 turns of ...", to
    // the last digit give or take one.
    const QRegularExpression speed("^Speed: ([0-9.]+) rpm, ([-+][0-9.]+) % against 45 rpm "
                                   "\\(±([0-9.]+) %\\), from 26 turns of lock-groove clicks$");
    const QRegularExpressionMatch m = speed.match(lines.value(0));
    QVERIFY2(m.hasMatch(), qPrintable(lines.value(0)));
    QVERIFY(std::abs(m.captured(1).toDouble() - 45.045) <= 0.00015);
    QVERIFY(std::abs(m.captured(2).toDouble() - 0.1) <= 0.00015);
    QVERIFY(std::abs(m.captured(3).toDouble() / 0.000177 - 1) < 0.5);
    QVERIFY(lines.contains("Left out: 4 turns (1 click missing, 1 doubled)"));
    QVERIFY(lines.last().startsWith("Not seen: anything within a turn, flutter"));
    QVERIFY(run.err.isEmpty());
}

void MeasureClicksTest::refusals_data()
{
    QTest::addColumn<ClickTrain>("train");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("says");

    ClickTrain quiet = lockGroove(45, 10);
    for (int k = 0; k <= quiet.turns; ++k)
        quiet.missing.push_back(k);
    QTest::newRow("surface noise only")
        << quiet << QStringList{"--rpm", "45"} << 1 << "no regular clicks";
    QTest::newRow("two turns") << lockGroove(45, 2) << QStringList{"--rpm", "45"} << 1
                               << "fewer than 3 turns of clicks (2 turns timed)";
    QTest::newRow("45 rpm read as 33 1/3")
        << lockGroove(45, 10) << QStringList{} << 1
        << "the clicks come every 1.333 s (45.00 rpm), more than 10 % from a turn at 33.33 rpm "
           "(1.800 s)";
    QTest::newRow("with a tone") << lockGroove(45, 10) << QStringList{"--tone", "3150"} << 2
                                 << "--tone goes with a test tone, not with --clicks";
}

void MeasureClicksTest::refusals()
{
    QFETCH(ClickTrain, train);
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(QString, says);
    const ProcessRun run = runProgram(MEASURE, QStringList{"--clicks"} + options +
                                                   QStringList{write("refused.wav", train)});
    QCOMPARE(run.exitCode, status);
    QVERIFY(run.out.isEmpty());
    QVERIFY2(run.err.contains(says), qPrintable(run.err));
    QCOMPARE(run.err.count('\n'), 1);
}

void MeasureClicksTest::limitsInHelpAndManual()
{
    const auto n = [](double value) { return QString::number(value); };
    const ProcessRun help = runProgram(MEASURE, {"--help"});
    QCOMPARE(help.exitCode, 0);
    QFile page(MANUAL);
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QString manual = QString::fromUtf8(page.readAll()).replace("\\-", "-");
    const QStringList both{
        "at least " + n(meter::kClickMinimumTurns) + " turns",
        n(100 * meter::kClickPeriodTolerance) + " % from the nominal turn's",
        "--clicks",
    };
    for (const QString &phrase : both) {
        QVERIFY2(QString::fromUtf8(help.out).contains(phrase), qPrintable(phrase));
        QVERIFY2(manual.contains(phrase), qPrintable(phrase));
    }
    QVERIFY(manual.contains("fewer than " + n(meter::kClickMinimumTurns) + " timed turns"));
}

QTEST_GUILESS_MAIN(MeasureClicksTest)
#include "tst_measureclicks.moc"
