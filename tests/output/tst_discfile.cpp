#include "discdrawing.h"
#include "discfile.h"
#include "paintersurface.h"
#include "rastersurface.h"
#include "ringprobe.h"
#include "runtool.h"
#include "titles.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <cmath>
#include <csignal>
#include <numbers>
#include <sys/resource.h>

namespace {

const strobe::Selection kDual45{strobe::Rpm45, 50, true};
const strobe::Selection kSingle45{strobe::Rpm45, 50, false};

strobe::DiscDescription discFor(const strobe::Selection &selection)
{
    return {selection, 0,
            strobe::withMains(strobe::strobeTypeTexts().value(selection.type), selection.mainsHz)};
}

QString write(const QString &path, const strobe::Selection &selection)
{
    return output::writeDiscFile(path, discFor(selection)).value_or(strobe::Refusal{}).words;
}

std::pair<double, double> bandAlong(const QImage &image, double angle, double from, double to)
{
    // Half the width serves as both centre coordinates, so the image has to be square, with the
    // disc filling it.
    const double c = image.width() / 2.0;
    return ringprobe::bandAlong(image, {c, c}, angle, from, to);
}

// The dark rows of a band of rows around the centre of the disc: the extent of a text line.
std::pair<int, int> textRows(const QImage &image, int fromY, int toY)
{
    // Both stay -1 when no row is dark. Only the middle half of the width is searched, columns
    // 1024 to 3072 of 4096, so the rings at the left and right edges do not count as text. The row
    // toY itself is not searched.
    int first = -1;
    int last = -1;
    const int w = image.width();
    for (int y = fromY; y < toY; ++y)
        if (ringprobe::darkInRow(image, y, w / 4, w - w / 4)) {
            first = first < 0 ? y : first;
            last = y;
        }
    return {first, last};
}

} // namespace

class TestDiscFile : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again for each data row, so every run
    // starts in an empty folder; assigning the new one deletes the folder of the run before.
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
    }
    void bitmapAt600Dpi();
    void monoRowsMatchOneFrame();
    void pngHoldsTheBitmapsPixels();
    void pdfAtThePhysicalSize();
    void svgAtThePhysicalSize();
    void otherImageFormats();
    void unknownExtension();
    void undrawableDiscInEveryFormat_data();
    void undrawableDiscInEveryFormat();
    void replacesAnExistingFile();
    void unwritablePlace();
    void failedWriteKeepsTheOldFile_data();
    void failedWriteKeepsTheOldFile();

private:
    QString path(const QString &name) const { return dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> dir;
};

void TestDiscFile::bitmapAt600Dpi()
{
    QCOMPARE(write(path("disc.bmp"), kDual45), QString());

    // One bit per pixel, 600 dpi in the header.
    QFile file(path("disc.bmp"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray header = file.read(54);
    // The 62 bytes are a 14-byte file header, a 40-byte info header and two 4-byte colours. A row
    // of 4096 bits is 512 bytes, already a multiple of four, so no padding is added.
    QCOMPARE(file.size(), 62 + 4096 * 4096 / 8);
    QCOMPARE(qFromLittleEndian<quint16>(header.constData() + 28), quint16(1));
    // 600 dots per inch divided by 0.0254 metres per inch is 23622.05, stored as a whole number.
    QCOMPARE(qFromLittleEndian<qint32>(header.constData() + 38), 23622); // pixels per metre
    QCOMPARE(qFromLittleEndian<qint32>(header.constData() + 42), 23622);
    file.close();

    const QImage image(path("disc.bmp"));
    QCOMPARE(image.size(), QSize(4096, 4096));
    QCOMPARE(qRound(image.dotsPerMeterX() * 0.0254), 600);

    // Rim and spindle circle on the middle row: 168 pixels across.
    QVERIFY(ringprobe::isDark(image.pixel(0, 2048)));
    QVERIFY(ringprobe::isDark(image.pixel(4095, 2048)));
    QVERIFY(!ringprobe::isDark(image.pixel(1, 2048)));
    // The spindle circle is approached from both sides: the first dark columns are 1964 and 2131,
    // and 2131 - 1964 + 1 gives the 168 pixels, 84 on each side of 2048.
    QCOMPARE(ringprobe::firstDark(image, 2048, 1900, 1), 1964);
    QCOMPARE(ringprobe::firstDark(image, 2048, 2200, -1), 2131);

    // Ring 0 inset 75 to 225, ring 1 262 to 412, read along the middle of a wedge of each.
    const double pi = std::numbers::pi;
    // One pitch of 133 bands is 2 pi / 133, and pi / 266 is a quarter of it. One pitch plus a
    // quarter is the middle of a dark wedge that fills the first half of its pitch. The scan
    // starts at radius 2040, inside the rim line, which would otherwise be met first.
    const auto [outer0, inner0] = bandAlong(image, 2 * pi / 133 + pi / 266, 2040, 1700);
    QVERIFY2(std::abs(outer0 - (2048 - 75)) <= 2 && std::abs(inner0 - (2048 - 225)) <= 2,
             qPrintable(QStringLiteral("ring 0 from %1 to %2").arg(outer0).arg(inner0)));
    const auto [outer1, inner1] = bandAlong(image, 2 * pi / 134 + pi / 268, 1800, 1500);
    QVERIFY2(std::abs(outer1 - (2048 - 262)) <= 2 && std::abs(inner1 - (2048 - 412)) <= 2,
             qPrintable(QStringLiteral("ring 1 from %1 to %2").arg(outer1).arg(inner1)));

    // The circles run through the middle of each ring: (75 + 225) / 2 = 150 and (262 + 412) / 2 =
    // 337 pixels in from the rim. The counts differ by one, so swapped rings would show.
    QCOMPARE(ringprobe::darkRuns(image, {2048, 2048}, 2048 - 150).size(), 133);
    QCOMPARE(ringprobe::darkRuns(image, {2048, 2048}, 2048 - 337).size(), 134);

    // Title above and speeds line below the middle, each about 124 pixels high (80 points
    // at 96 dpi), three text heights off the centre.
    const auto [titleTop, titleBottom] = textRows(image, 2048 - 600, 2048 - 100);
    const auto [speedsTop, speedsBottom] = textRows(image, 2048 + 100, 2048 + 700);
    // With these limits the title has to lie between rows 1658 and 1848 and the speeds line
    // between 2378 and 2568, which leaves room for fonts whose letters sit differently in their
    // line.
    QVERIFY(titleTop > 2048 - 3 * 130 && titleBottom < 2048 - 3 * 110 + 130);
    QVERIFY(speedsTop > 2048 + 3 * 110 && speedsBottom < 2048 + 3 * 130 + 130);
    QVERIFY(titleBottom - titleTop > 60 && titleBottom - titleTop < 130);
}

// The 1-bit image is drawn straight into its rows, text through thresholded cells; it must
// show what one 32-bit frame of the same surface shows, up to the edge pixels of text.
void TestDiscFile::monoRowsMatchOneFrame()
{
    const QImage banded = output::discImage(discFor(kDual45)).convertToFormat(QImage::Format_RGB32);

    QImage frame(4096, 4096, QImage::Format_RGB32);
    frame.fill(Qt::white);
    frame.setDotsPerMeterX(qRound(96 / 0.0254));
    frame.setDotsPerMeterY(qRound(96 / 0.0254));
    {
        surface::RasterSurface canvas(frame, surface::discFont());
        strobe::DrawDisc(canvas, 4096, 600, discFor(kDual45));
    }
    int differing = 0;
    for (int y = 0; y < 4096; ++y)
        for (int x = 0; x < 4096; ++x) {
            const bool dark = ringprobe::isDark(frame.pixel(x, y));
            if (ringprobe::isDark(banded.pixel(x, y)) == dark)
                continue;
            ++differing;
            bool onEdge = false;
            for (int dy = -1; dy <= 1 && !onEdge; ++dy)
                for (int dx = -1; dx <= 1 && !onEdge; ++dx)
                    onEdge = frame.valid(x + dx, y + dy) &&
                             ringprobe::isDark(frame.pixel(x + dx, y + dy)) != dark;
            QVERIFY2(onEdge,
                     qPrintable(QStringLiteral("pixel %1, %2 is off an edge").arg(x).arg(y)));
        }
    QVERIFY2(differing < 4096 * 4096 / 10000, qPrintable(QString::number(differing)));
}

void TestDiscFile::pngHoldsTheBitmapsPixels()
{
    QCOMPARE(write(path("disc.bmp"), kDual45), QString());
    QCOMPARE(write(path("disc.png"), kDual45), QString());
    const QImage bmp(path("disc.bmp"));
    const QImage png(path("disc.png"));
    // Both are brought to one pixel format first, so that the comparison is about the colours
    // shown and not about how each file's reader stores them.
    QCOMPARE(png.convertToFormat(QImage::Format_RGB32), bmp.convertToFormat(QImage::Format_RGB32));
    QCOMPARE(png.dotsPerMeterX(), 23622);
}

void TestDiscFile::pdfAtThePhysicalSize()
{
    QCOMPARE(write(path("disc.pdf"), kSingle45), QString());
    const QString info = runProgram(PDFINFO, {path("disc.pdf")}).out;
    QVERIFY2(info.contains(QRegularExpression("Pages:\\s+1\\n")), qPrintable(info));
    // 4096 / 600 inch = 491.52 points = 173.4 mm, on a page of whole points.
    QVERIFY2(info.contains("Page size:       492 x 492 pts"), qPrintable(info));

    // Without antialiasing, so that the hairline rim shows at this resolution.
    QVERIFY(runProgram(PDFTOPPM, {"-r", "150", "-aa", "no", "-aaVector", "no", "-png",
                                  "-singlefile", path("disc.pdf"), path("page")}));
    const QImage page(path("page.png"));
    QCOMPARE(page.size(), QSize(1025, 1025));
    // The disc is 4096 / 4 pixels across at 150 dpi.
    QCOMPARE(ringprobe::firstDark(page, 512, 0, 1), 0);
    QVERIFY(std::abs(ringprobe::firstDark(page, 512, 1024, -1) - 1023) <= 1);
    QCOMPARE(ringprobe::darkRuns(page, {512, 512}, 512 - 37.5).size(), 131);
    // Rings a quarter inch wide: 37.5 pixels at 150 dpi, from 1/8 inch in.
    const double pi = std::numbers::pi;
    const auto [outer, inner] = bandAlong(page, 2 * pi * 3 / 133.333 + pi / 266.67, 510, 400);
    QVERIFY2(std::abs(outer - (512 - 18.75)) <= 1.5 && std::abs(inner - (512 - 56.25)) <= 1.5,
             qPrintable(QStringLiteral("ring from %1 to %2").arg(outer).arg(inner)));
    // The title is as large, relative to the disc, as in the bitmap: about 124 / 4 pixels.
    const auto [top, bottom] = textRows(page, 512 - 150, 512 - 25);
    QVERIFY2(bottom - top > 60 / 4 && bottom - top < 130 / 4,
             qPrintable(QStringLiteral("title %1 pixels high").arg(bottom - top)));
}

void TestDiscFile::svgAtThePhysicalSize()
{
    QCOMPARE(write(path("disc.svg"), kSingle45), QString());
    QFile file(path("disc.svg"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray svg = file.readAll();
    // 4096 / 600 inch times 25.4 is 173.397 mm.
    QVERIFY2(svg.contains("width=\"173.397mm\" height=\"173.397mm\""), svg.left(400).constData());

    QSvgRenderer renderer(path("disc.svg"));
    QVERIFY(renderer.isValid());
    // At 1024 pixels the picture is a quarter of the bitmap's size, as the PDF page at 150 dpi is,
    // so the same radii and text limits apply. It is filled with white because a new QImage holds
    // undefined pixels and the drawing need not cover them all.
    QImage page(1024, 1024, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        renderer.render(&painter);
    }
    QCOMPARE(ringprobe::darkRuns(page, {512, 512}, 512 - 37.5).size(), 131);
    const auto [top, bottom] = textRows(page, 512 - 150, 512 - 25);
    QVERIFY2(bottom - top > 60 / 4 && bottom - top < 130 / 4,
             qPrintable(QStringLiteral("title %1 pixels high").arg(bottom - top)));
}

void TestDiscFile::otherImageFormats()
{
    for (const char *name : {"disc.tif", "disc.jpg"}) {
        QCOMPARE(write(path(name), kSingle45), QString());
        const QImage image(path(name));
        QCOMPARE(image.size(), QSize(4096, 4096));
        // The count is taken along the middle of the ring, away from its edges, where JPEG
        // compression blurs the tones.
        QCOMPARE(ringprobe::darkRuns(image, {2048, 2048}, 2048 - 150).size(), 131);
    }
}

// A disc that cannot be drawn is refused in every format, the 1-bit ones drawn straight
// into their files as much as the others, and an old file stays as it was.
void TestDiscFile::undrawableDiscInEveryFormat_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : {"a.bmp", "a.tif", "a.pbm", "a.png", "a.jpg", "a.pdf", "a.svg"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestDiscFile::undrawableDiscInEveryFormat()
{
    QFETCH(QString, name);
    strobe::DiscDescription disc = discFor(kSingle45);
    disc.selection.labelled = strobe::CheckRings{{-4, -3, -2, -1, 0, 1, 2, 3}};
    const QString path = dir->filePath(name);
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    }
    const strobe::Outcome failed = output::writeDiscFile(path, disc);
    QVERIFY(failed);
    QCOMPARE(failed->what, path);
    QCOMPARE(failed->words,
             QStringLiteral("Could not save the disc to \u201c%1\u201d: 8 speed-check rings "
                            "do not fit on a disc of 4096 pixels at 600 dpi with the title "
                            "\u201c45 rpm @ 50 Hz\u201d: at most 7 do.")
                 .arg(path));
    QFile old(path);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old"));
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
}

void TestDiscFile::unknownExtension()
{
    const QString error = write(path("disc.xyz"), kSingle45);
    QVERIFY(error.contains(QDir::toNativeSeparators(path("disc.xyz"))));
    QVERIFY2(error.contains(".bmp, .png, .pdf, .svg"), qPrintable(error));
    // The refusal must come before anything is created in the folder.
    QVERIFY(QDir(dir->path()).isEmpty());
}

void TestDiscFile::replacesAnExistingFile()
{
    QCOMPARE(write(path("disc.png"), kDual45), QString());
    QCOMPARE(write(path("disc.png"), kSingle45), QString());
    const QImage image(path("disc.png"));
    // The first save was the dual disc, whose outer ring has 133 dark bands; a count of 131
    // therefore proves that the second save took its place.
    QCOMPARE(ringprobe::darkRuns(image, {2048, 2048}, 2048 - 150).size(), 131);
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{"disc.png"});
}

void TestDiscFile::unwritablePlace()
{
    const QString missing = path("no/such/folder/disc.bmp");
    const QString error = write(missing, kSingle45);
    QVERIFY2(error.startsWith(QStringLiteral("Could not save the disc to \u201c%1\u201d: ")
                                  .arg(QDir::toNativeSeparators(missing))),
             qPrintable(error));
    // The missing folders must not be created on the way to the error.
    QVERIFY(QDir(dir->path()).isEmpty());
}

void TestDiscFile::failedWriteKeepsTheOldFile_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : {"disc.bmp", "disc.png", "disc.pdf", "disc.svg", "disc.tif"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// A write that fails once the new file has begun (here at a file-size limit of 4 KiB, far
// below every disc) leaves the old file as it was and nothing beside it.
void TestDiscFile::failedWriteKeepsTheOldFile()
{
    QFETCH(QString, name);
    const QByteArray old(1000, 'x');
    {
        QFile existing(path(name));
        QVERIFY(existing.open(QIODevice::WriteOnly) && existing.write(old) == old.size());
    }
    rlimit before{};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // SIGXFSZ ends the process by default; when it is ignored, the write past the limit fails with
    // EFBIG, whose text is the "File too large" expected below.
    const auto handler = std::signal(SIGXFSZ, SIG_IGN); // a failed write, not a signal
    // Only the soft limit is lowered. The hard limit keeps its value, because a process without
    // privileges could not raise it again afterwards.
    const rlimit small{4096, before.rlim_max};
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    QString error;
    {
        // The limit holds for the whole process, so the guard lifts it as soon as the save
        // returns, before any comparison can write to a test log or leave the function early.
        const auto restore = qScopeGuard([&] {
            ::setrlimit(RLIMIT_FSIZE, &before);
            std::signal(SIGXFSZ, handler);
        });
        error = write(path(name), kDual45);
    }
    QCOMPARE(error, QStringLiteral("Could not save the disc to \u201c%1\u201d: File too large.")
                        .arg(QDir::toNativeSeparators(path(name))));
    QFile file(path(name));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), old);
    // The listing covers folders and hidden entries as well, so any remains of the unfinished file
    // would show.
    QCOMPARE(QDir(dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{name});
}

QTEST_MAIN(TestDiscFile)
#include "tst_discfile.moc"
