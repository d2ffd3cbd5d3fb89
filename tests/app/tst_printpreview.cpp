#include "comboclick.h"
#include "dialogdriver.h"
#include "discchange.h"
#include "formtest.h"
#include "modalscript.h"
#include "ringprobe.h"
#include "runtool.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

namespace {

constexpr int kCompareDpi = 300; // both pages are compared at this resolution

// The one page the preview shows, rendered at kCompareDpi; a null image when it shows none.
QImage previewPage(QPrintPreviewDialog *dialog)
{
    auto *view = dialog->findChild<QGraphicsView *>();
    QGraphicsItem *page = nullptr;
    int pages = 0;
    for (QGraphicsItem *item : view->scene()->items())
        if (item->type() >= QGraphicsItem::UserType) {
            page = item;
            ++pages;
        }
    if (pages != 1)
        return {};
    // The page's item holds the sheet with a shadow around it.
    const QPrinter *printer = dialog->printer();
    const QRect paper = printer->pageLayout().fullRectPixels(printer->resolution());
    const QRectF bounds = page->sceneBoundingRect();
    const double border = (bounds.width() - paper.width()) / 2;
    const QRectF sheet = bounds.adjusted(border, border, -border, -border);
    const double scale = double(kCompareDpi) / printer->resolution();
    QImage image(qRound(paper.width() * scale), qRound(paper.height() * scale),
                 QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    view->scene()->render(&painter, image.rect(), sheet, Qt::IgnoreAspectRatio);
    return image;
}

QImage printedPage(const QString &pdf, const QString &stem)
{
    if (!runProgram(PDFTOPPM, {"-r", QString::number(kCompareDpi), "-aa", "no", "-aaVector", "no",
                               "-gray", "-singlefile", pdf, stem}))
        return {};
    return QImage(stem + ".pgm").convertToFormat(QImage::Format_RGB32);
}

int darkCount(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += ringprobe::isDark(image.pixel(x, y));
    return count;
}

void clickTool(QPrintPreviewDialog *dialog, QAction *action)
{
    auto *bar = dialog->findChild<QToolBar *>();
    QTest::mouseClick(bar->widgetForAction(action), Qt::LeftButton);
}

// Qt's print dialog, printing to a PDF file as a user picks it.
void printToFile(QPrintDialog *dialog, const QString &file)
{
    auto *printers = dialog->findChild<QComboBox *>(QStringLiteral("printers"));
    QVERIFY(printers);
    const int toFile = printers->count() - 1; // "Print to File (PDF)" comes last
    if (printers->currentIndex() != toFile)
        QVERIFY(chooseItem(printers, toFile));
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
    QVERIFY(name && name->isEnabled());
    name->selectAll();
    QTest::keyClick(name, Qt::Key_Delete);
    QTest::keyClicks(name, file);
    QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
}

} // namespace

// File > Print Preview...: Qt's preview of the page Print draws, driven as a user does.
class TestPrintPreview : public QObject, private FormTest
{
    Q_OBJECT

private slots:
    void initTestCase() { QImageReader::setAllocationLimit(512); }
    void init()
    {
        QVERIFY(openForm());
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        dir = std::make_unique<QTemporaryDir>();
    }
    void cleanup() { closeForm(); }

    void previewIsThePrintedPage_data();
    void previewIsThePrintedPage();
    void refusedSizes_data();
    void refusedSizes();
    void closingPrintsNothing();
    void largestThatFitsAndTiles();
    void followsEveryFieldOfTheDisc_data() { addDiscChangeRows(); }
    void followsEveryFieldOfTheDisc();

private:
    // Chooses File > Print Preview... with the mouse.
    void openPreview();
    std::unique_ptr<QTemporaryDir> dir;
};

void TestPrintPreview::openPreview()
{
    auto *file = child<QMenu>("menuFile");
    auto *item = child<QAction>("actionPrintPreview");
    QTest::mouseClick(form->menuBar(), Qt::LeftButton, {},
                      form->menuBar()->actionGeometry(file->menuAction()).center());
    QVERIFY(QTest::qWaitFor([file] { return file->isVisible(); }));
    QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(item).center());
}

void TestPrintPreview::previewIsThePrintedPage_data()
{
    QTest::addColumn<int>("size"); // the item of the size list
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("guides");
    QTest::addColumn<bool>("legend");
    QTest::addColumn<double>("diameter"); // 0: the page's printable side

    QTest::newRow("fill the page") << 0 << "" << false << false << 0.0;
    QTest::newRow("175 mm with guides") << 1 << "" << true << false << 175.0;
    QTest::newRow("7 in typed, guides and legend") << 4 << "7in" << true << true << 177.8;
}

// The preview's page, its own Print button's file and then Print...'s are the same page.
void TestPrintPreview::previewIsThePrintedPage()
{
    QFETCH(int, size);
    QFETCH(QString, typed);
    QFETCH(bool, guides);
    QFETCH(bool, legend);
    QFETCH(double, diameter);

    const QString fromPreview = dir->filePath("preview.pdf");
    QImage shown;
    QString sizeShown;
    {
        ModalScript script;
        script.then<QPrintPreviewDialog>([&](QPrintPreviewDialog *dialog) {
            auto *sizes = dialog->findChild<QComboBox *>(QStringLiteral("cbDiscSize"));
            QVERIFY(sizes);
            QCOMPARE(sizes->currentText(), QStringLiteral("Fill the page"));
            if (guides)
                clickTool(dialog, dialog->findChild<QAction *>(QStringLiteral("actGuides")));
            if (legend)
                clickTool(dialog, dialog->findChild<QAction *>(QStringLiteral("actLegend")));
            // "Other size…" asks for the diameter in a dialog of its own: pick it once this step
            // is done, so that the next step answers that dialog.
            if (typed.isEmpty())
                QVERIFY(chooseItem(sizes, size));
            else
                QTimer::singleShot(0, dialog, [dialog, sizes, size] {
                    QVERIFY(chooseItem(sizes, size));
                    dialog->activateWindow(); // as the user's click back on the preview does
                });
        });
        if (!typed.isEmpty())
            script.then<QInputDialog>([&](QInputDialog *input) {
                auto *edit = input->findChild<QLineEdit *>();
                QTest::keyClicks(edit, typed);
                QTest::mouseClick(
                    input->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok),
                    Qt::LeftButton);
            });
        script.then<QPrintPreviewDialog>([&](QPrintPreviewDialog *dialog) {
            sizeShown = dialog->findChild<QComboBox *>(QStringLiteral("cbDiscSize"))->currentText();
            shown = previewPage(dialog);
            QAction *print = nullptr;
            for (QAction *action : dialog->findChildren<QAction *>())
                if (action->text() == QLatin1String("Print"))
                    print = action;
            QVERIFY(print);
            QTimer::singleShot(0, dialog, [dialog, print] { clickTool(dialog, print); });
        });
        script.then<QPrintDialog>([&](QPrintDialog *dialog) { printToFile(dialog, fromPreview); });
        openPreview();
        QVERIFY(script.ranAsPlanned("the preview"));
    }
    QVERIFY(!QApplication::activeModalWidget()); // the preview closed once it printed
    if (!typed.isEmpty())
        QCOMPARE(sizeShown, QStringLiteral("177.8 mm"));

    // Print... now prints the same page.
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    const QString fromPrint = dir->filePath("print.pdf");
    ModalScript again;
    again.then<QPrintDialog>([&](QPrintDialog *dialog) { printToFile(dialog, fromPrint); });
    QTest::mouseClick(child<QPushButton>("btnPrint"), Qt::LeftButton);
    QVERIFY(again.ranAsPlanned("Print..."));

    const QImage printed = printedPage(fromPreview, dir->filePath("preview"));
    const QImage reprinted = printedPage(fromPrint, dir->filePath("print"));
    QVERIFY(!shown.isNull() && !printed.isNull() && !reprinted.isNull());
    QVERIFY2(std::abs(shown.width() - printed.width()) <= 1 &&
                 std::abs(shown.height() - printed.height()) <= 1,
             qPrintable(QStringLiteral("preview %1 x %2, print %3 x %4")
                            .arg(shown.width())
                            .arg(shown.height())
                            .arg(printed.width())
                            .arg(printed.height())));
    QCOMPARE(ringprobe::strayPixels(printed, reprinted), 0);
    const QRect a = ringprobe::darkBounds(shown);
    const QRect b = ringprobe::darkBounds(printed);
    QVERIFY2(std::abs(a.left() - b.left()) <= 1 && std::abs(a.top() - b.top()) <= 1 &&
                 std::abs(a.right() - b.right()) <= 1 && std::abs(a.bottom() - b.bottom()) <= 1,
             qPrintable(QStringLiteral("preview %1,%2 %3x%4; print %5,%6 %7x%8")
                            .arg(a.left())
                            .arg(a.top())
                            .arg(a.width())
                            .arg(a.height())
                            .arg(b.left())
                            .arg(b.top())
                            .arg(b.width())
                            .arg(b.height())));
    // Edges may round to the other pixel; nothing else may differ.
    const int astray =
        ringprobe::strayPixels(shown, printed) + ringprobe::strayPixels(printed, shown);
    QVERIFY2(astray < darkCount(printed) / 100,
             qPrintable(
                 QStringLiteral("%1 pixels astray, %2 dark").arg(astray).arg(darkCount(printed))));
    if (diameter > 0) {
        const double across = 25.4 * ringprobe::darkBounds(printed).width() / kCompareDpi;
        QVERIFY2(std::abs(across - diameter) <= 0.6, qPrintable(QString::number(across)));
    }
}

void TestPrintPreview::refusedSizes_data()
{
    QTest::addColumn<QString>("item"); // of the size list
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("names");

    QTest::newRow("300 mm on A4") << "300 mm (12-inch LP)"
                                  << ""
                                  << "Could not print: a disc 300 mm across does not fit"
                                  << "the largest that fits is";
    QTest::newRow("20 mm: no room for the text")
        << "Other size\u2026"
        << "20"
        << "Could not print: a disc 20 mm across cannot hold its spindle circle and its text"
        << "; make it ";
    QTest::newRow("0.001 mm") << "Other size\u2026"
                              << "0.001"
                              << "Could not print: a disc 0 mm across cannot hold"
                              << "; make it ";
}

// A disc the page cannot take: the preview's page says why, whole, instead of showing the
// disc, and so does the line under it; its Print button is refused with the same words, and
// the preview stays open.
void TestPrintPreview::refusedSizes()
{
    QFETCH(QString, item);
    QFETCH(QString, typed);
    QFETCH(QString, start);
    QFETCH(QString, names);
    QString said;
    QString message;
    QRect words;
    QSize sheet;
    bool shownWhole = false;
    ModalScript script;
    script.then<QPrintPreviewDialog>([&](QPrintPreviewDialog *dialog) {
        auto *sizes = dialog->findChild<QComboBox *>(QStringLiteral("cbDiscSize"));
        if (typed.isEmpty())
            QVERIFY(chooseItem(sizes, sizes->findText(item)));
        else
            QTimer::singleShot(0, dialog, [dialog, sizes, item] {
                QVERIFY(chooseItem(sizes, sizes->findText(item)));
                dialog->activateWindow(); // as the user's click back on the preview does
            });
    });
    if (!typed.isEmpty())
        script.then<QInputDialog>([&](QInputDialog *input) {
            QTest::keyClicks(input->findChild<QLineEdit *>(), typed);
            QTest::mouseClick(input->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok),
                              Qt::LeftButton);
        });
    script.then<QPrintPreviewDialog>([&](QPrintPreviewDialog *dialog) {
        auto *line = dialog->findChild<QLabel *>(QStringLiteral("lbRefusal"));
        said = line->text();
        // Under the page, as wide as the dialog allows, not squeezed into the tool bar.
        shownWhole = line->isVisible() && line->wordWrap() &&
                     !dialog->findChild<QToolBar *>()->isAncestorOf(line);
        const QImage page = previewPage(dialog);
        sheet = page.size();
        words = page.isNull() ? QRect() : ringprobe::darkBounds(page);
        QAction *print = nullptr;
        for (QAction *action : dialog->findChildren<QAction *>())
            if (action->text() == QLatin1String("Print"))
                print = action;
        QTimer::singleShot(0, dialog, [dialog, print] { clickTool(dialog, print); });
    });
    script.then<QPrintDialog>(
        [&](QPrintDialog *dialog) { printToFile(dialog, dir->filePath("refused.pdf")); });
    script.then<QMessageBox>([&](QMessageBox *box) {
        message = box->text();
        QWidget *preview = box->parentWidget();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        preview->activateWindow(); // as the user's click back on the preview does
    });
    script.then<QPrintPreviewDialog>([](QPrintPreviewDialog *dialog) { dialog->close(); });
    openPreview();
    QVERIFY(script.ranAsPlanned("the refused preview"));
    QVERIFY2(said.startsWith(start) && said.contains(names), qPrintable(said));
    QVERIFY(shownWhole);
    // The page holds a block of text in its middle, not a disc and not nothing.
    QVERIFY(!words.isEmpty());
    QVERIFY2(words.height() < sheet.height() / 4 && words.left() > sheet.width() / 20 &&
                 words.right() < sheet.width() * 19 / 20,
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                            .arg(words.left())
                            .arg(words.top())
                            .arg(words.width())
                            .arg(words.height())));
    QCOMPARE(message, said);
    QVERIFY(!QFile::exists(dir->filePath("refused.pdf")));
}

// Closing the preview prints nothing; Print... still prints the page it printed before,
// the disc filling the page from the corner of the printable area.
void TestPrintPreview::closingPrintsNothing()
{
    {
        ModalScript script;
        script.then<QPrintPreviewDialog>(
            [](QPrintPreviewDialog *dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
        openPreview();
        QVERIFY(script.ranAsPlanned("the preview"));
    }
    QVERIFY(QDir(dir->path()).isEmpty());

    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    ModalScript print;
    print.then<QPrintDialog>(
        [&](QPrintDialog *dialog) { printToFile(dialog, dir->filePath("page.pdf")); });
    QTest::mouseClick(child<QPushButton>("btnPrint"), Qt::LeftButton);
    QVERIFY(print.ranAsPlanned("Print..."));
    const QImage page = printedPage(dir->filePath("page.pdf"), dir->filePath("page"));
    QVERIFY(!page.isNull());
    const QRect disc = ringprobe::darkBounds(page);
    QVERIFY2(std::abs(disc.width() - disc.height()) <= 1 && disc.left() < kCompareDpi / 2 &&
                 disc.top() < kCompareDpi / 2,
             qPrintable(QStringLiteral("disc at %1, %2, %3 across")
                            .arg(disc.left())
                            .arg(disc.top())
                            .arg(disc.width())));
}

// "Largest that fits" draws the largest true size the paper holds centred; a 12-inch disc,
// refused on that paper with an offer of tiles, is drawn on four sheets once Tiles is on.
void TestPrintPreview::largestThatFitsAndTiles()
{
    double across = 0;
    double room = 0;
    double offMiddle = 0; // millimetres from the sheet's middle
    QString refused;
    int sheets = 0;
    bool refusalGone = false;
    ModalScript script;
    script.then<QPrintPreviewDialog>([&](QPrintPreviewDialog *dialog) {
        auto *sizes = dialog->findChild<QComboBox *>(QStringLiteral("cbDiscSize"));
        QVERIFY(chooseItem(sizes, sizes->findText(QStringLiteral("Largest that fits"))));
        const QImage page = previewPage(dialog);
        QVERIFY(!page.isNull());
        const QRect disc = ringprobe::darkBounds(page);
        across = 25.4 * disc.width() / kCompareDpi;
        offMiddle = 25.4 *
                    std::max(std::abs(disc.center().x() - page.width() / 2.0),
                             std::abs(disc.center().y() - page.height() / 2.0)) /
                    kCompareDpi;
        // Twice the shortest way from the sheet's middle to the printable area's edge.
        const QPageLayout layout = dialog->printer()->pageLayout();
        const QRectF paper = layout.fullRect(QPageLayout::Millimeter);
        const QRectF printable = layout.paintRect(QPageLayout::Millimeter);
        room = 2 * std::min({paper.center().x() - printable.left(),
                             printable.right() - paper.center().x(),
                             paper.center().y() - printable.top(),
                             printable.bottom() - paper.center().y()});

        QVERIFY(chooseItem(sizes, sizes->findText(QStringLiteral("300 mm (12-inch LP)"))));
        refused = dialog->findChild<QLabel *>(QStringLiteral("lbRefusal"))->text();
        clickTool(dialog, dialog->findChild<QAction *>(QStringLiteral("actTiles")));
        auto *view = dialog->findChild<QGraphicsView *>();
        for (QGraphicsItem *item : view->scene()->items())
            sheets += item->type() >= QGraphicsItem::UserType;
        refusalGone = dialog->findChild<QLabel *>(QStringLiteral("lbRefusal"))->isHidden();
        dialog->close();
    });
    openPreview();
    QVERIFY(script.ranAsPlanned("the largest size and the tiles"));
    // The rim within a pixel at 300 dpi and the tenth the size is cut down to.
    QVERIFY2(across <= room + 0.1 && across >= room - 0.3,
             qPrintable(QStringLiteral("%1 mm across, %2 mm of room").arg(across).arg(room)));
    QVERIFY2(offMiddle <= 0.5, qPrintable(QString::number(offMiddle)));
    QVERIFY2(refused.contains(QStringLiteral("With Tiles in Print Preview it prints on 4 sheets")),
             qPrintable(refused));
    QCOMPARE(sheets, 4);
    QVERIFY(refusalGone);
}

// A change of the window's disc while the preview is open shows on its page: the page a
// preview opened on the new disc shows.
void TestPrintPreview::followsEveryFieldOfTheDisc()
{
    QFETCH(DiscChange, change);
    QImage before;
    QImage followed;
    {
        ModalScript script;
        script.then<QPrintPreviewDialog>([&](QPrintPreviewDialog *dialog) {
            before = previewPage(dialog);
            makeDiscChange(*form, change);
            QVERIFY(!form->refusal());
            QTRY_VERIFY(previewPage(dialog) != before);
            followed = previewPage(dialog);
            dialog->reject();
        });
        openPreview();
        QVERIFY(script.ranAsPlanned("the preview"));
    }
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QImage fresh;
    {
        ModalScript script;
        script.then<QPrintPreviewDialog>([&](QPrintPreviewDialog *dialog) {
            fresh = previewPage(dialog);
            dialog->reject();
        });
        openPreview();
        QVERIFY(script.ranAsPlanned("the preview opened again"));
    }
    QVERIFY(!before.isNull() && !fresh.isNull());
    QVERIFY(followed != before);
    QCOMPARE(followed, fresh);
}

QTEST_MAIN(TestPrintPreview)
#include "tst_printpreview.moc"
