#include "discfile.h"
#include "discprint.h"
#include "discsize.h"
#include "recordingsurface.h"
#include "ringprobe.h"
#include "runtool.h"
#include "tileprobe.h"
#include "titles.h"

#include <QPageLayout>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

namespace {

constexpr int kReadDpi = 600;
// About 23.62 pixels to a millimetre. 25.4 is a double, so the integer resolution is not truncated
// in the division. A tolerance of 0.2 mm is therefore a little under 5 pixels.
constexpr double kPixelsPerMm = kReadDpi / 25.4;
constexpr double kArmMm = 4; // the crosses' bars reach this far from their middles
const strobe::Selection kSingle45{strobe::Rpm45, 50, false};
// In millimetres. The data rows' piece counts depend on these: on A4, 210 x 297 mm, they leave the
// 190 x 277 mm that decides whether a disc is split.
const QMarginsF kMargins(10, 10, 10, 10);

strobe::DiscDescription disc45()
{
    return {kSingle45, 0, strobe::withLamp(QStringLiteral("45 rpm"), kSingle45)};
}

QString pdfInfo(const QString &pdf)
{
    return runProgram(PDFINFO, {"-f", "1", "-l", "9", pdf}).out;
}

} // namespace

// A true-size disc larger than the paper, on two or four sheets that join into the disc.
class TestTiles : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Qt Test calls this before every data row. Replacing the pointer deletes the previous
        // directory with its files.
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
    }
    void piecesJoinIntoTheDisc_data();
    void piecesJoinIntoTheDisc();
    void labelsNameEachPiece_data();
    void labelsNameEachPiece();
    void oneSheetIsTheTrueSizePage();
    void exporterWritesTheSheets();

private:
    std::unique_ptr<QTemporaryDir> dir;
};

void TestTiles::piecesJoinIntoTheDisc_data()
{
    QTest::addColumn<double>("diameter");
    QTest::addColumn<QPageSize::PageSizeId>("paper");
    QTest::addColumn<bool>("printed"); // through Print, else through the exporter's writer
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("size"); // as pdfinfo names it

    // A4 less 10 mm margins: 190 x 277 mm; Letter: 195.9 x 259.4; A3: 277 x 400. Two
    // pieces of 250 mm are 135 mm wide, four of 300 mm 160 mm square.
    QTest::newRow("250 mm on A4") << 250.0 << QPageSize::A4 << false << 2 << 1 << "A4";
    // 300 mm exceeds both 190 and 277 mm, so the disc is cut both ways. The 250 mm disc above is
    // too wide but not too tall, and is cut once.
    QTest::newRow("300 mm on A4") << 300.0 << QPageSize::A4 << false << 2 << 2 << "A4";
    // The paper's name is matched with regard to case, and pdfinfo writes this one in lower case.
    QTest::newRow("250 mm on Letter") << 250.0 << QPageSize::Letter << false << 2 << 1 << "letter";
    QTest::newRow("300 mm on Letter") << 300.0 << QPageSize::Letter << false << 2 << 2 << "letter";
    // The width alone is cut: 300 mm is over 277 but under 400, and a piece 160 mm wide fits.
    QTest::newRow("300 mm on A3") << 300.0 << QPageSize::A3 << false << 2 << 1 << "A3";
    QTest::newRow("250 mm on A4, printed") << 250.0 << QPageSize::A4 << true << 2 << 1 << "A4";
    QTest::newRow("300 mm on Letter, printed")
        << 300.0 << QPageSize::Letter << true << 2 << 2 << "letter";
    // 175 mm is within 190, so the tiled writer has nothing to cut and the test takes its one-page
    // branch.
    QTest::newRow("175 mm on A4: one sheet") << 175.0 << QPageSize::A4 << false << 1 << 1 << "A4";
}

void TestTiles::piecesJoinIntoTheDisc()
{
    QFETCH(double, diameter);
    QFETCH(QPageSize::PageSizeId, paper);
    QFETCH(bool, printed);
    QFETCH(int, columns);
    QFETCH(int, rows);
    QFETCH(QString, size);

    const QString pdf = dir->filePath("tiles.pdf");
    if (printed) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageLayout(QPageLayout(QPageSize(paper), QPageLayout::Portrait, kMargins,
                                          QPageLayout::Millimeter));
        output::PrintOptions options{diameter, {}, true};
        QCOMPARE(output::printDisc(printer, disc45(), options).text, QString());
    } else {
        const int pixels = strobe::pixelsForDiameter(diameter, 600);
        const QString error =
            output::writeTiledDiscFile(pdf, disc45(), QPageSize(paper), {pixels, 600})
                .value_or(strobe::Refusal{})
                .words;
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    const QString info = pdfInfo(pdf);
    QVERIFY2(
        info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(columns * rows))),
        qPrintable(info));
    QCOMPARE(info.count(QRegularExpression(QStringLiteral("size: .* pts \\(%1\\)").arg(size))),
             columns * rows);

    const QList<QImage> pages = tileprobe::renderPages(PDFTOPPM, pdf, dir->filePath("p"), kReadDpi);
    QCOMPARE(pages.size(), columns * rows);
    if (columns * rows == 1) {
        QVERIFY(tileprobe::crosses(pages[0], kPixelsPerMm, kArmMm).isEmpty());
        const QRect dark = ringprobe::darkBounds(pages[0]);
        QVERIFY2(std::abs(dark.width() / kPixelsPerMm - diameter) <= 0.2 &&
                     std::abs(dark.height() / kPixelsPerMm - diameter) <= 0.2,
                 qPrintable(QStringLiteral("%1 x %2").arg(dark.width()).arg(dark.height())));
        return;
    }
    const tileprobe::Assembly joined = tileprobe::assemble(pages, columns, kPixelsPerMm, kArmMm);
    QVERIFY2(joined.failure.isEmpty(), qPrintable(joined.failure));
    const QString measured = QStringLiteral("%1 x %2 mm, crosses %3 mm apart, overlap %4 mm")
                                 .arg(joined.across, 0, 'f', 3)
                                 .arg(joined.down, 0, 'f', 3)
                                 .arg(joined.markOff, 0, 'f', 3)
                                 .arg(joined.overlap, 0, 'f', 2);
    qInfo("%s", qPrintable(measured));
    QVERIFY2(std::abs(joined.across - diameter) <= 0.2 && std::abs(joined.down - diameter) <= 0.2,
             qPrintable(measured));
    QVERIFY2(joined.markOff <= 0.2, qPrintable(measured));
    QVERIFY2(joined.overlap >= 10, qPrintable(measured));
    // Four crosses on a cut line two pieces share; two on each half that one of four shares
    // with a neighbour, joined three times.
    QCOMPARE(joined.pairs, columns * rows == 2 ? 4 : 6);
}

void TestTiles::labelsNameEachPiece_data()
{
    QTest::addColumn<int>("pageWidth"); // printable area in pixels at 600 dpi
    QTest::addColumn<int>("pageHeight");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QList<int>>("corners"); // per piece: 0 top left, 1 top right, 2, 3 bottom

    // A 300 mm disc is 7086 pixels across at 600 dpi.
    QTest::newRow("four") << 4488 << 6543
                          << QStringList{"1 of 4, top left", "2 of 4, top right",
                                         "3 of 4, bottom left", "4 of 4, bottom right"}
                          << QList<int>{0, 1, 2, 3};
    // Only the width is cut, as 7086 pixels exceed 6543 but not 9449. The row below has the same
    // two sides exchanged and is cut across the height.
    QTest::newRow("side by side") << 6543 << 9449 << QStringList{"1 of 2, left", "2 of 2, right"}
                                  << QList<int>{0, 1};
    QTest::newRow("one above the other")
        << 9449 << 6543 << QStringList{"1 of 2, top", "2 of 2, bottom"} << QList<int>{0, 2};
}

// Each piece is labelled in the corner of the disc's square that no other piece holds.
void TestTiles::labelsNameEachPiece()
{
    QFETCH(int, pageWidth);
    QFETCH(int, pageHeight);
    QFETCH(QStringList, labels);
    QFETCH(QList<int>, corners);

    const int size = 7086;
    const auto planned = output::planTiles(size, 600, 600, pageWidth, pageHeight);
    QVERIFY(planned);
    const auto &plan = *planned;
    QCOMPARE(plan.pieces.size(), labels.size());
    for (int i = 0; i < plan.pieces.size(); ++i) {
        const output::TilePiece &piece = plan.pieces[i];
        RecordingSurface surface(600, 600, 10);
        output::drawTileMarks(surface, plan, piece, output::tileMarks(plan, 3000, 3000));
        const QList<RecordingSurface::Call> texts = surface.callsOf(RecordingSurface::Op::TextOut);
        QCOMPARE(texts.size(), 1);
        QCOMPARE(texts[0].text, labels[i]);
        // 3 mm (71 pixels) in from the corner, inside the piece's window.
        const int x = texts[0].args[0];
        const int y = texts[0].args[1];
        const bool right = corners[i] % 2 == 1;
        const bool bottom = corners[i] >= 2;
        QCOMPARE(right ? size - (x + surface.TextWidth(labels[i])) : x, 71);
        QCOMPARE(bottom ? size - (y + surface.TextHeight(labels[i])) : y, 71);
        QVERIFY(x >= piece.window.left && x < piece.window.right && y >= piece.window.top &&
                y < piece.window.bottom);
    }
}

// With tiles asked for, a disc that fits one sheet is printed exactly as without them.
void TestTiles::oneSheetIsTheTrueSizePage()
{
    QList<QImage> pages;
    for (const bool tiles : {false, true}) {
        const QString pdf = dir->filePath(tiles ? "tiles.pdf" : "plain.pdf");
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, kMargins,
                                          QPageLayout::Millimeter));
        QCOMPARE(output::printDisc(printer, disc45(), {175, {true, true}, tiles}).text, QString());
        const QList<QImage> read = tileprobe::renderPages(
            PDFTOPPM, pdf, dir->filePath(tiles ? "tiles" : "plain"), kReadDpi);
        QCOMPARE(read.size(), 1);
        pages.append(read[0]);
    }
    // QImage equality covers the dimensions and every pixel, with no tolerance.
    QCOMPARE(pages[0], pages[1]);
}

// ringlume-export --diameter 300 --tile A4 writes four A4 pages; the option's misuses are
// refused with the exporter's status for a bad command line.
void TestTiles::exporterWritesTheSheets()
{
    const QString pdf = dir->filePath("disc.pdf");
    const ProcessRun run = runProgram(EXPORTER, {"--diameter", "300", "--tile", "A4", pdf});
    // Compared before the exit code, so that a failing run shows its message. Even a warning on a
    // successful run fails here.
    QCOMPARE(run.err, QString());
    QCOMPARE(run.exitCode, 0);
    const QString info = pdfInfo(pdf);
    QVERIFY2(info.contains(QRegularExpression("Pages:\\s+4\\n")), qPrintable(info));
    // Width comes first, so this pins portrait sheets as well as the paper: 210 x 297 mm in whole
    // points.
    QCOMPARE(info.count(QRegularExpression("size:\\s+595 x 842 pts \\(A4\\)")), 4);

    // Each entry pairs a command line with the start of its expected message, after the program's
    // name: no diameter, an unknown paper, and an output name that is not a PDF.
    const QList<std::pair<QStringList, QString>> refused{
        {{"--tile", "A4", "x.pdf"}, "--tile: give the disc's true size with --diameter"},
        {{"--diameter", "300", "--tile", "B5", "x.pdf"}, "--tile: \"B5\" is not a paper"},
        {{"--diameter", "300", "--tile", "A4", "x.png"}, "--tile: sheets are written as a PDF"},
    };
    for (const auto &[arguments, words] : refused) {
        const ProcessRun bad = runProgram(EXPORTER, arguments);
        QCOMPARE(bad.exitCode, 2);
        QVERIFY2(bad.err.startsWith("ringlume-export: " + words), qPrintable(bad.err));
    }
}

QTEST_MAIN(TestTiles)
#include "tst_tiles.moc"
