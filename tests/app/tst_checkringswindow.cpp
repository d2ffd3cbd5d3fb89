#include "checkrings.h"
#include "checkringsdialog.h"
#include "comboclick.h"
#include "formtest.h"
#include "menuclick.h"
#include "modalscript.h"
#include "ringprobe.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

namespace {

using ringprobe::RingReading;

RingReading readRing(const QImage &image, double centre, double radius, double skip)
{
    return ringprobe::readRing(image, {centre, centre}, radius, skip);
}

} // namespace

// The speed-check rings of the window: their dialog, the disc they draw, where they are not
// offered, and the saved file.
class TestCheckRingsWindow : public QObject, private FormTest
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(openForm());
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }
    void cleanup() { closeForm(); }

    void dialogTurnsThemOn();
    void dialogRefusesWhatCannotBeDrawn_data();
    void dialogRefusesWhatCannotBeDrawn();
    void cancelAndTurnOff();
    void notOfferedForTwoSpeeds();
    void titleThatNoLongerFits();
    void speedsLineThatDoesNotFit();
    void savedFileReadBack();

private:
    // Chooses Disc, "Speed-check rings…" with the mouse; false when it is disabled.
    bool openCheckRings() const
    {
        return clickMenuItem(form.get(), child<QMenu>("menuDisc"), checkRingsItem());
    }
    QAction *checkRingsItem() const { return child<QAction>("actionCheckRings"); }
    // Answers the dialog: types `list` (unless empty), leaves the box as typing leaves it or
    // sets it to `draw`, then clicks OK or Cancel; records what it showed and any problem.
    void answer(ModalScript &script, const QString &list, std::optional<bool> draw, bool ok)
    {
        script.then<CheckRingsDialog>([=, this](CheckRingsDialog *dialog) {
            shownList = dialog->findChild<QLineEdit *>("deviations")->text();
            shownOn = dialog->findChild<QCheckBox *>("draw")->isChecked();
            hint = dialog->findChild<QLabel *>("hint")->text();
            auto *edit = dialog->findChild<QLineEdit *>("deviations");
            if (!list.isEmpty()) {
                edit->selectAll();
                QTest::keyClick(edit, Qt::Key_Delete);
                QTest::keyClicks(edit, list);
            }
            auto *box = dialog->findChild<QCheckBox *>("draw");
            if (draw && box->isChecked() != *draw)
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
            auto *buttons = dialog->findChild<QDialogButtonBox *>();
            QTest::mouseClick(buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                              Qt::LeftButton);
            auto *problemLabel = dialog->findChild<QLabel *>("problem");
            problem =
                dialog->isVisible() && problemLabel->isVisible() ? problemLabel->text() : QString();
            if (dialog->isVisible())
                dialog->reject(); // as the user gives up
        });
    }

    // Runs the dialog once, answered as `answer` does; false when it did not show as expected.
    bool useDialog(const QString &list, std::optional<bool> draw, bool ok)
    {
        ModalScript script;
        answer(script, list, draw, ok);
        return openCheckRings() && script.finished() && script.unexpected.isEmpty();
    }

    QString shownList;
    bool shownOn = false;
    QString hint;
    QString problem;
};

void TestCheckRingsWindow::dialogTurnsThemOn()
{
    QVERIFY(useDialog("-1, 0, +1", std::nullopt, true)); // typing ticks the box
    QCOMPARE(shownList, QStringLiteral("-1, -0.5, 0, +0.5, +1"));
    QVERIFY(!shownOn); // off at start-up
    QCOMPARE(hint, strobe::checkListHint());
    QCOMPARE(problem, QString());
    QCOMPARE(form->checkRings(), (std::vector<double>{-1, 0, 1}));

    // Three rings at 44.55, 45 and 45.45 rpm: 134.68, 133.33 and 132.01 bands, read back
    // from the drawing area's pixels, each with its label at the bottom.
    const QImage area = paintBox();
    const QList<double> bands{6000 / 44.55, 6000 / 45.0, 6000 / 45.45};
    for (int k = 0; k < 3; ++k) {
        const RingReading ring = readRing(area, 236, 236 - 12 * (2.5 * k + 2), 25);
        QVERIFY2(std::abs(ring.bands - bands[k]) < 0.15, qPrintable(QString::number(ring.bands)));
        QVERIFY(ring.label);
    }
    // No fourth ring inside.
    QCOMPARE(ringprobe::darkRuns(area, {236, 236}, 236 - 12 * (2.5 * 3 + 2)).size(), 0);
    // The speeds line, three text heights under the middle, lists the standing speeds; it is
    // written only with the dual option.
    const auto speedsLine = [this] {
        const QImage image = paintBox();
        for (int y = 280; y < 304; ++y)
            if (ringprobe::darkInRow(image, y, 136, 336))
                return true;
        return false;
    };
    QCOMPARE(form->disc().sRingSpeeds, QStringLiteral("44.550 rpm, 45.000 rpm, 45.450 rpm"));
    QVERIFY(!speedsLine());
    clickDualRing();
    QVERIFY(speedsLine());
    QCOMPARE(form->disc().sRingSpeeds, QStringLiteral("44.550 rpm, 45.000 rpm, 45.450 rpm"));
    QVERIFY(std::abs(readRing(paintBox(), 236, 212, 25).bands - bands[0]) < 0.15); // no dual pair

    // Asked again, the dialog shows the rings as they are.
    QVERIFY(useDialog({}, std::nullopt, false));
    QCOMPARE(shownList, QStringLiteral("-1, 0, +1"));
    QVERIFY(shownOn);
}

void TestCheckRingsWindow::dialogRefusesWhatCannotBeDrawn_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("problem");
    QTest::newRow("six rings") << "-3, -2, -1, 0, 1, 2"
                               << "6 speed-check rings do not fit on this disc with the title "
                                  "\u201c45 rpm @ 50 Hz\u201d: at most 5 do.";
    QTest::newRow("comma decimal") << "-0,5, 0,5"
                                   << "\"0\" is given twice.";
    QTest::newRow("too far") << "15"
                             << "\"15\" lies outside -10 to +10.";
    QTest::newRow("empty") << " "
                           << "The list is empty: give at least one deviation.";
}

void TestCheckRingsWindow::dialogRefusesWhatCannotBeDrawn()
{
    QFETCH(QString, list);
    QFETCH(QString, problem);
    QVERIFY(useDialog(list, true, true));
    QCOMPARE(this->problem, problem);
    QVERIFY(form->checkRings().empty()); // given up: nothing changed
}

void TestCheckRingsWindow::cancelAndTurnOff()
{
    QVERIFY(useDialog("1, 2", std::nullopt, false));
    QVERIFY(form->checkRings().empty());
    QVERIFY(useDialog("2", std::nullopt, true));
    QCOMPARE(form->checkRings(), std::vector<double>{2});
    // Unticking the box turns them off, whatever the list holds.
    QVERIFY(useDialog("oops", false, true));
    QVERIFY(form->checkRings().empty());
    // The disc is the start-up one again: 131 wedges.
    QCOMPARE(ringprobe::darkRuns(paintBox(), {236, 236}, 212).size(), 131);
}

void TestCheckRingsWindow::notOfferedForTwoSpeeds()
{
    QCOMPARE(checkRingsItem()->text(), QStringLiteral("Speed-&check rings\u2026"));
    QVERIFY(useDialog("1", std::nullopt, true));
    QVERIFY(chooseItem(child<QComboBox>("cbType"), strobe::Rpm33And45));
    QVERIFY(!checkRingsItem()->isEnabled());
    QVERIFY(!openCheckRings()); // a click on the item does nothing
    // The disc of two speeds is drawn as ever: 180 bands, then 131.
    QCOMPARE(ringprobe::darkRuns(paintBox(), {236, 236}, 212).size(), 180);
    QCOMPARE(ringprobe::darkRuns(paintBox(), {236, 236}, 182).size(), 131);
    QVERIFY(chooseItem(child<QComboBox>("cbType"), strobe::Rpm45));
    QVERIFY(checkRingsItem()->isEnabled());
    const RingReading ring = readRing(paintBox(), 236, 212, 25);
    QVERIFY(std::abs(ring.bands - 6000 / 45.45) < 0.15);
}

// Five rings fit under "45 rpm @ 50 Hz", but not under the longer title of a fixed-rate lamp:
// the window refuses the disc as it refuses a ring the lamp cannot show.
void TestCheckRingsWindow::titleThatNoLongerFits()
{
    QVERIFY(useDialog("-1, -0.5, 0, 0.5, 1", std::nullopt, true));
    QCOMPARE(form->checkRings().size(), std::size_t(5));
    QVERIFY(child<QPushButton>("btnSave")->isEnabled());

    QSignalSpy status(form.get(), &TForm1::statusMessage);
    form->setLedLamp(); // "45 rpm @ 50 flashes/s"
    QCOMPARE(status.count(), 1);
    const QString refusal = status.last().first().toString();
    QVERIFY2(refusal.startsWith("5 speed-check rings do not fit on this disc with the title "
                                "\u201c45 rpm @ 50 flashes/s\u201d: at most "),
             qPrintable(refusal));
    QCOMPARE(form->refusal().value_or(strobe::Refusal{}).words, refusal);
    QVERIFY(!child<QPushButton>("btnSave")->isEnabled());
    QVERIFY(!child<QPushButton>("btnPrint")->isEnabled());
    QCOMPARE(ringprobe::darkBounds(paintBox().convertToFormat(QImage::Format_RGB32)), QRect());

    form->setMainsLamp();
    QCOMPARE(status.last().first().toString(), QString());
    QVERIFY(child<QPushButton>("btnSave")->isEnabled());
}

// Five rings leave no room for the speeds line of five speeds: ticking the dual option
// refuses them as a rejected entry is refused, and unticking it draws them again.
void TestCheckRingsWindow::speedsLineThatDoesNotFit()
{
    QVERIFY(useDialog("-1, -0.5, 0, 0.5, 1", std::nullopt, true));
    QSignalSpy status(form.get(), &TForm1::statusMessage);
    clickDualRing();
    QCOMPARE(status.count(), 1);
    QCOMPARE(status.last().first().toString(),
             QStringLiteral("5 speed-check rings do not fit on this disc with the title "
                            "\u201c45 rpm @ 50 Hz\u201d and the speeds line: at most 3 do"));
    QVERIFY(!child<QPushButton>("btnSave")->isEnabled());
    QCOMPARE(ringprobe::darkBounds(paintBox().convertToFormat(QImage::Format_RGB32)), QRect());

    clickDualRing();
    QCOMPARE(status.last().first().toString(), QString());
    QVERIFY(child<QPushButton>("btnSave")->isEnabled());
    QVERIFY(std::abs(readRing(paintBox(), 236, 212, 25).bands - 6000 / 44.55) < 0.15);
}

void TestCheckRingsWindow::savedFileReadBack()
{
    QVERIFY(useDialog("-2, 0.5, 3", std::nullopt, true));
    QTemporaryDir dir;
    ModalScript save;
    save.then<QFileDialog>([&dir](QFileDialog *dialog) {
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QTest::keyClicks(edit, dir.filePath("check.bmp"));
        QTest::keyClick(edit, Qt::Key_Return);
    });
    QTest::mouseClick(child<QPushButton>("btnSave"), Qt::LeftButton);
    QVERIFY(save.finished());
    QVERIFY(save.unexpected.isEmpty());

    const QImage image(dir.filePath("check.bmp"));
    QCOMPARE(image.size(), QSize(4096, 4096));
    const QList<double> deviations{-2, 0.5, 3};
    for (int k = 0; k < 3; ++k) {
        const double bands = 6000 / (45 * (1 + deviations[k] / 100));
        const RingReading ring = readRing(image, 2048, 2048 - 75 * (2.5 * k + 2), 10);
        QVERIFY2(std::abs(ring.bands - bands) < 0.01, qPrintable(QString::number(ring.bands)));
        QVERIFY(ring.label);
    }
    QCOMPARE(ringprobe::darkRuns(image, {2048, 2048}, 2048 - 75 * (2.5 * 3 + 2)).size(), 0);
}

QTEST_MAIN(TestCheckRingsWindow)
#include "tst_checkringswindow.moc"
