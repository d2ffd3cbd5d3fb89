#include "comboclick.h"
#include "customentry.h"
#include "dialogdriver.h"
#include "dialogfields.h"
#include "discchange.h"
#include "exportdialog.h"
#include "formtest.h"
#include "modalscript.h"
#include "runtool.h"
#include "titles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using Answer = InputDialogDriver::Answer;

namespace {

// Steps through a closed list with the arrow keys until it shows the item for `suffix`.
void pickFormat(QWidget *dialog, const QString &suffix)
{
    auto *list = field<QComboBox>(dialog, "cbFormat");
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Home);
    // The count bounds the key presses, so a suffix that is not in the list leaves the last item
    // chosen instead of looping for ever.
    for (int i = 0; i < list->count() && list->currentData().toString() != suffix; ++i)
        QTest::keyClick(list, Qt::Key_Down);
}

// Clicks once the current modal step has returned, so that a dialog the click opens is
// answered by the next step.
void clickLater(QAbstractButton *button)
{
    // The button is also the timer's context object: if it is destroyed before the event loop gets
    // to the timer, the click is dropped rather than sent to a dead widget.
    QTimer::singleShot(0, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
}

// What a window manager does when a dialog over `window` closes, and the offscreen
// platform does not: `window` is active again.
void activateLater(QWidget *window)
{
    // Deferred for the same reason as clickLater(): callers ask for it before the click that
    // closes the dialog, and it takes effect when the event loop runs again.
    QTimer::singleShot(0, window, [window] { window->activateWindow(); });
}

QPushButton *exportButton(QWidget *dialog)
{
    return field<QPushButton>(dialog, "btnExport");
}

// The side of a written disc in pixels: the image's, or the SVG drawing's view box.
// A bitmap's side in pixels; a vector file's, its size on paper in pixels of `dpi`.
QSize sideOf(const QString &path, int dpi)
{
    // `dpi` plays no part for a bitmap. QImageReader takes the size from the file without a full
    // decode, and gives an invalid size for a file it cannot read, which then fails the caller's
    // comparison.
    if (!path.endsWith(QLatin1String(".svg")))
        return QImageReader(path).size();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Only the first 4096 bytes are searched, so the svg element has to start near the top, with
    // width and height in that order and both in millimetres.
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("<svg width=\"([0-9.]+)mm\" height=\"([0-9.]+)mm\""))
            .match(QString::fromUtf8(file.read(4096)));
    // Millimetres to inches to pixels, rounded to the nearest: a width of 100 mm at 300 dpi is 100
    // / 25.4 x 300 = 1181.1, so 1181. Captures 1 and 2 are width and height.
    const auto pixels = [&](int i) { return qRound(size.captured(i).toDouble() / 25.4 * dpi); };
    // Without a match the size is the invalid QSize(), which equals no expected side.
    return size.hasMatch() ? QSize(pixels(1), pixels(2)) : QSize();
}

// A file that cannot be opened reads as empty, just like an empty one. The caller checks the size
// of the window's file and the exporter's success first, so two missing files do not pass as
// equal.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// File > Export..., filled in as a user does, against ringlume-export.
class TestExportDialog : public QObject, private FormTest
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Qt Test pairs a slot with the one of the same name ending in _data: that one fills the
    // table, and the test then runs once for each row, with init() and cleanup() around it.
    void writesWhatTheExporterWrites_data();
    void writesWhatTheExporterWrites();
    void formatAndFileNameAgree_data();
    void formatAndFileNameAgree();
    void fieldsSayWhatTheyDo();
    void refusalKeepsTheDialogOpen_data();
    void refusalKeepsTheDialogOpen();
    void refusalsAreTheExportersWords_data();
    void refusalsAreTheExportersWords();
    // The rows are shared through discchange.h and have to supply the `change` column that the
    // test fetches.
    void followsEveryFieldOfTheDisc_data() { addDiscChangeRows(); }
    void followsEveryFieldOfTheDisc();
    void keepsItsLampUntilTheWindowsChanges();

private:
    // The shortcut is sent as key events to the main window, which has to be active to act on
    // them. That is why init() waits for activation, and why a test that opens other dialogs first
    // activates the window again.
    void openExport() const { QTest::keySequence(form.get(), QKeySequence(Qt::CTRL | Qt::Key_E)); }

    // Held by pointer so that each row can have a new folder; destroying a QTemporaryDir removes
    // the folder and what is in it.
    std::unique_ptr<QTemporaryDir> dir;
};

// A failed check here makes Qt Test skip the row's test function, so the tests can rely on a valid
// folder and an active window.
void TestExportDialog::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    QVERIFY(openForm());
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
}

// The window goes first, then the folder with the files the row wrote.
void TestExportDialog::cleanup()
{
    closeForm();
    dir.reset();
}

// A row holds what the user enters and the exporter's options for the same disc. What is left at
// its default is left out of the options too, so the rows also check that both sides have the same
// defaults: the first row passes no options at all and still expects equal files.
void TestExportDialog::writesWhatTheExporterWrites_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("custom"); // typed into the custom entry
    QTest::addColumn<bool>("dual");
    QTest::addColumn<QString>("naming"); // "list", "typed" or "browse": how the format is set
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("pixels");   // typed, or empty to keep
    QTest::addColumn<QString>("diameter"); // typed in millimetres, or empty for pixels
    QTest::addColumn<QString>("dpi");
    QTest::addColumn<int>("lamp");     // the lamp item chosen, -1 to keep the window's
    QTest::addColumn<QString>("rate"); // typed for a fixed rate
    QTest::addColumn<bool>("fine");    // the fine-ring box clicked
    QTest::addColumn<int>("side");     // pixels, worked out by hand
    QTest::addColumn<QStringList>("exporter");

    // clang-format off
    QTest::newRow("defaults, bmp by browsing")
        << 2 << "" << false << "browse" << "bmp" << "" << "" << "" << -1 << "" << false << 4096
        << QStringList{};
    QTest::newRow("png by its extension, 1000 px at 300 dpi")
        << 2 << "" << false << "typed" << "png" << "1000" << "" << "300" << -1 << "" << false
        << 1000 << QStringList{"--size", "1000", "--dpi", "300"};
    // 100 / 25.4 x 300 = 1181.1
    QTest::newRow("png from the list, 100 mm at 300 dpi")
        << 2 << "" << false << "list" << "png" << "" << "100" << "300" << -1 << "" << false
        << 1181 << QStringList{"--diameter", "100", "--dpi", "300"};
    // 150 / 25.4 x 1200 = 7086.6, rounded
    QTest::newRow("svg from the list, 150 mm at 1200 dpi")
        << 2 << "" << false << "list" << "svg" << "" << "150" << "1200" << -1 << "" << false
        << 7087 << QStringList{"--diameter", "150", "--dpi", "1200"};
    QTest::newRow("both speeds with dual rings, bmp 1000 px at 150 dpi")
        << 4 << "" << true << "typed" << "bmp" << "1000" << "" << "150" << -1 << "" << false
        << 1000 << QStringList{"--type", "4", "--dual", "--size", "1000", "--dpi", "150"};
    QTest::newRow("custom 78 rpm on 50 Hz, png 800 px at 200 dpi")
        << 5 << "78" << false << "list" << "png" << "800" << "" << "200" << -1 << "" << false
        << 800 << QStringList{"--type", "5", "--rpm", "78", "--size", "800", "--dpi", "200"};
    // The lamp number counts presses of the Down key from the top of the list: 1 is the LED lamp
    // here, and 2, in the row below, is the fixed rate.
    QTest::newRow("LED lamp and fine rings, png 2000 px")
        << 2 << "" << false << "typed" << "png" << "2000" << "" << "" << 1 << "" << true << 2000
        << QStringList{"--lamp", "led", "--fine", "--size", "2000"};
    QTest::newRow("both speeds at 300 flashes/s, bmp")
        << 4 << "" << false << "typed" << "bmp" << "" << "" << "" << 2 << "300" << false << 4096
        << QStringList{"--type", "4", "--lamp", "300"};
    // clang-format on
}

void TestExportDialog::writesWhatTheExporterWrites()
{
    QFETCH(int, type);
    QFETCH(QString, custom);
    QFETCH(bool, dual);
    QFETCH(QString, naming);
    QFETCH(QString, suffix);
    QFETCH(QString, pixels);
    QFETCH(QString, diameter);
    QFETCH(QString, dpi);
    QFETCH(int, lamp);
    QFETCH(QString, rate);
    QFETCH(bool, fine);
    QFETCH(int, side);
    QFETCH(QStringList, exporter);

    if (type != strobe::Rpm45) {
        InputDialogDriver driver;
        if (!custom.isEmpty())
            driver.answer(Answer::TypeThenOk, custom);
        QVERIFY(chooseItem(child<QComboBox>("cbType"), type));
        QVERIFY(custom.isEmpty() || driver.answered());
    }
    if (dual)
        clickDualRing();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));

    const QString target = dir->filePath("window." + suffix);
    const QString stem = dir->filePath("window");
    int shownPixels = 0;
    ModalScript script;
    script.then<ExportDialog>([&](ExportDialog *dialog) {
        if (naming == "list")
            pickFormat(dialog, suffix);
        retype(field<QLineEdit>(dialog, "edFile"), naming == "typed"  ? target
                                                   : naming == "list" ? stem
                                                                      : dir->filePath("first"));
        if (!dpi.isEmpty())
            retype(field<QSpinBox>(dialog, "seDpi"), dpi);
        if (!pixels.isEmpty())
            retype(field<QSpinBox>(dialog, "sePixels"), pixels);
        if (!diameter.isEmpty()) {
            auto *byDiameter = field<QRadioButton>(dialog, "rbDiameter");
            QTest::mouseClick(byDiameter, Qt::LeftButton, {}, QPoint(6, byDiameter->height() / 2));
            retype(field<QDoubleSpinBox>(dialog, "seDiameter"), diameter);
        }
        if (lamp >= 0) {
            auto *lamps = field<QComboBox>(dialog, "cbLamp");
            lamps->setFocus();
            QTest::keyClick(lamps, Qt::Key_Home);
            for (int i = 0; i < lamp; ++i)
                QTest::keyClick(lamps, Qt::Key_Down);
        }
        if (!rate.isEmpty())
            retype(field<QLineEdit>(dialog, "edRate"), rate);
        if (fine) {
            auto *box = field<QCheckBox>(dialog, "cbFine");
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        }
        shownPixels = field<QSpinBox>(dialog, "sePixels")->value();
        clickLater(naming == "browse" ? field<QPushButton>(dialog, "btnBrowse")
                                      : exportButton(dialog));
    });
    if (naming == "browse") {
        script.then<QFileDialog>([&](QFileDialog *files) {
            auto *edit = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            // It opens in the folder of the name it was given; a bare name needs no path
            // typed (while a path is typed, the folder's listing can select a folder and turn
            // the Save button into Open). The file dialog adds the format's extension.
            QCOMPARE(files->directory().canonicalPath(), QDir(dir->path()).canonicalPath());
            retype(edit, QStringLiteral("window"));
            auto *box = files->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
            activateLater(files->parentWidget());
            for (QAbstractButton *button : box->buttons())
                if (box->buttonRole(button) == QDialogButtonBox::AcceptRole)
                    QTest::mouseClick(button, Qt::LeftButton);
        });
        script.then<ExportDialog>([&](ExportDialog *dialog) {
            QCOMPARE(field<QLineEdit>(dialog, "edFile")->text(), target);
            clickLater(exportButton(dialog));
        });
    }
    openExport();
    QVERIFY(QTest::qWaitFor([&] { return script.finished(); }, 5000));
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY2(script.unexpected.isEmpty(), qPrintable(script.unexpected.join(", ")));

    QCOMPARE(shownPixels, side);
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{"window." + suffix});
    QCOMPARE(sideOf(target, dpi.toInt()), QSize(side, side));
    const QString cli = dir->filePath("cli." + suffix);
    const ProcessRun run = runProgram(QStringLiteral(EXPORTER), exporter + QStringList{cli});
    QVERIFY2(run, qPrintable(run.err));
    QVERIFY(contents(target) == contents(cli));
}

void TestExportDialog::formatAndFileNameAgree_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("listed"); // the format then chosen from the list, if any
    QTest::addColumn<QString>("shown");  // the file name afterwards
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("written"); // the name of the file it would write

    // A known extension belongs to the format, so choosing another format swaps it instead of
    // adding a second one.
    QTest::newRow("list replaces a known extension") << "disc.bmp"
                                                     << "svg"
                                                     << "disc.svg"
                                                     << "svg"
                                                     << "disc.svg";
    QTest::newRow("typed extension picks the format") << "disc.pdf"
                                                      << ""
                                                      << "disc.pdf"
                                                      << "pdf"
                                                      << "disc.pdf";
    // The name on show stays as typed; the extension of the listed format, bmp at the start, is
    // added only to the name that gets written.
    QTest::newRow("no extension gets the format's") << "disc"
                                                    << ""
                                                    << "disc"
                                                    << "bmp"
                                                    << "disc.bmp";
    // "v2" is no format's extension, so it counts as part of the name: the format stays bmp and
    // the file becomes disc.v2.bmp.
    QTest::newRow("unknown extension is kept") << "disc.v2"
                                               << ""
                                               << "disc.v2"
                                               << "bmp"
                                               << "disc.v2.bmp";
    // For the same reason the list's extension is added after "v2" rather than put in its place.
    QTest::newRow("list after an unknown extension") << "disc.v2"
                                                     << "png"
                                                     << "disc.v2.png"
                                                     << "png"
                                                     << "disc.v2.png";
    // One format has two extensions: either picks it and is kept.
    QTest::newRow("jpg is JPEG") << "disc.jpg"
                                 << ""
                                 << "disc.jpg"
                                 << "jpeg"
                                 << "disc.jpg";
    // The list knows this format as "tif", while the longer extension the user typed stays in the
    // file name.
    QTest::newRow("tiff is TIFF") << "disc.tiff"
                                  << ""
                                  << "disc.tiff"
                                  << "tif"
                                  << "disc.tiff";
}

void TestExportDialog::formatAndFileNameAgree()
{
    QFETCH(QString, typed);
    QFETCH(QString, listed);
    QFETCH(QString, shown);
    QFETCH(QString, format);
    QFETCH(QString, written);

    ModalScript script;
    script.then<ExportDialog>([&](ExportDialog *dialog) {
        auto *edit = field<QLineEdit>(dialog, "edFile");
        retype(edit, dir->filePath(typed));
        if (!listed.isEmpty())
            pickFormat(dialog, listed);
        QCOMPARE(edit->text(), dir->filePath(shown));
        QCOMPARE(field<QComboBox>(dialog, "cbFormat")->currentData().toString(), format);
        const strobe::Result<output::ExportRequest> request = dialog->request();
        QVERIFY(request);
        QCOMPARE(request->file, dir->filePath(written));
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    openExport();
    QVERIFY(QTest::qWaitFor([&] { return script.finished(); }, 5000));
    QVERIFY(QDir(dir->path()).isEmpty()); // cancelled: nothing written
}

// The labels' keys work and show no ampersand, each format is listed once, and the window's
// check rings, which the file has too, are named.
void TestExportDialog::fieldsSayWhatTheyDo()
{
    form->setCheckRings({-1, 0, 0.5});
    // The step only collects, and the checks wait until the dialog is closed: a failed QCOMPARE
    // returns from the function it stands in, which inside a step would be the lambda, before
    // Escape is sent.
    QStringList labels;
    QStringList suffixes;
    QString rings;
    QList<QWidget *> focused;
    ModalScript script;
    script.then<ExportDialog>([&](ExportDialog *dialog) {
        // A QLabel turns an ampersand into a key only when it has a buddy; without one it draws
        // the character as it is.
        for (const QLabel *label : dialog->findChildren<QLabel *>())
            if (label->text().contains(u'&') && !label->buddy())
                labels.append(label->text()); // would show its ampersand
        const auto *formats = field<QComboBox>(dialog, "cbFormat");
        for (int i = 0; i < formats->count(); ++i)
            suffixes.append(formats->itemData(i).toString());
        rings = field<QLabel>(dialog, "lbCheckRings")->text();
        // Each key is sent with Alt, and the focus is read straight after it, so `focused` holds
        // the widgets in the order of the keys.
        for (const Qt::Key key : {Qt::Key_I, Qt::Key_Z}) {
            QTest::keyClick(dialog, key, Qt::AltModifier);
            focused.append(QApplication::focusWidget());
        }
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    openExport();
    QVERIFY(QTest::qWaitFor([&] { return script.finished(); }, 5000));
    QCOMPARE(labels, QStringList());
    QVERIFY(suffixes.contains("jpeg") && suffixes.contains("tif"));
    QVERIFY2(!suffixes.contains("jpg") && !suffixes.contains("tiff"),
             qPrintable(suffixes.join(", ")));
    // A set drops duplicates, so equal sizes mean that no suffix is listed twice.
    QCOMPARE(QSet<QString>(suffixes.begin(), suffixes.end()).size(), suffixes.size());
    QCOMPARE(rings, QStringLiteral("-1, 0, +0.5 %, as in the window"));
    QCOMPARE(focused.size(), 2);
    QCOMPARE(focused[0]->objectName(), QStringLiteral("edFile"));
    // The focus can rest on the named widget or on a child inside it that takes its input; either
    // shows that the key works.
    QVERIFY(focused[1]->objectName() == QStringLiteral("cbTrueSize") ||
            focused[1]->parentWidget()->objectName() == QStringLiteral("cbTrueSize"));
}

void TestExportDialog::refusalKeepsTheDialogOpen_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("pixels");
    QTest::addColumn<QString>("rate"); // a fixed rate typed, if any
    QTest::addColumn<QString>("reason");
    // The same request to the exporter, what its refusal says, and how the dialog says it.
    QTest::addColumn<QStringList>("exporter");
    // A regular expression for the exporter's error output. What its first group captures replaces
    // %1 in the dialog's text, so the two must agree on the number or wording without the table
    // spelling it out. Rows with no exporter options skip this comparison.
    QTest::addColumn<QString>("exporterSays");
    QTest::addColumn<QString>("dialogSays");

    // clang-format off
    QTest::newRow("no such folder") << "missing/disc.png" << "" << "" << "No such file or directory"
        << QStringList{} << "" << "";
    QTest::newRow("too small for its resolution") << "disc.png" << "100" << "" << "too small"
        << QStringList{"--size", "100", "--dpi", "600"} << "use --size (\\d+) or more"
        << "use --size %1 or more";
    QTest::newRow("a ring the lamp cannot show") << "disc.png" << "" << "1" << "bands"
        << QStringList{"--lamp", "1"} << "ringlume-export: (.*)" << "%1";
    QTest::newRow("not a flash rate") << "disc.png" << "" << "1e5" << "is not a flash rate"
        << QStringList{} << "" << "";
    // clang-format on
}

void TestExportDialog::refusalKeepsTheDialogOpen()
{
    QFETCH(QString, file);
    QFETCH(QString, pixels);
    QFETCH(QString, rate);
    QFETCH(QString, reason);
    QFETCH(QStringList, exporter);
    QFETCH(QString, exporterSays);
    QFETCH(QString, dialogSays);

    const QString target = dir->filePath(file);
    QString message;
    bool stillOpen = false;
    ModalScript script;
    script.then<ExportDialog>([&](ExportDialog *dialog) {
        retype(field<QLineEdit>(dialog, "edFile"), target);
        if (!pixels.isEmpty())
            retype(field<QSpinBox>(dialog, "sePixels"), pixels);
        if (!rate.isEmpty()) {
            auto *lamps = field<QComboBox>(dialog, "cbLamp");
            lamps->setFocus();
            QTest::keyClick(lamps, Qt::Key_End); // the fixed rate
            retype(field<QLineEdit>(dialog, "edRate"), rate);
        }
        clickLater(exportButton(dialog));
    });
    script.then<QMessageBox>([&](QMessageBox *box) {
        message = box->text();
        activateLater(box->parentWidget());
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    script.then<ExportDialog>([&](ExportDialog *dialog) {
        stillOpen = dialog->isVisible();
        QTest::mouseClick(field<QDialogButtonBox>(dialog, "")->button(QDialogButtonBox::Cancel),
                          Qt::LeftButton);
    });
    openExport();
    QVERIFY(QTest::qWaitFor([&] { return script.finished(); }, 5000));
    QVERIFY2(message.contains(reason), qPrintable(message));
    if (file.contains(u'/'))
        QVERIFY2(message.contains(QDir::toNativeSeparators(target)), qPrintable(message));
    if (!exporter.isEmpty()) {
        // The exporter refuses the same request and says the same.
        const ProcessRun run = runProgram(QStringLiteral(EXPORTER), exporter + QStringList{target});
        QVERIFY(!run);
        const QRegularExpressionMatch said =
            QRegularExpression(exporterSays).match(run.err.trimmed());
        QVERIFY2(said.hasMatch(), qPrintable(run.err));
        QVERIFY2(message.contains(dialogSays.arg(said.captured(1))), qPrintable(message));
    }
    QVERIFY(stillOpen);
    QVERIFY(QDir(dir->path()).isEmpty());
    QVERIFY(form->isVisible());
    QCOMPARE(form->disc().sTitle, QStringLiteral("45 rpm @ 50 Hz"));
}

// Every refusal of a request, asked of the exporter and of the dialog: the same words, and
// nothing written by either, in a 1-bit file as in any other.
void TestExportDialog::refusalsAreTheExportersWords_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("custom"); // the custom speed typed, if any
    QTest::addColumn<bool>("dual");
    QTest::addColumn<QList<double>>("check"); // speed-check rings
    QTest::addColumn<QString>("rate");        // a strobe's flashes a second, if any
    QTest::addColumn<int>("pixels");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("words"); // how the exporter's reason begins

    // A template for two rows: %1 is the size in pixels and %2 the resolution. Each row adds the
    // advice that ends its message.
    const QString tooSmall = "--size: %1 pixels at --dpi %2 is too small for this disc: its "
                             "rings would cover the spindle circle or the text; ";
    // clang-format off
    QTest::newRow("more bands than can be drawn") << 0 << "" << false << QList<double>{} << "300"
        << 4096 << 600 << "a.png"
        << "16.66 rpm at 300 flashes/s needs 1080 bands; at most 1000 can be drawn";
    // A ring needs 60 x flashes / rpm bands to stand still: 60 x 1 / 45 = 1.333, under the minimum
    // of 3. In the row above, 300 flashes a second at 16.66 rpm come to about 1080, over the
    // maximum of 1000.
    QTest::newRow("too few bands") << 2 << "" << false << QList<double>{} << "1" << 4096 << 600
        << "a.pdf" << "45 rpm at 1 flashes/s needs 1.333 bands; at least 3 are needed";
    // Eight deviations where seven fit, so the row sits just past the limit.
    QTest::newRow("check rings that do not fit, 1-bit file") << 2 << "" << false
        << QList<double>{-4, -3, -2, -1, 0, 1, 2, 3} << "" << 4096 << 600 << "a.bmp"
        << "--check: 8 speed-check rings do not fit on a disc of 4096 pixels at 600 dpi with the "
           "title \u201c45 rpm @ 50 Hz\u201d: at most 7 do";
    // The words stop before the number, as only the start of the exporter's message is compared
    // with them.
    QTest::newRow("too small for its resolution, 1-bit file") << 4 << "" << true
        << QList<double>{} << "" << 512 << 600 << "a.tif"
        << tooSmall.arg(512).arg(600) + "use --size ";
    // 250 leading zeros leave the speed at 45 but make the entry 252 characters long, and the
    // refusal expected is that no size has room for the disc.
    QTest::newRow("no size holds it") << 5 << QString(250, u'0') + "45" << false
        << QList<double>{} << "" << 4096 << 4800 << "a.svg"
        << tooSmall.arg(4096).arg(4800) + "no size up to 16384 holds it at this dpi, so use a "
                                          "lower --dpi";
    // clang-format on
}

void TestExportDialog::refusalsAreTheExportersWords()
{
    QFETCH(int, type);
    QFETCH(QString, custom);
    QFETCH(bool, dual);
    QFETCH(QList<double>, check);
    QFETCH(QString, rate);
    QFETCH(int, pixels);
    QFETCH(int, dpi);
    QFETCH(QString, file);
    QFETCH(QString, words);

    QStringList arguments{"--type", QString::number(type), "--size", QString::number(pixels),
                          "--dpi",  QString::number(dpi)};
    strobe::DiscDescription disc{{type, 50, dual}, 0, strobe::strobeTypeTexts().value(type)};
    if (!custom.isEmpty()) {
        arguments << "--rpm" << custom;
        const auto entered = strobe::customEntry(type, custom, 50, disc.selection.lamp).value();
        disc.customRpm = entered.rpm;
        disc.title = entered.title;
    }
    disc.typeTitle = disc.title;
    disc.title = strobe::withLamp(disc.title, disc.selection);
    if (dual)
        arguments << "--dual";
    if (!check.isEmpty()) {
        QStringList list;
        for (const double deviation : check)
            list << QString::number(deviation);
        arguments << "--check" << list.join(u',');
        disc.selection.labelled =
            strobe::CheckRings{std::vector<double>(check.begin(), check.end())};
    }
    if (!rate.isEmpty())
        arguments << "--lamp" << rate;
    const QString target = dir->filePath(file);

    const ProcessRun run = runProgram(QStringLiteral(EXPORTER), arguments << target);
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.startsWith("ringlume-export: " + words), qPrintable(run.err));
    QVERIFY(run.err.endsWith(u'\n') && run.err.count(u'\n') == 1);
    // The exporter names the option the refusal is about; the dialog has no such names.
    QString said = run.err.mid(QStringLiteral("ringlume-export: ").size()).chopped(1);
    if (said.startsWith("--check: ") || said.startsWith("--size: "))
        said = said.mid(said.indexOf(u' ') + 1);

    ExportDialog dialog;
    dialog.setDisc(disc);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    retype(field<QLineEdit>(&dialog, "edFile"), target);
    retype(field<QSpinBox>(&dialog, "seDpi"), QString::number(dpi));
    retype(field<QSpinBox>(&dialog, "sePixels"), QString::number(pixels));
    if (!rate.isEmpty()) {
        auto *lamps = field<QComboBox>(&dialog, "cbLamp");
        lamps->setFocus();
        QTest::keyClick(lamps, Qt::Key_End); // the fixed rate
        retype(field<QLineEdit>(&dialog, "edRate"), rate);
    }
    QString message;
    ModalScript script;
    script.thenMessageBox(&message);
    QTest::mouseClick(exportButton(&dialog), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return script.finished(); }, 5000));
    QCOMPARE(message, said + u'.');
    QVERIFY(dialog.isVisible());
    QVERIFY(QDir(dir->path()).isEmpty());
}

// A change of the window's disc while the dialog is open reaches the file it writes: the
// request its untouched fields make is the window's new disc.
void TestExportDialog::followsEveryFieldOfTheDisc()
{
    QFETCH(DiscChange, change);
    ModalScript script;
    script.then<ExportDialog>([&](ExportDialog *dialog) {
        const strobe::Result<output::ExportRequest> before = dialog->request();
        QVERIFY(before);
        makeDiscChange(*form, change);
        QVERIFY(!form->refusal());
        const strobe::Result<output::ExportRequest> after = dialog->request();
        QVERIFY(after);
        const strobe::DiscDescription &shown = form->description();
        QVERIFY(after->disc() != before->disc());
        QVERIFY(after->selection == shown.selection);
        QCOMPARE(after->customRpm, shown.customRpm);
        QCOMPARE(after->title, shown.title);
        QCOMPARE(field<QLabel>(dialog, "lbCheckRings")->text(),
                 change == DiscChange::CheckRings ? QStringLiteral("-1, 0, +1 %, as in the window")
                                                  : QStringLiteral("none, as in the window"));
        dialog->reject();
    });
    openExport();
    QVERIFY(script.ranAsPlanned("the Export dialog"));
}

// The lamp chosen in the dialog stays while the window's disc changes otherwise, and gives
// way to a lamp chosen in the window; the title is the window's for the lamp in use.
void TestExportDialog::keepsItsLampUntilTheWindowsChanges()
{
    const auto lampOf = [](ExportDialog *dialog) {
        auto *lamps = field<QComboBox>(dialog, "cbLamp");
        return std::make_pair(lamps->currentIndex(), field<QLineEdit>(dialog, "edRate")->text());
    };
    ModalScript script;
    script.then<ExportDialog>([&](ExportDialog *dialog) {
        auto *lamps = field<QComboBox>(dialog, "cbLamp");
        lamps->setFocus();
        QTest::keyClick(lamps, Qt::Key_Home);
        QTest::keyClick(lamps, Qt::Key_Down); // the LED lamp
        makeDiscChange(*form, DiscChange::Mains);
        // The list's index is compared with the enum's value, so the items have to stand in the
        // order of LampKind.
        QCOMPARE(lampOf(dialog).first, int(strobe::LampKind::Led));
        // The LED lamp is counted at one flash per mains cycle: the change to 60 Hz makes 60
        // flashes a second in the title, though the lamp was chosen in the dialog and not in the
        // window.
        QCOMPARE(dialog->request()->title, QStringLiteral("45 rpm @ 60 flashes/s"));
        QCOMPARE(dialog->request()->selection.mainsHz, 60);

        form->setLamp({strobe::LampKind::FixedRate, 300});
        // Both parts have to follow the window: the item in the list and the rate in its field.
        QCOMPARE(lampOf(dialog), std::make_pair(int(strobe::LampKind::FixedRate), QString("300")));
        QCOMPARE(dialog->request()->title, QStringLiteral("45 rpm @ 300 flashes/s"));
        QCOMPARE(dialog->request()->title, form->description().title);
        dialog->reject();
    });
    openExport();
    QVERIFY(script.ranAsPlanned("the Export dialog"));
}

// The test class has Q_OBJECT and is declared in a .cpp, so the code moc generates for it has to
// be included below, or the program would not link.
QTEST_MAIN(TestExportDialog)
#include "tst_exportdialog.moc"
