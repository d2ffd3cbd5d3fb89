// The sound-file reader: every format the meter takes, one channel of several, and the
// reasons it gives for files it cannot read.
#include "soundfile.h"
#include "soundwriter.h"
#include "tone.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Two channels that cannot be mistaken for each other: a tone and a slow ramp.
std::vector<std::vector<float>> twoChannels(std::size_t frames)
{
    std::vector<std::vector<float>> channels{
        makeTone({.rate = 44100, .seconds = double(frames) / 44100, .hz = 1000}),
        std::vector<float>(frames)};
    for (std::size_t i = 0; i < frames; ++i)
        channels[1][i] = float(-0.75 + 1.5 * double(i) / double(frames));
    return channels;
}

} // namespace

class SoundFileTest : public QObject
{
    Q_OBJECT
private slots:
    void formats_data();
    void formats();
    void refusals_data();
    void refusals();

private:
    QTemporaryDir m_dir;
};

void SoundFileTest::formats_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("format");
    // Largest difference from the samples written: libsndfile writes 16 bits as x × 32767 and
    // reads them as n / 32768, so up to two steps.
    QTest::addColumn<double>("tolerance");
    QTest::newRow("WAV 16-bit") << "a.wav" << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << 2.0 / 32768;
    QTest::newRow("WAV 24-bit") << "b.wav" << (SF_FORMAT_WAV | SF_FORMAT_PCM_24) << 2.0 / 8388608;
    QTest::newRow("WAV 32-bit") << "c.wav" << (SF_FORMAT_WAV | SF_FORMAT_PCM_32) << 1e-7;
    QTest::newRow("WAV float") << "d.wav" << (SF_FORMAT_WAV | SF_FORMAT_FLOAT) << 0.0;
    QTest::newRow("FLAC 24-bit") << "e.flac" << (SF_FORMAT_FLAC | SF_FORMAT_PCM_24)
                                 << 2.0 / 8388608;
    QTest::newRow("AIFF 16-bit") << "f.aiff" << (SF_FORMAT_AIFF | SF_FORMAT_PCM_16) << 2.0 / 32768;
    // Vorbis is lossy: the ramp comes back close, not exact.
    QTest::newRow("OGG Vorbis") << "g.ogg" << (SF_FORMAT_OGG | SF_FORMAT_VORBIS) << 0.02;
}

void SoundFileTest::formats()
{
    QFETCH(QString, name);
    QFETCH(int, format);
    QFETCH(double, tolerance);
    const std::size_t frames = 30000;
    const auto written = twoChannels(frames);
    const std::string path = m_dir.filePath(name).toStdString();
    QVERIFY(writeSound(path, format, 44100, written));

    std::string error;
    const auto file = audio::SoundFile::open(path, error);
    QVERIFY2(file, error.c_str());
    QCOMPARE(file->sampleRate(), 44100.0);
    QCOMPARE(file->channels(), 2);
    QCOMPARE(file->frames(), (long long)frames);

    // The second channel, in blocks that do not divide the file.
    std::vector<float> read, block(7000);
    while (const std::size_t got = file->read(1, block))
        read.insert(read.end(), block.begin(), block.begin() + long(got));
    QVERIFY(file->error().empty());
    QCOMPARE(read.size(), frames);
    double worst = 0;
    for (std::size_t i = 100; i < frames - 100; ++i) // Vorbis blurs the very ends
        worst = std::max(worst, std::abs(double(read[i]) - written[1][i]));
    QVERIFY2(worst <= tolerance, qPrintable(QString::number(worst)));

    // From memory: the same samples.
    QFile bytesFile(QString::fromStdString(path));
    QVERIFY(bytesFile.open(QIODevice::ReadOnly));
    const QByteArray bytes = bytesFile.readAll();
    const auto inMemory = audio::SoundFile::openBytes(
        {reinterpret_cast<const unsigned char *>(bytes.constData()), std::size_t(bytes.size())},
        error);
    QVERIFY2(inMemory, error.c_str());
    QCOMPARE(inMemory->frames(), (long long)frames);
    std::vector<float> again;
    while (const std::size_t got = inMemory->read(1, block))
        again.insert(again.end(), block.begin(), block.begin() + long(got));
    QVERIFY(again == read);
}

void SoundFileTest::refusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("contents"); // written as they stand, unless "folder"
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "none.wav" << QByteArray() << "no such file";
    QTest::newRow("folder") << "folder.wav" << QByteArray("folder") << "a folder, not a sound file";
    QTest::newRow("empty") << "empty.wav" << QByteArray("") << "an empty file";
    QTest::newRow("text") << "notes.wav" << QByteArray("RIFF but not really\n")
                          << "not a sound file this program reads (WAV, FLAC, AIFF, OGG)";
    QTest::newRow("OGG cut to 200 bytes")
        << "cut.ogg" << QByteArray("ogg200")
        << "a damaged or cut-short sound file (libsndfile: Supported file format but file is "
           "malformed)";
    QTest::newRow("no samples") << "silent.wav" << QByteArray("header") << "holds no samples";
    QTest::newRow("4 kHz") << "low.wav" << QByteArray("4000")
                           << "its sample rate, 4000 Hz, is outside 8 to 192 kHz";
}

void SoundFileTest::refusals()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, contents);
    QFETCH(QString, reason);
    const QString path = m_dir.filePath(name);
    if (contents == "folder") {
        QVERIFY(QDir(m_dir.path()).mkdir(name));
    } else if (contents == "header") {
        QVERIFY(writeSound(path.toStdString(), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 48000, {{}}));
    } else if (contents == "4000") {
        QVERIFY(writeSound(path.toStdString(), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 4000,
                           {std::vector<float>(4000, 0.1f)}));
    } else if (contents == "ogg200") {
        QVERIFY(writeSound(path.toStdString(), SF_FORMAT_OGG | SF_FORMAT_VORBIS, 48000,
                           {std::vector<float>(48000, 0.1f)}));
        QVERIFY(QFile::resize(path, 200));
    } else if (name != "none.wav") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    std::string error;
    QVERIFY(!audio::SoundFile::open(path.toStdString(), error));
    QCOMPARE(QString::fromStdString(error), reason);
    // The same bytes from memory, for those that are a file.
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    std::string fromMemory;
    QVERIFY(!audio::SoundFile::openBytes(
        {reinterpret_cast<const unsigned char *>(bytes.constData()), std::size_t(bytes.size())},
        fromMemory));
    QCOMPARE(QString::fromStdString(fromMemory), reason);
}

QTEST_APPLESS_MAIN(SoundFileTest)
#include "tst_soundfile.moc"
