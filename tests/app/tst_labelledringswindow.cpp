#include "checkringsdialog.h"
#include "comboclick.h"
#include "formtest.h"
#include "menuclick.h"
#include "modalscript.h"
#include "ringprobe.h"
#include "speedlibrary.h"
#include "speedlibrarydialog.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <cmath>

namespace {

ringprobe::RingReading readRing(const QImage &image, double radius, double skip)
{
    return ringprobe::readRing(image, kDiscCentre, radius, skip);
}

} // namespace

// Several speeds, lamp test rings and the speed library in the window: their dialogs and the
// discs they draw, read back from the drawing area's pixels.
class TestLabelledRingsWindow : public QObject, private FormTest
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

    void severalSpeeds();
    void speedsRefused_data();
    void speedsRefused();
    void lampTest_data();
    void lampTest();
    void libraryEntriesStandStill_data();
    void libraryEntriesStandStill();

private:
    QAction *action(const char *name) const { return child<QAction>(name); }
    bool chooseDisc(const char *item) const
    {
        return clickMenuItem(form.get(), child<QMenu>("menuDisc"), action(item));
    }
    // Runs the Several speeds dialog: types `list`, sets the narrow box, clicks OK; records
    // the problem it showed, if any, and gives up then.
    bool useSpeeds(const QString &list, bool narrow)
    {
        ModalScript script;
        script.then<SpeedsDialog>([=, this](SpeedsDialog *dialog) {
            auto *edit = dialog->findChild<QLineEdit *>("deviations");
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            QTest::keyClicks(edit, list); // typing ticks the box
            auto *box = dialog->findChild<QCheckBox *>("narrow");
            if (box->isChecked() != narrow)
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
            auto *buttons = dialog->findChild<QDialogButtonBox *>();
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
            auto *label = dialog->findChild<QLabel *>("problem");
            problem = dialog->isVisible() && label->isVisible() ? label->text() : QString();
            if (dialog->isVisible())
                dialog->reject();
        });
        return chooseDisc("actionSeveralSpeeds") && script.finished() &&
               script.unexpected.isEmpty();
    }
    // Chooses row `row` of the speed library with the mouse and clicks OK.
    bool useLibrary(int row)
    {
        ModalScript script;
        script.then<SpeedLibraryDialog>([row](SpeedLibraryDialog *dialog) {
            auto *list = dialog->findChild<QTreeWidget *>("speeds");
            QTreeWidgetItem *item = list->topLevelItem(row);
            list->scrollToItem(item);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(item).center());
            auto *buttons = dialog->findChild<QDialogButtonBox *>();
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        return chooseDisc("actionSpeedLibrary") && script.finished() && script.unexpected.isEmpty();
    }

    QString problem;
};

// 33 1/3, 45 and 78.26 rpm under 100 flashes: 180, 133.33 and 76.67 bands, each labelled in
// its gap, the disc titled for them; narrow rings lie a unit and a half apart.
void TestLabelledRingsWindow::severalSpeeds()
{
    QVERIFY(useSpeeds("33.3333333, 45, 78.26", false));
    QCOMPARE(problem, QString());
    QCOMPARE(form->description().title, QStringLiteral("Several speeds @ 50 Hz"));
    const QList<double> bands{180, 6000 / 45.0, 6000 / 78.26};
    QImage area = paintBox();
    for (int k = 0; k < 3; ++k) {
        const auto ring = readRing(area, 236 - 12 * (2.5 * k + 2), 40);
        QVERIFY2(std::abs(ring.bands - bands[k]) < 0.15, qPrintable(QString::number(ring.bands)));
        QVERIFY(ring.label);
    }
    QCOMPARE(ringprobe::darkRuns(area, kDiscCentre, 236 - 12 * (2.5 * 3 + 2)).size(), 0);

    QVERIFY(useSpeeds("16, 45, 78", true));
    area = paintBox();
    const QList<double> narrow{375, 6000 / 45.0, 6000 / 78.0};
    for (int k = 1; k < 3; ++k) { // 375 bands are too fine to read at 96 dpi
        const auto ring = readRing(area, 236 - 12 * (1.5 * k + 1.5), 40);
        QVERIFY2(std::abs(ring.bands - narrow[k]) < 0.15, qPrintable(QString::number(ring.bands)));
        QVERIFY(ring.label);
    }
    // Speed-check rings take their place: one list at a time.
    form->setCheckRings({0});
    QVERIFY(form->selection().speeds.empty());
    QCOMPARE(form->description().title, QStringLiteral("45 rpm @ 50 Hz"));
}

void TestLabelledRingsWindow::speedsRefused_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<bool>("narrow");
    QTest::addColumn<QString>("problem");

    // Ring k's white centre has a radius of 236 - Trunc((2.5 k + 3) x 12): 110 for ring 3, 80
    // for ring 4; the title's far corners lie 82 to 108 pixels off the middle.
    QTest::newRow("five") << "20, 30, 40, 50, 60" << false
                          << "5 speed rings do not fit on this disc with the title \u201cSeveral "
                             "speeds @ 50 Hz\u201d: at most 4 do; the first left out is 60 rpm.";
    QTest::newRow("not a number") << "45, fast" << false << "\"fast\" is not a number.";
    QTest::newRow("too slow") << "7" << false << "\"7\" rpm lies outside 8 to 500 rpm.";
    QStringList many;
    for (int rpm = 10; rpm <= 74; ++rpm)
        many.append(QString::number(rpm));
    QTest::newRow("65 speeds") << many.join(u',') << true
                               << "65 speeds are more than one disc takes: give at most 64.";
}

void TestLabelledRingsWindow::speedsRefused()
{
    QFETCH(QString, list);
    QFETCH(bool, narrow);
    QFETCH(QString, problem);
    QVERIFY(useSpeeds(list, narrow));
    QCOMPARE(this->problem, problem);
    QVERIFY(form->selection().speeds.empty()); // given up: nothing changed
}

void TestLabelledRingsWindow::lampTest_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QList<double>>("bands"); // 60 x F / S for F = 50, 60, 100, 120

    QTest::newRow("33 1/3") << int(strobe::Rpm33) << "33.3 rpm lamp test"
                            << QList<double>{90, 108, 180, 216};
    QTest::newRow("45") << int(strobe::Rpm45) << "45 rpm lamp test"
                        << QList<double>{3000 / 45.0, 80, 6000 / 45.0, 160};
    QTest::newRow("78.26") << int(strobe::Rpm78) << "78.26 rpm lamp test"
                           << QList<double>{3000 / 78.26, 3600 / 78.26, 6000 / 78.26, 7200 / 78.26};
}

// One ring per common flash rate, each labelled in its gap; off again, the start-up disc.
void TestLabelledRingsWindow::lampTest()
{
    QFETCH(int, type);
    QFETCH(QString, title);
    QFETCH(QList<double>, bands);
    QVERIFY(chooseItem(child<QComboBox>("cbType"), type));
    QVERIFY(!action("actionLampTest")->isChecked());
    QVERIFY(chooseDisc("actionLampTest"));
    QVERIFY(action("actionLampTest")->isChecked());
    QCOMPARE(form->description().title, title);
    const QImage area = paintBox();
    QCOMPARE(strobe::planDisc(form->selection(), 0).rings.size(), std::size_t(4));
    for (int k = 0; k < 4; ++k) {
        // Past the label's gap, which a curved label keeps within half the ring; a ring of
        // less than 4 pixels a pitch is too fine to count at 96 dpi (216 bands on ring 3).
        const double radius = 236 - 12 * (2.5 * k + 2);
        const auto ring = readRing(area, radius, 100);
        if (2 * M_PI * radius / bands[k] >= 4)
            QVERIFY2(std::abs(ring.bands - bands[k]) < 0.15,
                     qPrintable(QStringLiteral("ring %1: %2").arg(k).arg(ring.bands)));
        QVERIFY(ring.label);
    }
    QVERIFY(chooseDisc("actionLampTest"));
    QVERIFY(!action("actionLampTest")->isChecked());
    QVERIFY(!form->selection().lampTest);
    QCOMPARE(form->description().title,
             child<QComboBox>("cbType")->currentText() + QStringLiteral(" @ 50 Hz"));

    // Not for the disc of two speeds.
    QVERIFY(chooseItem(child<QComboBox>("cbType"), strobe::Rpm33And45));
    QVERIFY(!action("actionLampTest")->isEnabled());
}

void TestLabelledRingsWindow::libraryEntriesStandStill_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("led60"); // the LED lamp on 60 Hz: 60 flashes, else 100
    const auto &library = strobe::speedLibrary();
    for (int i = 0; i < int(library.size()); ++i) {
        QTest::newRow(qPrintable(library[std::size_t(i)].name + " rpm, mains 50 Hz")) << i << false;
        QTest::newRow(qPrintable(library[std::size_t(i)].name + " rpm, LED 60 Hz")) << i << true;
    }
}

// Each speed of the library draws a disc, titled with it, whose ring stands still at that
// speed: read from the count it is drawn with, to the thousandth the title's speed has, and
// where its pitch is wide enough, from the pixels.
void TestLabelledRingsWindow::libraryEntriesStandStill()
{
    QFETCH(int, row);
    QFETCH(bool, led60);
    if (led60) {
        QVERIFY(chooseItem(child<QComboBox>("cbHz"), 1));
        form->setLedLamp();
    }
    const double flashes = led60 ? 60 : 100;
    const strobe::LibrarySpeed &speed = strobe::speedLibrary()[std::size_t(row)];
    QVERIFY(useLibrary(row));
    QCOMPARE(child<QComboBox>("cbType")->currentIndex(), int(strobe::CustomRpm));
    QCOMPARE(form->description().title,
             speed.name + (led60 ? " rpm @ 60 flashes/s" : " rpm @ 50 Hz"));
    QCOMPARE(form->refusal(), QString());
    QVERIFY(child<QPushButton>("btnSave")->isEnabled());

    const strobe::StrobeDisc disc = form->disc();
    // A gap ring is drawn at its exact count; one without a gap at a whole count that shows
    // the speed to the thousandth, truncated (46 bands under 60 flashes: 78.2609 for 78.26).
    const double drawn = disc.iGapBands != 0 ? disc.fBands : std::round(disc.fBands);
    const double standing = 60 * flashes / drawn;
    QVERIFY2(std::abs(standing - speed.rpm) < 0.001,
             qPrintable(QStringLiteral("%1 bands stand at %2").arg(drawn).arg(standing)));
    const double exact = 60 * flashes / speed.rpm;
    if (exact <= 300) { // 4 pixels a pitch or more on ring 0
        const auto ring = readRing(paintBox(), kRing0Radius, 25);
        QVERIFY2(std::abs(ring.bands - exact) < 0.15, qPrintable(QString::number(ring.bands)));
    }
}

QTEST_MAIN(TestLabelledRingsWindow)
#include "tst_labelledringswindow.moc"
