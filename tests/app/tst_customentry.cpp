#include "comboclick.h"
#include "dialogdriver.h"
#include "formtest.h"
#include "ringprobe.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>

using Answer = InputDialogDriver::Answer;

// Lets Answer be the type of a test data column, for addColumn and QFETCH.
Q_DECLARE_METATYPE(Answer)

// The custom speed and band count entries, driven through their dialog.
class TestCustomEntry : public QObject, private FormTest
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void entry_data();
    void entry();
    void rejectionLeavesNoType();
    void statusLineSaysWhy_data();
    void statusLineSaysWhy();
    void customBandsKeepTheirSpeedOnMainsChange();
    void choosingTheShownCustomTypeAsksAgain();

private:
    // Chooses a strobe type in the list and answers the dialog that comes up.
    bool chooseCustom(int type, Answer how, const QString &text = {})
    {
        // The answer must be set before the choice, since the dialog comes up while the item is
        // being chosen. The result is true only if the item was chosen and the dialog was
        // answered.
        driver.answer(how, text);
        return chooseItem(child<QComboBox>("cbType"), type) && driver.answered();
    }
    bool areaIsEmpty() const
    {
        // In RGB32 a pixel reads back with alpha 255, as qRgb gives it, so white compares equal
        // whatever format was grabbed.
        const QImage image = paintBox().convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != qRgb(255, 255, 255))
                    return false;
        return true;
    }

    InputDialogDriver driver;
};

// Qt Test runs this before each test function and each data row, so every row gets its own call to
// openForm.
void TestCustomEntry::init()
{
    QVERIFY(openForm());
}

void TestCustomEntry::cleanup()
{
    closeForm();
}

void TestCustomEntry::entry_data()
{
    // Index 0 is 50 Hz and index 1 is 60 Hz, as the expected titles show.
    QTest::addColumn<int>("hz"); // list index of the mains
    QTest::addColumn<int>("type");
    QTest::addColumn<Answer>("how");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title"); // empty: rejected
    // The bands round the ring less any gap. At 50 Hz the count is 6000 / rpm: 45 rpm gives
    // 133.33, rounded to 133, and a gap of 2 leaves 131 wedges.
    QTest::addColumn<int>("wedges");
    QTest::addColumn<double>("rpm"); // the speed drawn for

    const int rpm = strobe::CustomRpm;
    const int bands = strobe::CustomBands;
    // Cancelling is not a refusal: the disc is drawn for the default speed, as if OK had been
    // clicked.
    QTest::newRow("speed cancelled") << 0 << rpm << Answer::Cancel << ""
                                     << "33.33333 rpm @ 50 Hz" << 180 << 33.33333;
    QTest::newRow("speed default") << 0 << rpm << Answer::Ok << ""
                                   << "33.33333 rpm @ 50 Hz" << 180 << 33.33333;
    // Both limits, 10 and 500 rpm, are themselves accepted; the rows for 9.99 and 500.01 lie just
    // outside them.
    QTest::newRow("10 rpm") << 0 << rpm << Answer::TypeThenOk << "10"
                            << "10 rpm @ 50 Hz" << 600 << 10.0;
    QTest::newRow("500 rpm") << 0 << rpm << Answer::TypeThenOk << "500"
                             << "500 rpm @ 50 Hz" << 12 << 500.0;
    // A leading blank is accepted and even kept in the title, whereas a trailing one is refused
    // further down.
    QTest::newRow("leading blank") << 0 << rpm << Answer::TypeThenOk << " 45"
                                   << " 45 rpm @ 50 Hz" << 131 << 45.0;
    QTest::newRow("9.99 rpm") << 0 << rpm << Answer::TypeThenOk << "9.99"
                              << "" << 0 << 0.0;
    QTest::newRow("500.01 rpm") << 0 << rpm << Answer::TypeThenOk << "500.01"
                                << "" << 0 << 0.0;
    QTest::newRow("comma") << 0 << rpm << Answer::TypeThenOk << "45,5"
                           << "" << 0 << 0.0;
    QTest::newRow("trailing blank") << 0 << rpm << Answer::TypeThenOk << "45 "
                                    << "" << 0 << 0.0;
    QTest::newRow("empty speed") << 0 << rpm << Answer::TypeThenOk << ""
                                 << "" << 0 << 0.0;

    // Escape keeps the default count, which follows the mains so that the speed is the same: 6000
    // / 180 and 7200 / 216 are both 33.333 rpm.
    QTest::newRow("bands escaped @ 50") << 0 << bands << Answer::Escape << ""
                                        << "33.333 rpm @ 50 Hz" << 180 << 100.0 / 3;
    QTest::newRow("bands escaped @ 60") << 1 << bands << Answer::Escape << ""
                                        << "33.333 rpm @ 60 Hz" << 216 << 100.0 / 3;
    QTest::newRow("500 bands") << 0 << bands << Answer::TypeThenOk << "500"
                               << "12.000 rpm @ 50 Hz" << 500 << 12.0;
    QTest::newRow("501 bands") << 0 << bands << Answer::TypeThenOk << "501"
                               << "" << 0 << 0.0;
    QTest::newRow("negative bands") << 0 << bands << Answer::TypeThenOk << "-180"
                                    << "" << 0 << 0.0;
    QTest::newRow("no bands") << 0 << bands << Answer::TypeThenOk << "0"
                              << "" << 0 << 0.0;
    // The 500 rpm limit of the speed entry does not apply to band counts: one band means 6000 rpm,
    // written with a thousands separator.
    QTest::newRow("one band") << 0 << bands << Answer::TypeThenOk << "1"
                              << "6,000.000 rpm @ 50 Hz" << 1 << 6000.0;
    // Hexadecimal B4 is 11 * 16 + 4 = 180.
    QTest::newRow("hex bands") << 0 << bands << Answer::TypeThenOk << "$B4"
                               << "33.333 rpm @ 50 Hz" << 180 << 100.0 / 3;
    // 6000 / 49 is not a whole speed, and the disc gets a gap of 2 bands: 49 - 2 = 47 wedges.
    QTest::newRow("49 bands, inexact") << 0 << bands << Answer::TypeThenOk << "49"
                                       << "122.449 rpm @ 50 Hz" << 47 << 6000.0 / 49;
}

void TestCustomEntry::entry()
{
    QFETCH(int, hz);
    QFETCH(int, type);
    QFETCH(Answer, how);
    QFETCH(QString, text);
    QFETCH(QString, title);
    QFETCH(int, wedges);
    QFETCH(double, rpm);

    if (hz != 0)
        QVERIFY(chooseItem(child<QComboBox>("cbHz"), hz));
    QSignalSpy rejected(form.get(), &TForm1::customEntryRejected);
    QVERIFY(chooseCustom(type, how, text));

    QCOMPARE(driver.caption, QStringLiteral("Custom strobe disc"));
    QVERIFY(driver.hintBelowField);
    if (type == strobe::CustomRpm) {
        QCOMPARE(driver.prompt, QStringLiteral("Rpm: "));
        QCOMPARE(driver.shownText, QStringLiteral("33.33333"));
        QCOMPARE(driver.hint, QStringLiteral("10 to 500, with a point as the decimal separator"));
    } else {
        QCOMPARE(driver.prompt, QStringLiteral("No of bands: "));
        QCOMPARE(driver.shownText, hz == 0 ? QStringLiteral("180") : QStringLiteral("216"));
        QCOMPARE(driver.hint, QStringLiteral("1 to 500, or hexadecimal as $B4"));
    }

    if (title.isEmpty()) {
        QCOMPARE(rejected.count(), 1);
        QCOMPARE(child<QComboBox>("cbType")->currentIndex(), -1);
        QVERIFY(areaIsEmpty());
        return;
    }
    QCOMPARE(rejected.count(), 0);
    QCOMPARE(child<QComboBox>("cbType")->currentIndex(), type);
    QCOMPARE(form->disc().sTitle, title);
    QCOMPARE(form->disc().fRpm, rpm);
    QVERIFY(child<QPushButton>("btnPrint")->isEnabled());
    const strobe::DiscFields disc = form->disc();
    QCOMPARE(qint64(disc.fBands + 0.5) - disc.iGapBands, wedges);
    // Finer rings than this do not resolve at 96 dpi.
    if (wedges <= 200)
        QCOMPARE(ringprobe::darkRuns(paintBox(), kDiscCentre, kRing0Radius).size(), wedges);
}

void TestCustomEntry::rejectionLeavesNoType()
{
    QVERIFY(chooseCustom(strobe::CustomRpm, Answer::TypeThenOk, QStringLiteral("abc")));
    QCOMPARE(child<QComboBox>("cbType")->currentIndex(), -1);
    QVERIFY(!child<QPushButton>("btnPrint")->isEnabled());
    QVERIFY(!child<QPushButton>("btnSave")->isEnabled());
    QVERIFY(areaIsEmpty());

    // Mains and dual-ring changes draw nothing while no type is selected.
    QVERIFY(chooseItem(child<QComboBox>("cbHz"), 1));
    QVERIFY(areaIsEmpty());
    clickDualRing();
    QVERIFY(areaIsEmpty());
    // A forced repaint must leave the area empty as well; the wait lets the paint event arrive.
    child<QWidget>("PaintBox1")->update();
    QTest::qWait(20);
    QVERIFY(areaIsEmpty());
    QVERIFY(!child<QPushButton>("btnSave")->isEnabled());

    // Choosing a type again leaves the state.
    QVERIFY(chooseItem(child<QComboBox>("cbType"), strobe::Rpm45));
    // The mains change made while no type was selected still counts: the title says 60 Hz, and
    // 7200 / 45 = 160 wedges close the ring without a gap.
    QCOMPARE(form->disc().sTitle, QStringLiteral("45 rpm @ 60 Hz"));
    QVERIFY(child<QPushButton>("btnPrint")->isEnabled());
    QVERIFY(child<QPushButton>("btnSave")->isEnabled());
    QCOMPARE(ringprobe::darkRuns(paintBox(), kDiscCentre, kRing0Radius).size(), 160);
}

void TestCustomEntry::statusLineSaysWhy_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("said");
    // The enumerators are cast because the column is declared as int and Qt Test requires the
    // streamed type to match it.
    QTest::newRow("a comma") << int(strobe::CustomRpm) << "33,5"
                             << "\u201c33,5\u201d is not a number: the decimal separator is a "
                                "point";
    // A number out of range is told which limit it passed, while text that is not a number gets
    // the accepted form instead.
    QTest::newRow("too slow") << int(strobe::CustomRpm) << "9.99"
                              << "\u201c9.99\u201d is refused: the speed is below 10 rpm";
    QTest::newRow("a trailing blank") << int(strobe::CustomRpm) << "45 "
                                      << "\u201c45 \u201d is not a number; use 10 to 500, with "
                                         "a point as the decimal separator";
    QTest::newRow("too many bands") << int(strobe::CustomBands) << "501"
                                    << "\u201c501\u201d is refused: more than 500 bands";
}

// A refused value keeps the beep and the empty disc, and the status line under the disc
// says why, until the next disc is drawn.
void TestCustomEntry::statusLineSaysWhy()
{
    QFETCH(int, type);
    QFETCH(QString, typed);
    QFETCH(QString, said);
    QSignalSpy rejected(form.get(), &TForm1::customEntryRejected);
    QVERIFY(chooseCustom(type, Answer::TypeThenOk, typed));
    QCOMPARE(rejected.count(), 1);
    QVERIFY(areaIsEmpty());
    // The status bar may appear or vanish only once events are processed, so its visibility is
    // polled.
    QTRY_VERIFY(form->statusBar()->isVisible());
    QCOMPARE(child<QLabel>("lblStatus")->text(), said);

    QVERIFY(chooseItem(child<QComboBox>("cbType"), strobe::Rpm45));
    QTRY_VERIFY(!form->statusBar()->isVisible());
    QVERIFY(!areaIsEmpty());
}

void TestCustomEntry::customBandsKeepTheirSpeedOnMainsChange()
{
    QVERIFY(chooseCustom(strobe::CustomBands, Answer::TypeThenOk, QStringLiteral("180")));
    QCOMPARE(form->disc().sTitle, QStringLiteral("33.333 rpm @ 50 Hz"));
    // No answer is armed here, as the mains change must keep the custom speed without opening the
    // dialog.
    QVERIFY(chooseItem(child<QComboBox>("cbHz"), 1)); // no new question
    QCOMPARE(form->disc().sTitle, QStringLiteral("33.333 rpm @ 60 Hz"));
    // The speed stays and the count follows the mains: 180 * 60 / 50 = 216.
    QCOMPARE(ringprobe::darkRuns(paintBox(), kDiscCentre, kRing0Radius).size(), 216);
}

void TestCustomEntry::choosingTheShownCustomTypeAsksAgain()
{
    QVERIFY(chooseCustom(strobe::CustomRpm, Answer::TypeThenOk, QStringLiteral("45")));
    QCOMPARE(form->disc().sTitle, QStringLiteral("45 rpm @ 50 Hz"));
    // The type is already selected, so the list's index does not change; the dialog must come from
    // the act of choosing, or chooseCustom returns false.
    QVERIFY(chooseCustom(strobe::CustomRpm, Answer::TypeThenOk, QStringLiteral("78.26")));
    QCOMPARE(form->disc().sTitle, QStringLiteral("78.26 rpm @ 50 Hz"));
    // 6000 / 78.26 is 76.67, rounded to 77 bands, of which a gap takes 2.
    QCOMPARE(ringprobe::darkRuns(paintBox(), kDiscCentre, kRing0Radius).size(), 75);
}

QTEST_MAIN(TestCustomEntry)
#include "tst_customentry.moc"
