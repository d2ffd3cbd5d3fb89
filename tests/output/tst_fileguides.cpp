#include "discfile.h"
#include "pageprobe.h"
#include "ringprobe.h"
#include "runtool.h"
#include "titles.h"

#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <numbers>

namespace {

constexpr int kSize = 4096;
constexpr int kDpi = 600;
constexpr double kPixelsPerMm = kDpi / 25.4;
constexpr int kMiddle = kSize / 2;
const strobe::Selection kSingle45{strobe::Rpm45, 50, false};

strobe::DiscDescription disc45()
{
    return {kSingle45, 0, strobe::withLamp(QStringLiteral("45 rpm"), kSingle45)};
}

// The file as pixels, read by a decoder other than Qt's own writer's counterpart: poppler for
// PDF, librsvg for SVG, ImageMagick for the bitmaps; all at 4096 pixels, 600 dpi.
QImage decode(const QString &file, const QString &stem)
{
    bool ok = false;
    QString out;
    if (file.endsWith(".pdf")) {
        out = stem + ".pgm";
        ok = !!runProgram(PDFTOPPM, {"-r", QString::number(kDpi), "-aa", "no", "-aaVector", "no",
                                     "-gray", "-singlefile", file, stem});
    } else if (file.endsWith(".svg")) {
        out = stem + ".png";
        ok = !!runProgram(RSVG_CONVERT, {"-w", QString::number(kSize), "-h", QString::number(kSize),
                                         "-b", "white", file, "-o", out});
    } else {
        out = stem + ".pgm";
        ok = !!runProgram(CONVERT, {file, out});
    }
    QImageReader::setAllocationLimit(512);
    return ok ? QImage(out) : QImage();
}

// Whether the rows from `top` to `bottom` hold anything dark within `half` of the middle.
bool darkBetween(const QImage &image, int top, int bottom, int half)
{
    for (int y = top; y < bottom; ++y)
        if (ringprobe::darkInRow(image, y, kMiddle - half, kMiddle + half))
            return true;
    return false;
}

QString written(const QString &path, const output::DiscFileOptions &options)
{
    return output::writeDiscFile(path, disc45(), options).value_or(strobe::Refusal{}).words;
}

} // namespace

// Guides and legend in every vector and bitmap format, read back by independent decoders.
class TestFileGuides : public QObject
{
    Q_OBJECT

private slots:
    void guidesAndLegendInEveryFormat_data();
    void guidesAndLegendInEveryFormat();
    void downwardRulerInEveryFormat_data() { guidesAndLegendInEveryFormat_data(); }
    void downwardRulerInEveryFormat();
};

void TestFileGuides::guidesAndLegendInEveryFormat_data()
{
    QTest::addColumn<QString>("extension");
    for (const char *extension : {"bmp", "png", "pdf", "svg"})
        QTest::newRow(extension) << QString::fromLatin1(extension);
}

void TestFileGuides::guidesAndLegendInEveryFormat()
{
    QFETCH(QString, extension);
    QTemporaryDir dir;
    const QString unlabelledFile = dir.filePath("unlabelled." + extension);
    const QString guidedFile = dir.filePath("guided." + extension);
    QCOMPARE(written(unlabelledFile, {kSize, kDpi, {true, false}}), QString());
    QCOMPARE(written(guidedFile, {kSize, kDpi, {true, true}}), QString());
    const QImage unlabelled = decode(unlabelledFile, dir.filePath("unlabelled"));
    const QImage image = decode(guidedFile, dir.filePath("guided"));
    // A PDF page measures whole points: 492 of them, 4100 pixels.
    QVERIFY2(image.width() >= kSize && image.width() <= kSize + 4 &&
                 image.height() == image.width(),
             qPrintable(QStringLiteral("%1 x %2").arg(image.width()).arg(image.height())));

    // The rulers in the top corners: 50 mm on the left, 2 in on the right, each to within a
    // tenth of a millimetre.
    // Only the ticks' rows, and short of where the disc's edge comes up to them.
    const int rows = int(3 * kPixelsPerMm);
    const int width = int(65 * kPixelsPerMm);
    const QImage left = image.copy(0, 0, width, rows);
    const QImage right = image.copy(kSize - width, 0, width, rows);
    const std::optional<double> metric = pageprobe::rulerLength(left, 0, rows, 51);
    const std::optional<double> inches = pageprobe::rulerLength(right, 0, rows, 33);
    QVERIFY(metric && inches);
    QVERIFY2(std::abs(*metric / kPixelsPerMm - 50) <= 0.1, qPrintable(QString::number(*metric)));
    QVERIFY2(std::abs(*inches / kPixelsPerMm - 50.8) <= 0.1, qPrintable(QString::number(*inches)));

    // The cutting rim, at least 0.3 mm wide, inward from the edge on the middle row.
    int rim = 0;
    while (ringprobe::isDark(image.pixel(rim, kMiddle)))
        ++rim;
    QVERIFY2(rim >= std::floor(0.3 * kPixelsPerMm) && rim < 0.5 * kPixelsPerMm,
             qPrintable(QString::number(rim)));

    // The cross's bars, 10 mm out from the middle and a millimetre either side of them.
    const int out = int(10 * kPixelsPerMm);
    const int side = int(1 * kPixelsPerMm);
    QVERIFY(ringprobe::isDark(image.pixel(kMiddle + out, kMiddle)));
    QVERIFY(!ringprobe::isDark(image.pixel(kMiddle + out, kMiddle + side)));
    QVERIFY(ringprobe::isDark(image.pixel(kMiddle, kMiddle + out)));
    QVERIFY(!ringprobe::isDark(image.pixel(kMiddle - side, kMiddle + out)));

    // The 38.2 mm circle and the one hole line, the 7.15 mm spindle circle, met on the way
    // out from the middle, a little below the cross's bar: where a hairline crosses the ray
    // squarely, no sample skips it.
    const double pi = std::numbers::pi;
    for (const double mm : {38.2, 7.15}) {
        const double radius = mm / 2 * kPixelsPerMm;
        const auto [outer, inner] =
            ringprobe::bandAlong(image, {kMiddle, kMiddle}, pi / 2 - 0.1, radius + 3, radius - 3);
        QVERIFY2(outer > 0, qPrintable(QStringLiteral("no circle of %1 mm").arg(mm)));
    }

    // The legend below the speeds line's place, which the file without it leaves white; the
    // cross reaches 22.1 mm down, the ring's white centre 77 mm.
    const int top = kMiddle + int(23 * kPixelsPerMm);
    const int bottom = kMiddle + int(40 * kPixelsPerMm);
    const int half = int(60 * kPixelsPerMm);
    QVERIFY(darkBetween(image, top, bottom, half));
    QVERIFY(!darkBetween(unlabelled, top, bottom, half));
    // The rings are where they were: 131 wedges along ring 0.
    QCOMPARE(ringprobe::darkRuns(image, {kMiddle, kMiddle}, kMiddle - 150).size(), 131);
}

// The ruler read downward in the bottom-left corner: 50 mm, its 51 ticks measured from the
// decoded file to a tenth of a millimetre; the top rulers stay where they were.
void TestFileGuides::downwardRulerInEveryFormat()
{
    QFETCH(QString, extension);
    QTemporaryDir dir;
    const QString file = dir.filePath("guided." + extension);
    QCOMPARE(written(file, {kSize, kDpi, {true, false}}), QString());
    const QImage image = decode(file, dir.filePath("guided"));
    QVERIFY(!image.isNull());
    // The lowest 55 mm of the left edge's first 2 mm: ticks only, below where the disc's
    // rim comes nearest the edge (16.7 mm either side of the middle row at 1.6 mm in).
    const int rows = int(55 * kPixelsPerMm);
    const QImage corner = image.copy(0, kSize - rows, int(2 * kPixelsPerMm), rows);
    const std::optional<double> length =
        pageprobe::downwardRulerLength(corner, 0, corner.width(), 51);
    QVERIFY(length);
    qInfo("downward ruler %.3f mm", *length / kPixelsPerMm);
    QVERIFY2(std::abs(*length / kPixelsPerMm - 50) <= 0.1, qPrintable(QString::number(*length)));
    // Nothing of a ruler is left in the bottom-right corner.
    QVERIFY(!ringprobe::darkInRow(image, kSize - int(2 * kPixelsPerMm),
                                  kSize - int(40 * kPixelsPerMm), kSize - int(2 * kPixelsPerMm)));
}

QTEST_MAIN(TestFileGuides)
#include "tst_fileguides.moc"
