#include "discdrawing.h"
#include "discfile.h"
#include "runtool.h"
#include "titles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace {

// Pillow's own reading of a bitmap: how it decodes the pixels, the size, the resolution,
// the two colours and how many pixels have the second one.
const QString kPillowReads = QStringLiteral(R"(
import sys
from PIL import Image
im = Image.open(sys.argv[1])
raw = im.tile[0][3][0] if isinstance(im.tile[0][3], tuple) else im.tile[0][3]
print(raw, im.size[0], im.size[1], round(im.info["dpi"][0]), round(im.info["dpi"][1]),
      im.getpalette()[:6], im.histogram()[1])
)");

template<typename T> T at(const QByteArray &bytes, int offset)
{
    return qFromLittleEndian<T>(bytes.constData() + offset);
}

} // namespace

// The 1-bit bitmap as the file writer lays it out, read back byte by byte and by Pillow.
class TestBmpFile : public QObject
{
    Q_OBJECT

private slots:
    void layoutAndPixels_data();
    void layoutAndPixels();
};

void TestBmpFile::layoutAndPixels_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<bool>("dual");
    QTest::newRow("the saved disc: 4096 at 600 dpi") << 4096 << 600 << true;
    QTest::newRow("odd size: rows padded to 32 bits") << 1001 << 300 << false;
    QTest::newRow("small") << 65 << 96 << true;
}

void TestBmpFile::layoutAndPixels()
{
    QFETCH(int, size);
    QFETCH(int, dpi);
    QFETCH(bool, dual);
    const strobe::Selection selection{strobe::Rpm45, 50, dual};
    const output::DiscFileOptions options{size, dpi};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("disc.bmp"));
    const strobe::DiscDescription disc{
        selection, 0, strobe::withMains(strobe::strobeTypeTexts().value(selection.type), 50)};
    const QString error =
        output::writeDiscFile(path, disc, options).value_or(strobe::Refusal{}).words;
    QVERIFY2(error.isEmpty(), qPrintable(error));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const int rowBytes = (size + 31) / 32 * 4;
    const int ppm = qRound(dpi / 0.0254);
    QCOMPARE(bytes.size(), 62 + rowBytes * size);
    QCOMPARE(bytes.left(2), QByteArray("BM"));
    QCOMPARE(at<quint32>(bytes, 2), quint32(bytes.size()));
    QCOMPARE(at<quint32>(bytes, 10), 62u); // where the rows start
    QCOMPARE(at<quint32>(bytes, 14), 40u);
    QCOMPARE(at<qint32>(bytes, 18), size);
    QCOMPARE(at<qint32>(bytes, 22), size); // positive: the bottom row first
    QCOMPARE(at<quint16>(bytes, 26), quint16(1));
    QCOMPARE(at<quint16>(bytes, 28), quint16(1)); // bits per pixel
    QCOMPARE(at<quint32>(bytes, 30), 0u);
    QCOMPARE(at<qint32>(bytes, 38), ppm);
    QCOMPARE(at<qint32>(bytes, 42), ppm);
    QCOMPARE(at<quint32>(bytes, 46), 2u);
    QCOMPARE(bytes.mid(54, 8), QByteArray::fromHex("ffffff0000000000")); // white, black

    // The rows are the drawn image's, bottom up, and the padding after each row is zero.
    const QImage image = output::discImage(disc, options);
    qint64 black = 0;
    for (int y = 0; y < size; ++y) {
        const QByteArray row = bytes.mid(62 + qsizetype(size - 1 - y) * rowBytes, rowBytes);
        for (int x = 0; x < rowBytes * 8; ++x) {
            const int bit = row.at(x >> 3) >> (7 - (x & 7)) & 1;
            const int expected = x < size ? image.pixelIndex(x, y) : 0;
            if (bit != expected)
                QFAIL(qPrintable(QStringLiteral("pixel %1, %2 is %3").arg(x).arg(y).arg(bit)));
            black += bit;
        }
    }
    QVERIFY(black > 0);

    const ProcessRun pillow = runProgram(QStringLiteral(PYTHON3), {"-c", kPillowReads, path});
    QVERIFY2(pillow, qPrintable(pillow.err));
    QCOMPARE(pillow.out.trimmed(), QStringLiteral("P;1 %1 %1 %2 %2 [255, 255, 255, 0, 0, 0] %3")
                                       .arg(size)
                                       .arg(dpi)
                                       .arg(black));
}

QTEST_MAIN(TestBmpFile)
#include "tst_bmpfile.moc"
