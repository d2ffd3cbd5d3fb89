#include "customentry.h"
#include "lamp.h"
#include "localeprobe.h"
#include "titles.h"

#include <QTest>

using strobe::Lamp;
using strobe::LampKind;
using strobe::Rejection;
using strobe::Selection;

// QTest::addColumn and QFETCH pass values through Qt's metatype system, so both types are declared
// to it, at global scope and ahead of their first use in a table.
Q_DECLARE_METATYPE(Lamp)
Q_DECLARE_METATYPE(Rejection)

namespace {
// A value-initialised Lamp is the mains lamp, which is also what a Selection without a lamp gets.
// It flashes twice per cycle: 100 times a second on 50 Hz.
const Lamp kMains{};
// The rate is left at 0 because an LED lamp takes its flashes from the mains, one per cycle: 50 a
// second on 50 Hz.
const Lamp kLed{LampKind::Led, 0};
// Such a lamp carries its own rate, so the mains frequency in a row does not show in its title:
// 62.5 on 60 Hz stays 62.5 flashes/s.
Lamp strobeAt(double rate)
{
    return {LampKind::FixedRate, rate};
}
} // namespace

// Titles, flash rates and custom entries under each lamp.
class TestLampTexts : public QObject
{
    Q_OBJECT

private slots:
    void choiceTexts();
    void titles_data();
    void titles();
    void rateTextFollowsLocale_data();
    void rateTextFollowsLocale();
    void flashRateEntry_data();
    void flashRateEntry();
    void customBands_data();
    void customBands();
    void hints();
};

void TestLampTexts::choiceTexts()
{
    // The order of the choices is checked along with the wording. The extra parentheses keep the
    // commas inside the braces from splitting the macro's arguments.
    QCOMPARE(strobe::lampChoiceTexts(),
             (QStringList{"Mains lamp (2 flashes per cycle)", "LED lamp (1 flash per cycle)",
                          "Strobe at a fixed rate\u2026"}));
    QCOMPARE(strobe::fineRingsText(), QStringLiteral("Exact fine rings (for short-flash lamps)"));
}

void TestLampTexts::titles_data()
{
    QTest::addColumn<Lamp>("lamp");
    QTest::addColumn<int>("hz");
    QTest::addColumn<QString>("title");   // after a type change
    QTest::addColumn<QString>("changed"); // that title after a change to the 60 Hz mains lamp

    QTest::newRow("mains 50") << kMains << 50 << "45 rpm @ 50 Hz"
                              << "45 rpm @ 60 Hz";
    QTest::newRow("LED 50") << kLed << 50 << "45 rpm @ 50 flashes/s"
                            << "45 rpm @ 60 Hz";
    // The number equals that of the 60 Hz mains lamp, so the unit alone tells the two titles
    // apart.
    QTest::newRow("LED 60") << kLed << 60 << "45 rpm @ 60 flashes/s"
                            << "45 rpm @ 60 Hz";
    QTest::newRow("strobe 300") << strobeAt(300) << 50 << "45 rpm @ 300 flashes/s"
                                << "45 rpm @ 60 Hz";
    QTest::newRow("strobe 62.5") << strobeAt(62.5) << 60 << "45 rpm @ 62.5 flashes/s"
                                 << "45 rpm @ 60 Hz";
    // Rates are shown with at most three decimals, and trailing zeros are dropped: 1/3 gives
    // 0.333, and 99.9996 rounds to 100.000 and is shown as 100.
    QTest::newRow("strobe 1/3") << strobeAt(1.0 / 3) << 50 << "45 rpm @ 0.333 flashes/s"
                                << "45 rpm @ 60 Hz";
    QTest::newRow("strobe 99.9996") << strobeAt(99.9996) << 50 << "45 rpm @ 100 flashes/s"
                                    << "45 rpm @ 60 Hz";
    QTest::newRow("strobe 10000") << strobeAt(10000) << 50 << "45 rpm @ 10000 flashes/s"
                                  << "45 rpm @ 60 Hz";
}

void TestLampTexts::titles()
{
    QFETCH(Lamp, lamp);
    QFETCH(int, hz);
    QFETCH(QString, title);
    QFETCH(QString, changed);
    const Selection selection{strobe::Rpm45, hz, false, lamp};
    // Appends the lamp's ending to a bare speed.
    QCOMPARE(strobe::withLamp(QStringLiteral("45 rpm"), selection), title);
    // Replaces an ending already there instead of adding a second one. Selection{Rpm45, 60} names
    // no lamp, so the mains lamp applies.
    QCOMPARE(strobe::titleForLamp(title, Selection{strobe::Rpm45, 60}), changed);
    // The way back has to restore the first title exactly, so each kind of ending must be
    // recognised and exchanged for the other.
    QCOMPARE(strobe::titleForLamp(changed, selection), title);
}

void TestLampTexts::rateTextFollowsLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");
    // One output line per requested rate. 10000 gets no grouping separator, and 0.0012 is cut to
    // three decimals.
    QTest::newRow("English") << "en_US.UTF-8"
                             << "62.5\n10000\n0.001\n";
    QTest::newRow("German") << "de_DE.UTF-8"
                            << "62,5\n10000\n0,001\n";
    QTest::newRow("Arabic keeps ASCII digits") << "ar_EG.UTF-8"
                                               << "62\u066b5\n10000\n0\u066b001\n";
}

// The system locale is read from the environment at start-up: each case runs a process.
void TestLampTexts::rateTextFollowsLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    // A probe that could not run yields a text that matches no row, so it shows up as a failed
    // comparison.
    QCOMPARE(runInLocale(QStringLiteral(SPEEDTEXT_PROBE), locale,
                         {"rate:62.5", "rate:10000", "rate:0.0012"})
                 .value_or(QStringLiteral("(the probe failed)")),
             expected);
}

void TestLampTexts::flashRateEntry_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("rate"); // 0: refused
    QTest::newRow("300") << "300" << 300.0;
    QTest::newRow("fraction") << "62.5" << 62.5;
    // Both bounds, 1 and 10000, are themselves accepted, which leaves 0 free as the table's mark
    // for a refusal.
    QTest::newRow("lowest") << "1" << 1.0;
    QTest::newRow("highest") << "1e4" << 10000.0;
    QTest::newRow("leading blank") << " 50" << 50.0;
    QTest::newRow("below") << "0.999" << 0.0;
    QTest::newRow("above") << "10000.5" << 0.0;
    QTest::newRow("comma") << "62,5" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
}

void TestLampTexts::flashRateEntry()
{
    QFETCH(QString, text);
    QFETCH(double, rate);
    const std::optional<double> parsed = strobe::parseFlashRate(text);
    // Checked first, since the value may be read only from a filled optional.
    QCOMPARE(parsed.has_value(), rate != 0);
    if (parsed)
        QCOMPARE(*parsed, rate);
}

void TestLampTexts::customBands_data()
{
    QTest::addColumn<Lamp>("lamp");
    QTest::addColumn<int>("hz");
    QTest::addColumn<QString>("text"); // empty: the default
    // The default text is checked in every row, also where the row enters a different count.
    QTest::addColumn<QString>("shown");
    QTest::addColumn<double>("rpm"); // 0: refused with `rejection`
    QTest::addColumn<Rejection>("rejection");

    // The default is the band count of 33 1/3 rpm: 1.8 x F, rounded, at most 1000.
    QTest::newRow("mains 50") << kMains << 50 << ""
                              << "180" << 100.0 / 3 << Rejection{};
    QTest::newRow("LED 50") << kLed << 50 << ""
                            << "90" << 100.0 / 3 << Rejection{};
    QTest::newRow("LED 60") << kLed << 60 << ""
                            << "108" << 100.0 / 3 << Rejection{};
    QTest::newRow("strobe 300") << strobeAt(300) << 50 << ""
                                << "540" << 100.0 / 3 << Rejection{};
    // 1.8 x 62.5 is 112.5, which becomes 113 bands. The speed follows from the rounded count, 60 /
    // (113 / 62.5) or about 33.186 rpm, not from 33 1/3.
    QTest::newRow("strobe 62.5 rounds up") << strobeAt(62.5) << 50 << ""
                                           << "113" << 60 / (113 / 62.5) << Rejection{};
    // 1.8 x 1000 would be 1800 bands; held at 1000, the disc stands still at 60 / (1000 / 1000) =
    // 60 rpm.
    QTest::newRow("strobe 1000 at most") << strobeAt(1000) << 50 << ""
                                         << "1000" << 60.0 << Rejection{};
    QTest::newRow("1000 at 300") << strobeAt(300) << 50 << "1000"
                                 << "540" << 18.0 << Rejection{};
    QTest::newRow("1001 at 300") << strobeAt(300) << 50 << "1001"
                                 << "540" << 0.0 << Rejection::TooManyBands;
    // The mains lamp has a lower limit, 500 bands, than the 1000 of the other lamps.
    QTest::newRow("501, mains") << kMains << 50 << "501"
                                << "180" << 0.0 << Rejection::TooManyBands;
    // 600 bands are within the LED's limit, but 60 / (600 / 60) is 6 rpm, below the minimum of 10.
    QTest::newRow("600, LED 60") << kLed << 60 << "600"
                                 << "108" << 0.0 << Rejection::BelowMinRpm;
}

void TestLampTexts::customBands()
{
    QFETCH(Lamp, lamp);
    QFETCH(int, hz);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(double, rpm);
    QFETCH(Rejection, rejection);
    QCOMPARE(strobe::defaultCustomText(strobe::CustomBands, hz, lamp), shown);
    const strobe::CustomResult result =
        strobe::customEntry(strobe::CustomBands, text.isEmpty() ? shown : text, hz, lamp);
    QCOMPARE(result.has_value(), rpm != 0);
    if (rpm != 0) {
        const auto &disc = result.value();
        QCOMPARE(disc.rpm, rpm);
        QCOMPARE(disc.title, strobe::speedText(rpm));
    } else {
        QCOMPARE(result.error().words, strobe::rejectionText(rejection, lamp));
    }
}

void TestLampTexts::hints()
{
    QCOMPARE(strobe::customEntryHint(strobe::CustomRpm),
             QStringLiteral("10 to 500, with a point as the decimal separator"));
    QCOMPARE(strobe::customEntryHint(strobe::CustomRpm, kLed),
             QStringLiteral("10 to 500, with a point as the decimal separator"));
    // The band range follows the lamp, while the speed range above is the same for both lamps
    // tried. $B4 is 180.
    QCOMPARE(strobe::customEntryHint(strobe::CustomBands),
             QStringLiteral("1 to 500, or hexadecimal as $B4"));
    QCOMPARE(strobe::customEntryHint(strobe::CustomBands, strobeAt(300)),
             QStringLiteral("3 to 1000, or hexadecimal as $B4"));
    QCOMPARE(strobe::customEntryHint(strobe::CustomBands, kLed),
             QStringLiteral("3 to 1000, or hexadecimal as $B4"));
    QCOMPARE(strobe::rejectionText(Rejection::TooManyBands, kLed),
             QStringLiteral("more than 1000 bands"));
}

// The guiless main creates a QCoreApplication, so no display is needed. The moc output is included
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestLampTexts)
#include "tst_lamptexts.moc"
