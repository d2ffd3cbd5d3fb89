#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

namespace {

// The disc of every format test: three rings of 180, 133 and 134 wedges, and no fourth.
const QStringList kDisc{"--type", "33.3 and 45 rpm", "--dual"};
const QList<int> kWedges{180, 133, 134, 0};
constexpr int kDpi = 600;

} // namespace

// Every format offered, written at the default and at the largest size, and read back by
// decoders that share no code with Qt: Pillow, poppler and librsvg.
class TestFormats : public QObject
{
    Q_OBJECT

private slots:
    void readBack_data();
    void readBack();
};

void TestFormats::readBack_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<int>("size");
    for (const char *extension : {"bmp", "png", "pdf", "svg", "tif", "tiff", "jpg", "jpeg", "pbm"})
        for (const int size : {4096, 16384})
            QTest::addRow("%s at %d", extension, size) << QString::fromLatin1(extension) << size;
}

void TestFormats::readBack()
{
    QFETCH(QString, extension);
    QFETCH(int, size);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath("disc." + extension);

    QProcess exporter;
    exporter.start(EXPORTER, QStringList(kDisc) << "--size" << QString::number(size) << file);
    QVERIFY(exporter.waitForFinished(120000));
    QCOMPARE(exporter.readAllStandardError(), QByteArray());
    QCOMPARE(exporter.exitCode(), 0);

    // The middle of each ring, in pixels from the rim: rings start an eighth of an inch in
    // and follow each other every 2.5 eighths.
    QStringList arguments{DECODER, file, QString::number(size)};
    for (int ring = 0; ring < kWedges.size(); ++ring)
        arguments << QString::number(kDpi / 8.0 * (2.5 * ring + 2));
    QProcess decoder;
    decoder.start(PYTHON, arguments);
    QVERIFY(decoder.waitForFinished(120000));
    QVERIFY2(decoder.exitCode() == 0, decoder.readAllStandardError().constData());
    const QJsonObject decoded = QJsonDocument::fromJson(decoder.readAllStandardOutput()).object();

    QList<int> wedges;
    for (const QJsonValue count : decoded["wedges"].toArray())
        wedges.append(count.toInt());
    QCOMPARE(wedges, kWedges);
    const double inches = double(size) / kDpi;
    if (extension == "pdf") {
        // Qt's PDF pages measure whole points.
        const double points = std::ceil(inches * 72);
        QCOMPARE(decoded["points"].toArray(), QJsonArray({points, points}));
    } else if (extension == "svg") {
        const double mm = std::round(inches * 25.4 * 1000) / 1000;
        QCOMPARE(decoded["mm"].toArray(), QJsonArray({mm, mm}));
    } else {
        QCOMPARE(decoded["width"].toInt(), size);
        QCOMPARE(decoded["height"].toInt(), size);
        if (extension != "pbm") // the one format here without a resolution
            QCOMPARE(decoded["dpi"].toArray(), QJsonArray({kDpi, kDpi}));
    }
}

QTEST_GUILESS_MAIN(TestFormats)
#include "tst_formats.moc"
