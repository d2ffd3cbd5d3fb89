#include "comboclick.h"
#include "discprint.h"
#include "formtest.h"
#include "modalscript.h"
#include "pageprobe.h"
#include "ringprobe.h"
#include "runtool.h"
#include "tileprobe.h"
#include "titles.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QImageReader>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <numbers>
#include <optional>
#include <pwd.h>
#include <unistd.h>

namespace {

// These names must match queues set up in CUPS, or initTestCase skips the whole run. The ready one
// has to be served by cups-pdf, because its output is looked for in that backend's folder.
const QString kReady = QStringLiteral("RinglumePDF");
const QString kStopped = QStringLiteral("RinglumeStopped");
const QString kRejecting = QStringLiteral("RinglumeRejecting");

// cups-pdf writes into PDF/ in the home folder that the password database gives the job's
// user.
QString cupsPdfFolder()
{
    // getpwuid returns a pointer into static storage, so the folder name is copied into a QString
    // at once. A user without an entry falls back to /root, which gives /root/PDF.
    const passwd *user = getpwuid(geteuid());
    return QDir(QString::fromLocal8Bit(user ? user->pw_dir : "/root")).filePath("PDF");
}

bool queueEmpty(const QString &queue)
{
    const ProcessRun jobs = runProgram("lpstat", {"-o", queue});
    return jobs && jobs.out.trimmed().isEmpty();
}

} // namespace

// Printing from the window, through the print dialog, to real CUPS queues.
class TestPrint : public QObject, private FormTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void printsOnePageAtTheQueuesResolution();
    void trueSizeWithGuides();
    void tilesThroughTheQueue();
    void stoppedQueueIsReported();
    void rejectingQueueIsReported();
    void cancelPrintsNothing();

private:
    // Clicks Print, picks `queue` in the print dialog and prints; answers a message box, if
    // one comes, and returns its text.
    QString printTo(const QString &queue, bool expectMessage);
    // The PDF that cups-pdf wrote for the ready queue after `start`; empty when none came.
    QString pdfSince(const QDateTime &start);
};

void TestPrint::initTestCase()
{
    // A null QPrinterInfo is how Qt answers for a queue it does not know. QSKIP here, in
    // initTestCase, skips every test of the class, so a machine without the queues reports a skip
    // and not failures.
    for (const QString &queue : {kReady, kStopped, kRejecting})
        if (QPrinterInfo::printerInfo(queue).isNull())
            QSKIP(qPrintable("the CUPS queue " + queue +
                             " is missing: the print tests need "
                             "root and a running cupsd"));
}

// Qt Test calls this before each test function and cleanup() after it, also after a failure, so no
// test inherits another's form.
void TestPrint::init()
{
    QVERIFY(openForm());
}

void TestPrint::cleanup()
{
    closeForm();
}

QString TestPrint::printTo(const QString &queue, bool expectMessage)
{
    // The steps are laid down before the click below, because the click is handled synchronously:
    // the dialog is already up before the next line of this method could run.
    ModalScript script;
    QString message;
    // QCOMPARE and QVERIFY return from this lambda, not from printTo. `queue` is captured by
    // reference, which holds because the script lives no longer than the call.
    script.then<QPrintDialog>([&queue](QPrintDialog *dialog) {
        QCOMPARE(dialog->objectName(), QStringLiteral("pdMain"));
        auto *printers = dialog->findChild<QComboBox *>(QStringLiteral("printers"));
        QVERIFY(printers);
        // findText gives -1 for a name that is not in the list; the check stops the step before
        // that index is used to choose an item.
        const int index = printers->findText(queue);
        QVERIFY(index >= 0);
        if (printers->currentIndex() != index)
            QVERIFY(chooseItem(printers, index));
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    // Without an expected message no step is planned for a box and `message` stays null, which is
    // what a caller compares with QString().
    if (expectMessage)
        script.thenMessageBox(&message);
    QTest::mouseClick(child<QPushButton>("btnPrint"), Qt::LeftButton);
    script.ranAsPlanned("the print");
    return message;
}

QString TestPrint::pdfSince(const QDateTime &start)
{
    const QDir folder(cupsPdfFolder());
    QString pdf;
    const bool came = QTest::qWaitFor(
        [&] {
            // The folder is read only once the queue is empty, since a PDF seen while its job
            // still runs may be half written.
            if (!queueEmpty(kReady))
                return false;
            // QDir::Time sorts the newest first, so the first file that is new enough is also the
            // latest one.
            for (const QFileInfo &file : folder.entryInfoList({"*.pdf"}, QDir::Files, QDir::Time))
                if (file.lastModified() >= start) {
                    pdf = file.filePath();
                    return true;
                }
            return false;
        },
        90000);
    return came ? pdf : QString();
}

void TestPrint::printsOnePageAtTheQueuesResolution()
{
    const QDateTime start = QDateTime::currentDateTime().addSecs(-1);
    QCOMPARE(printTo(kReady, false), QString());
    const QString pdf = pdfSince(start);
    QVERIFY2(!pdf.isEmpty(), qPrintable("no new PDF in " + cupsPdfFolder()));

    const QString info = runProgram(PDFINFO, {pdf}).out;
    QVERIFY2(info.contains(QRegularExpression("Pages:\\s+1\\n")), qPrintable(info));

    // The printable area the program printed on, as the queue's defaults give it.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(kReady);
    const QRectF printable = printer.pageLayout().paintRectPoints();
    const double side = std::min(printable.width(), printable.height()); // points

    QTemporaryDir dir;
    constexpr int dpi = 150;
    QVERIFY(runProgram(PDFTOPPM, {"-r", QString::number(dpi), "-aa", "no", "-aaVector", "no",
                                  "-png", "-singlefile", pdf, dir.filePath("page")}));
    const QImage page(dir.filePath("page.png"));
    QVERIFY(!page.isNull());

    // The disc's rim: its left and top edges at the printable area's corner, as wide as
    // the area's smaller side.
    const QRect drawn = ringprobe::darkBounds(page);
    const int left = drawn.left();
    const int right = drawn.right();
    const int top = drawn.top();
    const double toPixels = dpi / 72.0;
    QVERIFY2(std::abs(left - printable.left() * toPixels) <= 2 &&
                 std::abs(top - printable.top() * toPixels) <= 2,
             qPrintable(QStringLiteral("disc at %1, %2").arg(left).arg(top)));
    QVERIFY2(std::abs(right - left + 1 - side * toPixels) <= 3,
             qPrintable(QStringLiteral("disc %1 pixels across, printable side %2 points")
                            .arg(right - left + 1)
                            .arg(side)));

    // A ring a quarter inch wide, an eighth of an inch in, along the middle of wedge 3.
    const double c = (left + right + 1) / 2.0;
    const QPointF centre(c, top + (right - left + 1) / 2.0);
    const double pi = std::numbers::pi;
    const double radius = (right - left + 1) / 2.0;
    const auto [outer, inner] = ringprobe::bandAlong(
        page, centre, 2 * pi * 3 / (400.0 / 3) + pi / (800.0 / 3), radius - 5, radius - 80);
    QVERIFY2(
        std::abs(radius - outer - dpi / 8.0) <= 2 && std::abs(outer - inner - dpi / 4.0) <= 2,
        qPrintable(QStringLiteral("ring from %1 to %2 of %3").arg(outer).arg(inner).arg(radius)));
    QCOMPARE(ringprobe::darkRuns(page, centre, radius - dpi / 4.0).size(), 131);
}

// A 175 mm disc with its guides through the queue, read back at 600 dpi: its diameter and
// the rulers' lengths to a tenth of a millimetre, in the middle of the sheet.
void TestPrint::trueSizeWithGuides()
{
    const QDateTime start = QDateTime::currentDateTime().addSecs(-1);
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(kReady);
    const strobe::Selection selection{strobe::Rpm45, 50, false};
    const strobe::DiscDescription disc{selection, 0,
                                       strobe::withLamp(QStringLiteral("45 rpm"), selection)};
    const output::PrintResult result = output::printDisc(printer, disc, {175, {true, false}});
    QCOMPARE(result.text, QString());
    const QString pdf = pdfSince(start);
    QVERIFY2(!pdf.isEmpty(), qPrintable("no new PDF in " + cupsPdfFolder()));

    QTemporaryDir dir;
    constexpr int dpi = 600;
    constexpr double mmPerPixel = 25.4 / dpi;
    QVERIFY(runProgram(PDFTOPPM, {"-r", QString::number(dpi), "-aa", "no", "-aaVector", "no",
                                  "-gray", "-singlefile", pdf, dir.filePath("page")}));
    QImageReader::setAllocationLimit(512);
    const QImage page(dir.filePath("page.pgm"));
    QVERIFY(!page.isNull());
    const std::optional<QRectF> square = pageprobe::discSquare(page);
    QVERIFY(square);
    const QString where = QStringLiteral("disc %1 mm across, its middle %2, %3 mm off the page's")
                              .arg(square->width() * mmPerPixel)
                              .arg((square->center().x() - page.width() / 2.0) * mmPerPixel)
                              .arg((square->center().y() - page.height() / 2.0) * mmPerPixel);
    QVERIFY2(std::abs(square->width() * mmPerPixel - 175) <= 0.1, qPrintable(where));
    QVERIFY2(std::abs(square->center().x() - page.width() / 2.0) * mmPerPixel <= 0.1 &&
                 std::abs(square->center().y() - page.height() / 2.0) * mmPerPixel <= 0.1,
             qPrintable(where));
    const int below = int(square->bottom()) + 2;
    const std::optional<double> metric = pageprobe::rulerLength(page, below, page.height(), 101);
    const std::optional<double> inches = pageprobe::rulerLength(page, below, page.height(), 65);
    QVERIFY(metric && inches);
    QVERIFY2(std::abs(*metric * mmPerPixel - 100) <= 0.1,
             qPrintable(QString::number(*metric * mmPerPixel)));
    QVERIFY2(std::abs(*inches * mmPerPixel - 101.6) <= 0.1,
             qPrintable(QString::number(*inches * mmPerPixel)));
}

// A 12-inch disc on the queue's own paper, which holds a quarter of it: four pages that
// cups-pdf writes, read back at 600 dpi and laid together by their crosses.
void TestPrint::tilesThroughTheQueue()
{
    // The PDF is the one cups-pdf adds: an earlier test's may be less than a second old.
    const QDir folder(cupsPdfFolder());
    // Listed before printing; a later listing could already hold the new file, which would then
    // never count as new.
    const QStringList before = folder.entryList({"*.pdf"}, QDir::Files);
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(kReady);
    const strobe::Selection selection{strobe::Rpm33, 50, false};
    const strobe::DiscDescription disc{selection, 0,
                                       strobe::withLamp(QStringLiteral("33.3 rpm"), selection)};
    QCOMPARE(output::printDisc(printer, disc, {300, {}, true}).text, QString());
    QString pdf;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     if (!queueEmpty(kReady))
                         return false;
                     for (const QString &name : folder.entryList({"*.pdf"}, QDir::Files))
                         if (!before.contains(name))
                             pdf = folder.filePath(name);
                     return !pdf.isEmpty();
                 },
                 90000),
             qPrintable("no new PDF in " + cupsPdfFolder()));

    QTemporaryDir dir;
    constexpr double pixelsPerMm = 600 / 25.4;
    const QList<QImage> pages = tileprobe::renderPages(PDFTOPPM, pdf, dir.filePath("p"), 600);
    QCOMPARE(pages.size(), 4);
    const tileprobe::Assembly joined = tileprobe::assemble(pages, 2, pixelsPerMm, 4);
    QVERIFY2(joined.failure.isEmpty(), qPrintable(joined.failure));
    const QString measured = QStringLiteral("%1 x %2 mm, crosses %3 mm apart, overlap %4 mm")
                                 .arg(joined.across, 0, 'f', 3)
                                 .arg(joined.down, 0, 'f', 3)
                                 .arg(joined.markOff, 0, 'f', 3)
                                 .arg(joined.overlap, 0, 'f', 2);
    // Logged on a pass as well, so the margins left can be seen.
    qInfo("%s", qPrintable(measured));
    QVERIFY2(std::abs(joined.across - 300) <= 0.2 && std::abs(joined.down - 300) <= 0.2,
             qPrintable(measured));
    QVERIFY2(joined.markOff <= 0.2 && joined.overlap >= 10, qPrintable(measured));
}

void TestPrint::stoppedQueueIsReported()
{
    const QString message = printTo(kStopped, true);
    QVERIFY2(message.contains(kStopped) && message.contains("stopped"), qPrintable(message));
    // The job waits in the queue.
    QVERIFY(!queueEmpty(kStopped));
    QVERIFY(runProgram("cancel", {"-a", kStopped}));
    QVERIFY(QTest::qWaitFor([] { return queueEmpty(kStopped); }, 10000));
    QVERIFY(form->isVisible());
    QVERIFY(child<QPushButton>("btnPrint")->isEnabled());
}

void TestPrint::rejectingQueueIsReported()
{
    const QString message = printTo(kRejecting, true);
    QVERIFY2(message.contains(kRejecting) && message.contains("not accepting jobs"),
             qPrintable(message));
    // The job was refused, so nothing may be left to cancel.
    QVERIFY(queueEmpty(kRejecting));
    QVERIFY(form->isVisible());
}

void TestPrint::cancelPrintsNothing()
{
    ModalScript script;
    script.then<QPrintDialog>([](QPrintDialog *dialog) {
        QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel),
                          Qt::LeftButton);
    });
    const int jobsBefore = runProgram("lpstat", {"-W", "all", "-o"}).out.count('\n');
    QTest::mouseClick(child<QPushButton>("btnPrint"), Qt::LeftButton);
    QVERIFY(script.finished());
    QVERIFY(script.unexpected.isEmpty());
    QCOMPARE(runProgram("lpstat", {"-W", "all", "-o"}).out.count('\n'), jobsBefore);
}

QTEST_MAIN(TestPrint)
#include "tst_print.moc"
