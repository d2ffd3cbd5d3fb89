/*
 * Fills in the Export dialog by mouse and keyboard and compares the file it writes with one made
 * by the command-line exporter from matching options. Each data row gives the dialog input, the
 * pixel count it should lead to and the exporter's arguments. A modal script does the filling
 * while the dialog is open; the test then waits for the dialog to close before it reads any file.
 * SVG output must match byte for byte, bitmaps in size, density and pixels.
 */
#include "comboclick.h"
#include "dialogfields.h"
#include "exportdialog.h"
#include "formtest.h"
#include "modalscript.h"
#include "ringprobe.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

void tick(QCheckBox *box)
{
    // A check box reacts to clicks on its indicator and text, so the click goes near the left
    // edge; the middle of a wide box can lie beyond its text.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

// A file that can't be opened gives an empty array, the same as an empty file, so callers must
// check for emptiness before they compare two results.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The Export dialog's true sizes, guides and legend, filled in as a user does, against
// ringlume-export with the same choices.
class TestExportTrueSize : public QObject, private FormTest
{
    Q_OBJECT

private slots:
    void init()
    {
        // Runs before each data row. Assigning the new directory deletes the previous one with its
        // files, so no row can read an earlier row's output.
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(openForm());
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }
    void cleanup() { closeForm(); }

    void writesWhatTheExporterWrites_data();
    void writesWhatTheExporterWrites();

private:
    std::unique_ptr<QTemporaryDir> dir;
};

void TestExportTrueSize::writesWhatTheExporterWrites_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("record"); // the record size picked from the list, or -1
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("guides");
    QTest::addColumn<bool>("legend");
    QTest::addColumn<int>("pixels"); // what the pixel field then shows
    QTest::addColumn<QStringList>("exporter");

    // At 600 dots per inch, 7 in gives 7 x 600 = 4200 pixels. The record value -1 selects the
    // typing branch.
    QTest::newRow("7 in typed, guides and legend, png")
        << "png" << -1 << "7in" << true << true << 4200
        << QStringList{"--diameter", "7in", "--guides", "--legend"};
    // 250 / 25.4 x 600 = 5905.51 and 180 / 25.4 x 600 = 4251.97, rounded
    QTest::newRow("10-inch picked, guides, bmp") << "bmp" << 1 << "" << true << false << 5906
                                                 << QStringList{"--diameter", "250", "--guides"};
    QTest::newRow("180 mm typed, legend, svg") << "svg" << -1 << "180" << false << true << 4252
                                               << QStringList{"--diameter", "180", "--legend"};
    // Not a diameter: a beep, and the size stays as it was.
    QTest::newRow("7 inches typed, png")
        << "png" << -1 << "7 inches" << false << false << 4096 << QStringList{};
}

void TestExportTrueSize::writesWhatTheExporterWrites()
{
    QFETCH(QString, suffix);
    QFETCH(int, record);
    QFETCH(QString, typed);
    QFETCH(bool, guides);
    QFETCH(bool, legend);
    QFETCH(int, pixels);
    QFETCH(QStringList, exporter);

    const QString target = dir->filePath("window." + suffix);
    // Kept outside the script step because the dialog is gone by the time the value is compared.
    int shown = 0;
    ModalScript script;
    script.then<ExportDialog>([&](ExportDialog *dialog) {
        retype(field<QLineEdit>(dialog, "edFile"), target);
        auto *sizes = field<QComboBox>(dialog, "cbTrueSize");
        if (record >= 0) {
            QVERIFY(chooseItem(sizes, record));
        } else {
            QTest::mouseClick(sizes->lineEdit(), Qt::LeftButton);
            QTest::keyClicks(sizes->lineEdit(), typed);
            // Leaving the field ends the edit, so the pixel field read below reflects the typed
            // size.
            QTest::keyClick(sizes->lineEdit(), Qt::Key_Tab); // on to the next field
        }
        if (guides)
            tick(field<QCheckBox>(dialog, "cbGuides"));
        if (legend)
            tick(field<QCheckBox>(dialog, "cbLegend"));
        shown = field<QSpinBox>(dialog, "sePixels")->value();
        auto *button = field<QPushButton>(dialog, "btnExport");
        // Queued so that this step returns before the click closes the dialog. With the button as
        // context, the click is dropped if the button is destroyed first.
        QTimer::singleShot(0, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
    });
    QTest::keySequence(form.get(), QKeySequence(Qt::CTRL | Qt::Key_E));
    QVERIFY(QTest::qWaitFor([&] { return script.finished(); }, 5000));
    // The Export click may still be pending when the script has finished, so the closing of the
    // dialog is awaited as well.
    QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY2(script.unexpected.isEmpty(), qPrintable(script.unexpected.join(", ")));
    QCOMPARE(shown, pixels);

    const QString reference = dir->filePath("exporter." + suffix);
    QProcess run;
    // The output path goes last, after the row's options, and its suffix matches that of the
    // window's file.
    run.start(QStringLiteral(EXPORTER), exporter << reference);
    QVERIFY(run.waitForFinished(60000));
    QCOMPARE(run.exitCode(), 0);
    const QByteArray written = contents(target);
    // Without this check, two unreadable SVG files would compare as equal.
    QVERIFY(!written.isEmpty());
    if (suffix == "svg") {
        QVERIFY(written == contents(reference));
        return;
    }
    // A bitmap the window writes after another one in the same run can round the title's
    // glyph edges otherwise: the same pixels, up to a glyph edge's neighbour.
    const QImage mine(target);
    const QImage theirs(reference);
    QCOMPARE(mine.size(), theirs.size());
    // Equal pixels at another density would print at another size, so the density is compared too.
    QCOMPARE(mine.dotsPerMeterX(), theirs.dotsPerMeterX());
    // Counted in both directions, so that a mark present in just one of the images is found
    // whichever image has it.
    QCOMPARE(ringprobe::strayPixels(mine, theirs) + ringprobe::strayPixels(theirs, mine), 0);
}

QTEST_MAIN(TestExportTrueSize)
#include "tst_exporttruesize.moc"
