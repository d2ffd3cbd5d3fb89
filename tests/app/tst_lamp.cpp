#include "comboclick.h"
#include "dialogdriver.h"
#include "formtest.h"
#include "lamp.h"
#include "ringprobe.h"
#include "titles.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using Answer = InputDialogDriver::Answer;

// The lamp and the fine-ring option of the window, through its public slots and dialogs.
class TestLamp : public QObject, private FormTest
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(openForm()); }
    void cleanup() { closeForm(); }

    void titlesFollowTheLamp_data();
    void titlesFollowTheLamp();
    void fixedRateDialog();
    void rateShownAgain_data();
    void rateShownAgain();
    void refusedRing();
    void customBandsUnderAStrobe();
    void fineRings();
    void fineRingsWarnUnderALongLight_data();
    void fineRingsWarnUnderALongLight();

private:
    // Sets the lamp a row names: "mains", "led", or a rate typed into the dialog.
    bool chooseLamp(const QString &lamp)
    {
        if (lamp == QLatin1String("mains"))
            form->setMainsLamp();
        else if (lamp == QLatin1String("led"))
            form->setLedLamp();
        else {
            driver.answer(Answer::TypeThenOk, lamp);
            return form->chooseFixedRateLamp() && driver.answered();
        }
        return true;
    }
    int wedges() const
    {
        return int(ringprobe::darkRuns(paintBox(), kDiscCentre, kRing0Radius).size());
    }
    bool areaIsEmpty() const
    {
        const QImage image = paintBox().convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != qRgb(255, 255, 255))
                    return false;
        return true;
    }
    QComboBox *cbType() const { return child<QComboBox>("cbType"); }
    QComboBox *cbHz() const { return child<QComboBox>("cbHz"); }
    bool commandsEnabled() const
    {
        return child<QPushButton>("btnPrint")->isEnabled() &&
               child<QPushButton>("btnSave")->isEnabled();
    }

    InputDialogDriver driver;
};

void TestLamp::titlesFollowTheLamp_data()
{
    QTest::addColumn<int>("hz"); // list index of the mains, chosen first
    QTest::addColumn<QString>("lamp");
    QTest::addColumn<QString>("lampTitle"); // the start-up title after the lamp change
    QTest::addColumn<int>("type");          // then chosen in the list
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("wedges");
    QTest::addColumn<QString>("otherMains"); // the title after choosing the other mains

    QTest::newRow("LED on 50 Hz") << 0 << "led"
                                  << "45 rpm @ 50 flashes/s" << int(strobe::Rpm45)
                                  << "45 rpm @ 50 flashes/s" << 65 << "45 rpm @ 60 flashes/s";
    QTest::newRow("LED on 60 Hz") << 1 << "led"
                                  << "45 rpm @ 60 flashes/s" << int(strobe::Rpm33)
                                  << "33.3 rpm @ 60 flashes/s" << 108 << "33.3 rpm @ 50 flashes/s";
    QTest::newRow("strobe at 62.5")
        << 0 << "62.5"
        << "45 rpm @ 62.5 flashes/s" << int(strobe::Rpm45) << "45 rpm @ 62.5 flashes/s" << 81 << "";
    QTest::newRow("strobe at 120 on 50 Hz")
        << 0 << "120"
        << "45 rpm @ 120 flashes/s" << int(strobe::Rpm45) << "45 rpm @ 120 flashes/s" << 160 << "";
    QTest::newRow("mains lamp again") << 1 << "mains"
                                      << "45 rpm @ 60 Hz" << int(strobe::Rpm33)
                                      << "33.3 rpm @ 60 Hz" << 216 << "33.3 rpm @ 50 Hz";
}

void TestLamp::titlesFollowTheLamp()
{
    QFETCH(int, hz);
    QFETCH(QString, lamp);
    QFETCH(QString, lampTitle);
    QFETCH(int, type);
    QFETCH(QString, title);
    QFETCH(int, wedges);
    QFETCH(QString, otherMains);

    if (hz != 0)
        QVERIFY(chooseItem(cbHz(), hz));
    QSignalSpy changed(form.get(), &TForm1::lampChanged);
    QVERIFY(chooseLamp(lamp));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(form->disc().sTitle, lampTitle);
    const bool fixedRate = form->lamp().kind == strobe::LampKind::FixedRate;
    QCOMPARE(cbHz()->isEnabled(), !fixedRate);

    // The type handler enables cbHz, except while a fixed rate holds.
    QVERIFY(chooseItem(cbType(), type));
    QCOMPARE(form->disc().sTitle, title);
    QCOMPARE(cbHz()->isEnabled(), !fixedRate);
    QVERIFY(commandsEnabled());
    if (wedges <= 200) // finer rings do not resolve at 96 dpi
        QCOMPARE(this->wedges(), wedges);
    else
        QCOMPARE(qint64(form->disc().fBands + 0.5) - form->disc().iGapBands, wedges);

    if (!fixedRate) {
        QVERIFY(chooseItem(cbHz(), 1 - hz));
        QCOMPARE(form->disc().sTitle, otherMains);
    }
    form->setMainsLamp();
    QVERIFY(cbHz()->isEnabled());
    const int mains = strobe::mainsFrequencies().at(cbHz()->currentIndex());
    QCOMPARE(form->disc().sTitle, strobe::titleForMains(title, mains));
}

void TestLamp::fixedRateDialog()
{
    QSignalSpy changed(form.get(), &TForm1::lampChanged);
    QSignalSpy status(form.get(), &TForm1::statusMessage);

    driver.answer(Answer::Cancel);
    QVERIFY(!form->chooseFixedRateLamp());
    QVERIFY(driver.answered());
    QCOMPARE(driver.caption, QStringLiteral("Strobe at a fixed rate"));
    QCOMPARE(driver.prompt, QStringLiteral("Flashes per second: "));
    QCOMPARE(driver.shownText, QStringLiteral("100"));
    QCOMPARE(driver.hint, QStringLiteral("1 to 10000, with a point as the decimal separator"));
    QVERIFY(driver.hintBelowField);
    QCOMPARE(form->lamp(), strobe::Lamp{}); // cancelled: the lamp stays
    QCOMPARE(changed.count(), 1);
    QCOMPARE(status.count(), 0);

    driver.answer(Answer::TypeThenOk, QStringLiteral("0.5"));
    QVERIFY(!form->chooseFixedRateLamp());
    QCOMPARE(form->lamp(), strobe::Lamp{});
    QCOMPARE(form->disc().sTitle, QStringLiteral("45 rpm @ 50 Hz"));
    QCOMPARE(status.count(), 1);
    QCOMPARE(
        status.last().first().toString(),
        QStringLiteral("\u201c0.5\u201d is not a flash rate; use 1 to 10000 flashes a second"));

    driver.answer(Answer::TypeThenOk, QStringLiteral("62.5"));
    QVERIFY(form->chooseFixedRateLamp());
    QCOMPARE(form->lamp(), (strobe::Lamp{strobe::LampKind::FixedRate, 62.5}));
    QCOMPARE(changed.count(), 3);
    QCOMPARE(changed.last().first().value<strobe::Lamp>().rate, 62.5);
    // Asked again, the dialog starts from the rate in use.
    driver.answer(Answer::Escape);
    QVERIFY(!form->chooseFixedRateLamp());
    QCOMPARE(driver.shownText, QStringLiteral("62.5"));
    QCOMPARE(form->lamp().rate, 62.5);
}

void TestLamp::rateShownAgain_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown"); // when the dialog is opened again
    QTest::newRow("tenths") << "100.1"
                            << "100.1";
    QTest::newRow("many decimals") << "33.333333333"
                                   << "33.333333333";
    QTest::newRow("trailing zeros") << "62.50"
                                    << "62.5";
    QTest::newRow("the most") << "10000"
                              << "10000";
    QTest::newRow("the least") << "1"
                               << "1";
}

// Opened again, the dialog shows the rate in use as briefly as it reads back the same.
void TestLamp::rateShownAgain()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QVERIFY(chooseLamp(typed));
    const double rate = form->lamp().rate;
    driver.answer(Answer::Escape);
    QVERIFY(!form->chooseFixedRateLamp());
    QCOMPARE(driver.shownText, shown);
    QCOMPARE(strobe::parseFlashRate(shown), std::optional<double>(rate));
}

// A ring that needs more than 1000 bands is refused as a typed value is: a beep, no disc,
// no commands, and here the reason.
void TestLamp::refusedRing()
{
    QSignalSpy status(form.get(), &TForm1::statusMessage);
    QVERIFY(chooseLamp(QStringLiteral("300")));
    QVERIFY(status.isEmpty());
    QVERIFY(chooseItem(cbType(), strobe::Rpm16));
    const QString reason =
        QStringLiteral("16.66 rpm at 300 flashes/s needs 1080 bands; at most 1000 can be drawn");
    QCOMPARE(status.count(), 1);
    QCOMPARE(status.last().first().toString(), reason);
    QCOMPARE(form->refusal().value_or(strobe::Refusal{}).words, reason);
    QCOMPARE(form->disc().sTitle, QStringLiteral("16.66 rpm @ 300 flashes/s"));
    QCOMPARE(cbType()->currentIndex(), int(strobe::Rpm16));
    QVERIFY(!child<QPushButton>("btnPrint")->isEnabled());
    QVERIFY(!child<QPushButton>("btnSave")->isEnabled());
    QVERIFY(areaIsEmpty());
    child<QWidget>("PaintBox1")->update();
    QTest::qWait(20);
    QVERIFY(areaIsEmpty());

    // A lamp that can show it brings the disc back and clears the reason.
    QVERIFY(chooseLamp(QStringLiteral("120")));
    QCOMPARE(form->refusal().value_or(strobe::Refusal{}).words, QString());
    QCOMPARE(status.last().first().toString(), QString());
    QVERIFY(commandsEnabled());
    QCOMPARE(form->disc().sTitle, QStringLiteral("16.66 rpm @ 120 flashes/s"));
    QVERIFY(!areaIsEmpty());
    QCOMPARE(form->disc().fBands, 432.0);
}

void TestLamp::customBandsUnderAStrobe()
{
    QVERIFY(chooseLamp(QStringLiteral("300")));
    driver.answer(Answer::TypeThenOk, QStringLiteral("1000"));
    QVERIFY(chooseItem(cbType(), strobe::CustomBands));
    QVERIFY(driver.answered());
    QCOMPARE(driver.shownText, QStringLiteral("540"));
    QCOMPARE(driver.hint, QStringLiteral("3 to 1000, or hexadecimal as $B4"));
    QCOMPARE(form->disc().sTitle, QStringLiteral("18.000 rpm @ 300 flashes/s"));
    QCOMPARE(form->disc().fRpm, 18.0);
    QCOMPARE(form->disc().fBands, 1000.0);
    QVERIFY(commandsEnabled());

    // Under the mains lamp the limit of 500 holds again: 1000 bands stay refused.
    form->setMainsLamp();
    driver.answer(Answer::TypeThenOk, QStringLiteral("1000"));
    QSignalSpy rejected(form.get(), &TForm1::customEntryRejected);
    QVERIFY(chooseItem(cbType(), strobe::CustomBands));
    QCOMPARE(driver.shownText, QStringLiteral("180"));
    QCOMPARE(rejected.count(), 1);
}

void TestLamp::fineRings()
{
    QVERIFY(chooseLamp(QStringLiteral("led")));
    QCOMPARE(wedges(), 65);
    QVERIFY(!form->fineRings());
    form->setFineRings(true);
    QVERIFY(form->fineRings());
    // 66.67 bands at 50 flashes/s; 200 bands move three pitches a flash at exactly 45.
    QCOMPARE(wedges(), 200);
    QCOMPARE(form->disc().iGapBands, 0);
    QCOMPARE(form->disc().sRingSpeeds, QStringLiteral("45.000 rpm"));
    QCOMPARE(form->description().selection.fineRings, true);
    form->setFineRings(false);
    QCOMPARE(wedges(), 65);
}

void TestLamp::fineRingsWarnUnderALongLight_data()
{
    QTest::addColumn<QString>("lamp");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("warning"); // empty: none

    const QString need =
        QStringLiteral(": they need the short flashes of a strobe at a fixed rate");
    // 45 rpm has fine rings of 400 bands under 100 flashes, 200 under 50; 33.3 rpm is exact
    // and has none; under a strobe's short flash they stand sharp.
    QTest::newRow("mains lamp") << "mains" << int(strobe::Rpm45)
                                << "Fine rings blur to an even grey under the mains lamp" + need;
    QTest::newRow("LED lamp") << "led" << int(strobe::Rpm45)
                              << "Fine rings blur to an even grey under an LED lamp lit for half "
                                 "of each cycle" +
                                     need;
    QTest::newRow("no fine ring drawn") << "mains" << int(strobe::Rpm33) << "";
    QTest::newRow("a strobe") << "150" << int(strobe::Rpm45) << "";
}

// Fine rings drawn for a lamp that lights much of each flash period blur to grey: the disc is
// drawn as asked, and the status line warns and names the lamp they need, until the option
// goes off.
void TestLamp::fineRingsWarnUnderALongLight()
{
    QFETCH(QString, lamp);
    QFETCH(int, type);
    QFETCH(QString, warning);
    QVERIFY(chooseLamp(lamp));
    if (type != cbType()->currentIndex())
        QVERIFY(chooseItem(cbType(), type));
    QSignalSpy status(form.get(), &TForm1::statusMessage);
    form->setFineRings(true);
    QVERIFY(commandsEnabled());
    QVERIFY(!areaIsEmpty());
    QCOMPARE(status.isEmpty() ? QString() : status.last().first().toString(), warning);
    QCOMPARE(form->refusal().value_or(strobe::Refusal{}).words, QString());

    form->setFineRings(false);
    QCOMPARE(status.isEmpty() ? QString() : status.last().first().toString(), QString());
}

QTEST_MAIN(TestLamp)
#include "tst_lamp.moc"
