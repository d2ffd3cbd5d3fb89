#include "discdrawing.h"
#include "discprint.h"
#include "ringprobe.h"
#include "runtool.h"

#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <numbers>

// Qt Test keeps table values in QVariant, so the enum has to be a known metatype before it can be
// a column.
Q_DECLARE_METATYPE(output::PrintResult::Kind)

// The printed page through Qt's own PDF printer, read back with poppler, and what a print
// queue's state means; real print queues are tested elsewhere.
class TestDiscPrint : public QObject
{
    Q_OBJECT

private slots:
    void queueStates_data();
    void queueStates();
    void pageHoldsTheDiscAtThePrintableSide();
    void documentThatCannotStartIsReported();
    void checkRingsThatDoNotFitThePage();
    void tooSmallNamesTheSmallestThatHolds_data();
    void tooSmallNamesTheSmallestThatHolds();
};

void TestDiscPrint::queueStates_data()
{
    using Kind = output::PrintResult::Kind;
    QTest::addColumn<bool>("accepting");
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<QString>("message");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("text");

    const QString refused =
        QStringLiteral("Could not print: the printer \u201cQ\u201d is not accepting jobs.");
    const QString held = QStringLiteral("The printer \u201cQ\u201d is stopped: the page waits in "
                                        "its queue until the printer is started again.");
    QTest::newRow("ready") << true << false << "" << Kind::Done << "";
    // The queue's own message is added only to a refusal; a ready queue gives an empty text even
    // when it has something to say.
    QTest::newRow("ready, with a message") << true << false << "idle" << Kind::Done << "";
    QTest::newRow("stopped") << true << true << "" << Kind::Warning << held;
    QTest::newRow("rejecting") << false << false << "" << Kind::Error << refused;
    QTest::newRow("rejecting, with the reason")
        << false << false << "Out of paper." << Kind::Error << refused + " Out of paper.";
    // Rejecting outweighs stopped: a queue that takes no jobs cannot hold the page until later, so
    // the outcome is the error and not the warning.
    QTest::newRow("stopped and rejecting") << false << true << "" << Kind::Error << refused;
}

void TestDiscPrint::queueStates()
{
    QFETCH(bool, accepting);
    QFETCH(bool, stopped);
    QFETCH(QString, message);
    QFETCH(output::PrintResult::Kind, kind);
    QFETCH(QString, text);
    const output::PrintResult result =
        output::judgeQueue(QStringLiteral("Q"), {accepting, stopped, message});
    QCOMPARE(result.kind, kind);
    QCOMPARE(result.text, text);
}

void TestDiscPrint::pageHoldsTheDiscAtThePrintableSide()
{
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("page.pdf"));
    const output::PrintResult result =
        output::printDisc(printer, {{strobe::Rpm45, 50, false}, 0, {}});
    QCOMPARE(result.kind, output::PrintResult::Kind::Done);
    QCOMPARE(result.text, QString());

    const QString info = runProgram(PDFINFO, {dir.filePath("page.pdf")}).out;
    QVERIFY2(info.contains(QRegularExpression("Pages:\\s+1\\n")), qPrintable(info));
    constexpr int dpi = 150;
    QVERIFY(
        runProgram(PDFTOPPM, {"-r", QString::number(dpi), "-aa", "no", "-aaVector", "no", "-png",
                              "-singlefile", dir.filePath("page.pdf"), dir.filePath("page")}));
    const QImage page(dir.filePath("page.png"));
    QVERIFY(!page.isNull());

    // The disc starts at the printable area's corner and is as wide as its smaller side.
    const QRectF printable = printer.pageLayout().paintRectPoints();
    const double toPixels = dpi / 72.0;
    const QRect drawn = ringprobe::darkBounds(page);
    const double side = std::min(printable.width(), printable.height()) * toPixels;
    QVERIFY2(std::abs(drawn.left() - printable.left() * toPixels) <= 2 &&
                 std::abs(drawn.top() - printable.top() * toPixels) <= 2,
             qPrintable(QStringLiteral("disc at %1, %2").arg(drawn.left()).arg(drawn.top())));
    QVERIFY2(std::abs(drawn.width() - side) <= 3 && std::abs(drawn.height() - side) <= 3,
             qPrintable(QStringLiteral("disc %1 x %2 pixels, printable side %3")
                            .arg(drawn.width())
                            .arg(drawn.height())
                            .arg(side)));

    // A ring a quarter inch wide, an eighth of an inch in, of 131 bands.
    const QPointF centre = QRectF(drawn).center();
    const double radius = drawn.width() / 2.0;
    const double pi = std::numbers::pi;
    const auto [outer, inner] = ringprobe::bandAlong(
        page, centre, 2 * pi * 3 / (400.0 / 3) + pi / (800.0 / 3), radius - 5, radius - 80);
    QVERIFY2(
        std::abs(radius - outer - dpi / 8.0) <= 2 && std::abs(outer - inner - dpi / 4.0) <= 2,
        qPrintable(QStringLiteral("ring from %1 to %2 of %3").arg(outer).arg(inner).arg(radius)));
    QCOMPARE(ringprobe::darkRuns(page, centre, radius - dpi / 4.0).size(), 131);
}

void TestDiscPrint::documentThatCannotStartIsReported()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    // The folder does not exist, so the printer cannot open its output file, and the result has to
    // name that file.
    printer.setOutputFileName(QStringLiteral("/no/such/folder/disc.pdf"));
    const output::PrintResult result =
        output::printDisc(printer, {{strobe::Rpm45, 50, false}, 0, {}});
    QCOMPARE(result.kind, output::PrintResult::Kind::Error);
    QCOMPARE(result.text, QStringLiteral("Could not print: the file "
                                         "\u201c/no/such/folder/disc.pdf\u201d could not start "
                                         "the document."));
}

// A page two inches square holds no check ring under the title: nothing is printed.
void TestDiscPrint::checkRingsThatDoNotFitThePage()
{
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("page.pdf"));
    printer.setPageSize(QPageSize(QSizeF(2, 2), QPageSize::Inch));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
    strobe::DiscDescription disc{{strobe::Rpm45, 50, false}, 0, QStringLiteral("45 rpm @ 50 Hz")};
    disc.selection.labelled = strobe::CheckRings{{-1, 0, 1}};
    const output::PrintResult result = output::printDisc(printer, disc);
    QCOMPARE(result.kind, output::PrintResult::Kind::Error);
    QCOMPARE(result.text, QStringLiteral("Could not print: no speed-check ring fits on this page "
                                         "with the title \u201c45 rpm @ 50 Hz\u201d."));
    QVERIFY(!QFile::exists(dir.filePath("page.pdf")));

    // On a letter page they fit, and print.
    printer.setPageSize(QPageSize(QPageSize::Letter));
    QCOMPARE(output::printDisc(printer, disc).kind, output::PrintResult::Kind::Done);
    QVERIFY(QFile::exists(dir.filePath("page.pdf")));
}

void TestDiscPrint::tooSmallNamesTheSmallestThatHolds_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("dual");
    QTest::addColumn<QString>("title");
    QTest::newRow("45 rpm") << int(strobe::Rpm45) << false << "45 rpm @ 50 Hz";
    QTest::newRow("45 rpm, dual: the speeds line too")
        << int(strobe::Rpm45) << true << "45 rpm @ 50 Hz";
    QTest::newRow("33.3 and 45 rpm, three rings")
        << int(strobe::Rpm33And45) << true << "33.3 and 45 rpm @ 50 Hz";
}

// A true size too small for the disc's rings, text and spindle circle is refused before a
// page is begun, naming the smallest diameter that holds them: that one prints, a tenth of a
// millimetre less does not.
void TestDiscPrint::tooSmallNamesTheSmallestThatHolds()
{
    QFETCH(int, type);
    QFETCH(bool, dual);
    QFETCH(QString, title);
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("page.pdf"));
    printer.setPageSize(QPageSize(QPageSize::A4));
    const strobe::DiscDescription disc{{type, 50, dual}, 0, title};

    // The first option is the wanted diameter in millimetres; 20 is far too small for each row of
    // the table.
    const output::PrintResult refused = output::printDisc(printer, disc, {20, {}});
    QCOMPARE(refused.kind, output::PrintResult::Kind::Error);
    // The pattern is anchored at both ends, so the whole message is checked while the proposed
    // diameter is captured for the prints below.
    const QRegularExpressionMatch named =
        QRegularExpression(QStringLiteral("^Could not print: a disc 20 mm across cannot hold its "
                                          "spindle circle and its text inside the rings; make "
                                          "it ([0-9.]+) mm or more\\.$"))
            .match(refused.text);
    QVERIFY2(named.hasMatch(), qPrintable(refused.text));
    QVERIFY(!QFile::exists(dir.filePath("page.pdf")));
    const double smallest = named.captured(1).toDouble();
    // Below 200 mm the disc also fits the 210 mm width of A4, so the later print cannot fail for
    // want of paper.
    QVERIFY2(smallest > 20 && smallest < 200, qPrintable(refused.text));

    // The proposed size has to be rounded up. If the true limit were 71.23 mm, 71.3 would print
    // and 71.2 would be refused, as this test asks; a proposal of 71.2 would itself be refused.
    QCOMPARE(output::printDisc(printer, disc, {smallest - 0.1, {}}).kind,
             output::PrintResult::Kind::Error);
    // This has to be checked before the next print, which creates the file.
    QVERIFY(!QFile::exists(dir.filePath("page.pdf")));
    QCOMPARE(output::printDisc(printer, disc, {smallest, {}}).kind,
             output::PrintResult::Kind::Done);
    QVERIFY(QFile::exists(dir.filePath("page.pdf")));
}

QTEST_MAIN(TestDiscPrint)
#include "tst_discprint.moc"
