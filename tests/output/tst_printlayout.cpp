#include "discdrawing.h"
#include "discprint.h"
#include "pageprobe.h"
#include "paintersurface.h"
#include "ringprobe.h"
#include "runtool.h"
#include "titles.h"

#include <QImageReader>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

namespace {

constexpr int kReadDpi = 600; // poppler's resolution for reading pages back
constexpr double kMmPerPixel = 25.4 / kReadDpi;
const strobe::Selection kSingle45{strobe::Rpm45, 50, false};

strobe::DiscDescription discFor(const strobe::Selection &selection)
{
    return {selection, 0,
            strobe::withLamp(strobe::strobeTypeTexts().value(selection.type), selection)};
}

// A PDF printer on the given paper with margins of `margins` millimetres.
void setUpPrinter(QPrinter &printer, const QString &file, QPageSize::PageSizeId paper,
                  QPageLayout::Orientation orientation, const QMarginsF &margins)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    printer.setPageLayout(
        QPageLayout(QPageSize(paper), orientation, margins, QPageLayout::Millimeter));
}

QImage readBack(const QString &pdf, const QString &stem)
{
    // Qt's reader counts a page at 600 dpi as 4 bytes a pixel, over its usual limit.
    QImageReader::setAllocationLimit(512);
    if (!runProgram(PDFTOPPM, {"-r", QString::number(kReadDpi), "-aa", "no", "-aaVector", "no",
                               "-gray", "-singlefile", pdf, stem}))
        return {};
    return QImage(stem + ".pgm");
}

} // namespace

// Where the disc goes on paper: at its true size in the middle of the sheet, with rulers
// in the margin, refused where it does not fit; filling the page as always by default.
class TestPrintLayout : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
    }
    void trueSizeIsCentredAndMeasured_data();
    void trueSizeIsCentredAndMeasured();
    void tooLargeIsRefused_data();
    void tooLargeIsRefused();
    void defaultPageIsTheFilledPage();
    void downwardRulerIsMeasured_data();
    void downwardRulerIsMeasured();

private:
    std::unique_ptr<QTemporaryDir> dir;
};

void TestPrintLayout::trueSizeIsCentredAndMeasured_data()
{
    QTest::addColumn<QPageSize::PageSizeId>("paper");
    QTest::addColumn<QPageLayout::Orientation>("orientation");
    QTest::addColumn<QMarginsF>("margins");
    QTest::addColumn<double>("diameter");
    QTest::addColumn<bool>("rulers"); // whether both rulers fit in the margin

    const QMarginsF even(10, 10, 10, 10);
    const auto portrait = QPageLayout::Portrait;
    QTest::newRow("175 mm on A4") << QPageSize::A4 << portrait << even << 175.0 << true;
    QTest::newRow("175 mm on Letter") << QPageSize::Letter << portrait << even << 175.0 << true;
    QTest::newRow("175 mm, uneven margins")
        << QPageSize::A4 << portrait << QMarginsF(5, 20, 15, 8) << 175.0 << true;
    QTest::newRow("7 in on A4") << QPageSize::A4 << portrait << even << 177.8 << true;
    QTest::newRow("250 mm on A3") << QPageSize::A3 << portrait << even << 250.0 << true;
    // 17.5 mm above and below, less the margins: no room for a ruler.
    QTest::newRow("175 mm on A4 landscape")
        << QPageSize::A4 << QPageLayout::Landscape << even << 175.0 << false;
}

void TestPrintLayout::trueSizeIsCentredAndMeasured()
{
    QFETCH(QPageSize::PageSizeId, paper);
    QFETCH(QPageLayout::Orientation, orientation);
    QFETCH(QMarginsF, margins);
    QFETCH(double, diameter);
    QFETCH(bool, rulers);

    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(printer, dir->filePath("page.pdf"), paper, orientation, margins);
    const output::PrintResult result =
        output::printDisc(printer, discFor(kSingle45), {diameter, {true, false}});
    QCOMPARE(result.text, QString());
    QCOMPARE(result.kind, output::PrintResult::Kind::Done);

    const QImage page = readBack(dir->filePath("page.pdf"), dir->filePath("page"));
    QVERIFY(!page.isNull());
    const std::optional<QRectF> square = pageprobe::discSquare(page);
    QVERIFY(square);
    const QString where = QStringLiteral("disc %1 x %2 mm at %3, %4 on a page of %5 x %6 pixels")
                              .arg(square->width() * kMmPerPixel)
                              .arg(square->height() * kMmPerPixel)
                              .arg(square->center().x())
                              .arg(square->center().y())
                              .arg(page.width())
                              .arg(page.height());
    QVERIFY2(std::abs(square->width() * kMmPerPixel - diameter) <= 0.1, qPrintable(where));
    const QPointF middle(page.width() / 2.0, page.height() / 2.0);
    QVERIFY2(std::abs(square->center().x() - middle.x()) * kMmPerPixel <= 0.1 &&
                 std::abs(square->center().y() - middle.y()) * kMmPerPixel <= 0.1,
             qPrintable(where));

    // The rulers below the disc: 101 millimetre ticks and 65 sixteenth-inch ticks.
    const int below = int(square->bottom()) + 2;
    const std::optional<double> metric = pageprobe::rulerLength(page, below, page.height(), 101);
    const std::optional<double> inches = pageprobe::rulerLength(page, below, page.height(), 65);
    QCOMPARE(bool(metric), rulers);
    QCOMPARE(bool(inches), rulers);
    if (rulers) {
        QVERIFY2(std::abs(*metric * kMmPerPixel - 100) <= 0.1,
                 qPrintable(QString::number(*metric * kMmPerPixel)));
        QVERIFY2(std::abs(*inches * kMmPerPixel - 101.6) <= 0.1,
                 qPrintable(QString::number(*inches * kMmPerPixel)));
    }
}

void TestPrintLayout::tooLargeIsRefused_data()
{
    QTest::addColumn<QPageSize::PageSizeId>("paper");
    QTest::addColumn<QMarginsF>("margins");
    QTest::addColumn<double>("diameter");
    QTest::addColumn<QString>("largest");

    const QMarginsF even(10, 10, 10, 10);
    QTest::newRow("250 mm on A4") << QPageSize::A4 << even << 250.0 << "190 mm";
    QTest::newRow("300 mm on A4") << QPageSize::A4 << even << 300.0 << "190 mm";
    QTest::newRow("250 mm on Letter") << QPageSize::Letter << even << 250.0 << "195.9 mm";
    QTest::newRow("175 mm on A5") << QPageSize::A5 << even << 175.0 << "128 mm";
    // Centred on the 8.5-inch sheet, 3.25 in from the left edge of the printable area.
    QTest::newRow("uneven margins")
        << QPageSize::Letter << QMarginsF(25.4, 10, 6.35, 10) << 175.0 << "165.1 mm";
}

void TestPrintLayout::tooLargeIsRefused()
{
    QFETCH(QPageSize::PageSizeId, paper);
    QFETCH(QMarginsF, margins);
    QFETCH(double, diameter);
    QFETCH(QString, largest);

    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(printer, dir->filePath("page.pdf"), paper, QPageLayout::Portrait, margins);
    const strobe::DiscDescription disc = discFor(kSingle45);
    const output::PrintResult result = output::printDisc(printer, disc, {diameter, {true, true}});
    QCOMPARE(result.kind, output::PrintResult::Kind::Error);
    QVERIFY2(result.text.startsWith(QStringLiteral("Could not print: a disc %1 mm across does "
                                                   "not fit on this ")
                                        .arg(diameter)),
             qPrintable(result.text));
    QVERIFY2(result.text.contains(QStringLiteral("the largest that fits is %1.").arg(largest)),
             qPrintable(result.text));
    // Nothing was printed.
    QVERIFY(!QFile::exists(dir->filePath("page.pdf")));

    // The largest that fits is printed.
    const double fits = largest.section(' ', 0, 0).toDouble();
    QCOMPARE(output::printDisc(printer, disc, {fits, {true, true}}).kind,
             output::PrintResult::Kind::Done);
}

// With every option off the page is the disc as wide as the printable area's smaller side
// at its top-left corner, drawn with exactly the calls it always had.
void TestPrintLayout::defaultPageIsTheFilledPage()
{
    const QString printed = dir->filePath("printed.pdf");
    const QString drawn = dir->filePath("drawn.pdf");
    const QMarginsF margins(12, 9, 7, 15);
    for (const QString &file : {printed, drawn}) {
        QPrinter printer(QPrinter::HighResolution);
        setUpPrinter(printer, file, QPageSize::A4, QPageLayout::Portrait, margins);
        const strobe::Selection selection{strobe::Rpm33And45, 50, true};
        if (file == printed) {
            QCOMPARE(output::printDisc(printer, discFor(selection)).kind,
                     output::PrintResult::Kind::Done);
            continue;
        }
        QPainter painter(&printer);
        painter.setFont(surface::discFont());
        surface::PainterSurface canvas(painter);
        strobe::DrawDisc(canvas, std::min(printer.width(), printer.height()), 0,
                         discFor(selection));
    }
    const QImage a = readBack(printed, dir->filePath("printed"));
    const QImage b = readBack(drawn, dir->filePath("drawn"));
    QVERIFY(!a.isNull());
    QCOMPARE(a, b);
    // At the printable area's corner, which Qt puts on whole points.
    const QRect bounds = ringprobe::darkBounds(a);
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, margins,
                             QPageLayout::Millimeter);
    const QRect printable = layout.paintRectPixels(kReadDpi);
    QVERIFY2(std::abs(bounds.left() - printable.left()) <= 1 &&
                 std::abs(bounds.top() - printable.top()) <= 1 &&
                 std::abs(bounds.width() - std::min(printable.width(), printable.height())) <= 2,
             qPrintable(QStringLiteral("disc at %1, %2, %3 wide; printable area at %4, %5")
                            .arg(bounds.left())
                            .arg(bounds.top())
                            .arg(bounds.width())
                            .arg(printable.left())
                            .arg(printable.top())));
}

void TestPrintLayout::downwardRulerIsMeasured_data()
{
    QTest::addColumn<QPageSize::PageSizeId>("paper");
    QTest::addColumn<QPageLayout::Orientation>("orientation");
    QTest::addColumn<double>("diameter");
    QTest::addColumn<int>("length"); // millimetres

    // The ruler stands in the square's left columns, from the printable area's top down
    // beside the rim, 3 mm clear of it. On A4 the disc's top is 51 mm below the printable
    // area's: a 100 mm ruler (101.6 mm with its numbers, 5.5 mm wide) would reach 50.6 mm
    // down the square, where its corner is 89.5 mm from the middle, under 87.5 + 3.
    QTest::newRow("175 mm on A4") << QPageSize::A4 << QPageLayout::Portrait << 175.0 << 50;
    QTest::newRow("175 mm on Letter") << QPageSize::Letter << QPageLayout::Portrait << 175.0 << 50;
    QTest::newRow("175 mm on A4 landscape")
        << QPageSize::A4 << QPageLayout::Landscape << 175.0 << 50;
    // 75 mm above the disc: the ruler's corner 26.6 mm down the square, 154 mm from the middle.
    QTest::newRow("250 mm on A3") << QPageSize::A3 << QPageLayout::Portrait << 250.0 << 100;
}

// With guides, a ruler read downward in the margin, beside the disc and no wider than it,
// its ticks a tenth of a millimetre from where they belong, read back at 600 dpi.
void TestPrintLayout::downwardRulerIsMeasured()
{
    QFETCH(QPageSize::PageSizeId, paper);
    QFETCH(QPageLayout::Orientation, orientation);
    QFETCH(double, diameter);
    QFETCH(int, length);

    QPrinter printer(QPrinter::HighResolution);
    setUpPrinter(printer, dir->filePath("page.pdf"), paper, orientation, QMarginsF(10, 10, 10, 10));
    QCOMPARE(output::printDisc(printer, discFor(kSingle45), {diameter, {true, false}}).text,
             QString());
    const QImage page = readBack(dir->filePath("page.pdf"), dir->filePath("page"));
    QVERIFY(!page.isNull());
    const std::optional<QRectF> square = pageprobe::discSquare(page);
    QVERIFY(square);
    // The square's first 2 mm of columns cross only its ticks down to 30 mm above the disc's
    // middle; the rim comes up to them 18.7 mm above it.
    const QImage corner = page.copy(int(square->left()) + 2, 0, int(2 / kMmPerPixel),
                                    int(square->center().y() - 30 / kMmPerPixel));
    const std::optional<double> measured =
        pageprobe::downwardRulerLength(corner, 0, corner.width(), length + 1);
    QVERIFY(measured);
    qInfo("downward ruler %.3f mm", *measured * kMmPerPixel);
    QVERIFY2(std::abs(*measured * kMmPerPixel - length) <= 0.1,
             qPrintable(QString::number(*measured * kMmPerPixel)));
}

QTEST_MAIN(TestPrintLayout)
#include "tst_printlayout.moc"
