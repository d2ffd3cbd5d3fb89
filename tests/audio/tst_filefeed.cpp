// The loop that feeds a recording to the meter: chunk by chunk to the file's end, the right
// channel, and one kind of failure for each reason a recording cannot be measured.
#include "filefeed.h"
#include "soundwriter.h"
#include "tone.h"

#include <QTemporaryDir>
#include <QTest>

using Kind = audio::FeedFailure::Kind;
Q_DECLARE_METATYPE(Kind)

class FileFeedTest : public QObject
{
    Q_OBJECT
private slots:
    void feedsTheChannelInChunks();
    void refusals_data();
    void refusals();
    void rates_data();
    void rates();

private:
    QTemporaryDir m_dir;
};

// A stereo file with a tone the meter would refuse on the first channel and a +0.2 % tone on
// the second: the reading shows which channel went in, and all of it.
void FileFeedTest::feedsTheChannelInChunks()
{
    const Tone refused{.rate = 44100, .seconds = 9, .hz = 1000};
    const Tone wanted{.rate = 44100, .seconds = 9, .speedError = 0.002};
    const std::vector<float> second = makeTone(wanted);
    const std::string path = m_dir.filePath("stereo.wav").toStdString();
    QVERIFY(writeSound(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, {makeTone(refused), second}));

    auto opened = audio::FileFeed::open(path, 1, meter::Settings{.toneHz = 3150, .rpm = 45});
    QVERIFY(std::holds_alternative<audio::FileFeed>(opened));
    audio::FileFeed &feed = std::get<audio::FileFeed>(opened);
    QCOMPARE(feed.settings().sampleRate, 44100.0);
    QCOMPARE(feed.settings().rpm, 45.0);
    QCOMPARE(feed.channels(), 2);
    QCOMPARE(feed.progress(), std::optional<double>(0.0));

    meter::Meter meter(feed.settings());
    const std::size_t chunk = 7000; // does not divide the file
    double lastProgress = 0;
    std::size_t chunks = 0;
    while (!feed.atEnd()) {
        const long long before = feed.framesFed();
        const std::size_t got = feed.feed(meter, chunk);
        QCOMPARE(feed.lastChunk().size(), got);
        if (got == 0)
            break;
        ++chunks;
        QVERIFY(got <= chunk);
        QCOMPARE(feed.lastChunk().back(), second[std::size_t(before) + got - 1]);
        QVERIFY(*feed.progress() > lastProgress);
        lastProgress = *feed.progress();
    }
    QVERIFY(feed.atEnd());
    QVERIFY(!feed.failure());
    QCOMPARE(feed.framesFed(), (long long)second.size());
    QCOMPARE(chunks, (second.size() + chunk - 1) / chunk);
    QCOMPARE(lastProgress, 1.0);
    QCOMPARE(feed.feed(meter, chunk), std::size_t(0)); // at the end it stays there

    const meter::Measurement m = meter.measurement();
    QCOMPARE(m.status, meter::Status::Measuring);
    QVERIFY2(std::abs(m.speedErrorPercent - 0.2) < 0.0005,
             qPrintable(QString::number(m.speedErrorPercent, 'f', 6)));
    QVERIFY(std::abs(m.inputSeconds - 9) < 1e-6);
}

void FileFeedTest::refusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("rate");    // of the file written; 0 writes none
    QTest::addColumn<int>("channel"); // from 0
    QTest::addColumn<double>("toneHz");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "none.wav" << 0 << 0 << 3150.0 << Kind::Unreadable
                             << "no such file";
    QTest::newRow("rate outside the meter's")
        << "low.wav" << 4000 << 0 << 1000.0 << Kind::Unreadable
        << "its sample rate, 4000 Hz, is outside 8 to 192 kHz";
    QTest::newRow("a second channel of one")
        << "mono.wav" << 48000 << 1 << 3150.0 << Kind::NoChannel << "has 1 channel";
    // 3800 × 1.1 = 4180 Hz, above the 4000 Hz an 8 kHz file holds.
    QTest::newRow("tone above the band")
        << "band.wav" << 8000 << 0 << 3800.0 << Kind::ToneTooHigh
        << "a 3800 Hz tone cannot be in a recording sampled at 8000 Hz";
}

void FileFeedTest::refusals()
{
    QFETCH(QString, name);
    QFETCH(int, rate);
    QFETCH(int, channel);
    QFETCH(double, toneHz);
    QFETCH(Kind, kind);
    QFETCH(QString, reason);
    const std::string path = m_dir.filePath(name).toStdString();
    if (rate > 0)
        QVERIFY(writeSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, rate,
                           {std::vector<float>(std::size_t(rate), 0.1f)}));
    const auto opened = audio::FileFeed::open(path, channel, meter::Settings{.toneHz = toneHz});
    const auto *failure = std::get_if<audio::FeedFailure>(&opened);
    QVERIFY(failure);
    QCOMPARE(failure->kind, kind);
    QCOMPARE(QString::fromStdString(failure->reason), reason);
}

// The same rule for a live input's rate.
void FileFeedTest::rates_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("toneHz");
    QTest::addColumn<QString>("reason");                             // empty: measurable
    QTest::newRow("20 kHz at 48 kHz") << 48000.0 << 20000.0 << "";   // 22 kHz under 24
    QTest::newRow("20 kHz at 44.1 kHz") << 44100.0 << 20000.0 << ""; // 22 kHz under 22.05
    QTest::newRow("15 kHz at 32 kHz")
        << 32000.0 << 15000.0 << "a 15000 Hz tone cannot be in an input sampled at 32000 Hz";
    QTest::newRow("384 kHz") << 384000.0 << 3150.0
                             << "its sample rate, 384000 Hz, is outside 8 to 192 kHz";
    QTest::newRow("no rate") << 0.0 << 3150.0 << "its sample rate, 0 Hz, is outside 8 to 192 kHz";
}

void FileFeedTest::rates()
{
    QFETCH(double, rate);
    QFETCH(double, toneHz);
    QFETCH(QString, reason);
    const std::optional<std::string> refused = audio::rateRefusal(rate, toneHz, "an input");
    QCOMPARE(QString::fromStdString(refused.value_or("")), reason);
}

QTEST_APPLESS_MAIN(FileFeedTest)
#include "tst_filefeed.moc"
