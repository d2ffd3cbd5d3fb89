#include "customentry.h"
#include "parsers.h"
#include "titles.h"

#include <QTest>
#include <clocale>

using strobe::Rejection;

// Makes the optionals usable as table columns, so that a row can state "no value" directly instead
// of reserving a number for it.
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(Rejection)

class TestParsers : public QObject
{
    Q_OBJECT

private slots:
    void real_data();
    void real();
    void integer_data();
    void integer();
    void customSpeed_data();
    void customSpeed();
    void customBands_data();
    void customBands();
    void defaults();
    void cLibraryLocaleIgnored();
};

void TestParsers::real_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<double>>("value");
    const std::optional<double> none;
    // 254 zeros and a 5: the longest text accepted, with the value 5. The row with one more zero
    // is refused for its length alone.
    const QString n255 = QString(254, u'0') + u'5';

    // The decimal point in 45.0 matters: std::optional(45) would be an optional<int>, which does
    // not match the column's type.
    QTest::newRow("integer") << "45" << std::optional(45.0);
    QTest::newRow("fraction") << "33.33333" << std::optional(33.33333);
    QTest::newRow("plus") << "+10" << std::optional(10.0);
    QTest::newRow("minus") << "-1.5" << std::optional(-1.5);
    QTest::newRow("exponent") << "4.5e1" << std::optional(45.0);
    QTest::newRow("signed exponent") << "4500E-2" << std::optional(45.0);
    QTest::newRow("plus exponent") << "0.045e+3" << std::optional(45.0);
    QTest::newRow("trailing point") << "5." << std::optional(5.0);
    QTest::newRow("leading point") << ".5" << std::optional(0.5);
    // Blanks and tabs are skipped in front only. After the number they make the text invalid, and
    // a line feed is refused even in front.
    QTest::newRow("leading blank") << " 45" << std::optional(45.0);
    QTest::newRow("leading tabs") << "\t \t45" << std::optional(45.0);
    QTest::newRow("255 characters") << n255 << std::optional(5.0);
    QTest::newRow("huge but finite") << "1e308" << std::optional(1e308);
    QTest::newRow("largest double")
        << "1.7976931348623157e308" << std::optional(1.7976931348623157e308);
    QTest::newRow("subnormal") << "4.9e-324" << std::optional(4.9e-324);
    // Underflow is no error and gives zero, whereas overflow, as in 1e309, is refused.
    QTest::newRow("too small, rounds to zero") << "1e-400" << std::optional(0.0);
    QTest::newRow("negative, rounds to zero") << "-2e-999" << std::optional(-0.0);
    // A zero stays zero whatever its exponent, so a large exponent alone must not count as
    // overflow.
    QTest::newRow("zero with a huge exponent") << "0e999999" << std::optional(0.0);

    QTest::newRow("empty") << "" << none;
    QTest::newRow("blanks only") << "  " << none;
    QTest::newRow("point only") << "." << none;
    QTest::newRow("sign only") << "-" << none;
    QTest::newRow("exponent without digits") << "1e" << none;
    QTest::newRow("exponent sign only") << "1e+" << none;
    QTest::newRow("exponent alone") << "e5" << none;
    QTest::newRow("decimal comma") << "45,5" << none;
    QTest::newRow("trailing blank") << "45 " << none;
    QTest::newRow("trailing tab") << "45\t" << none;
    QTest::newRow("two signs") << "+-4" << none;
    QTest::newRow("blank after sign") << "- 4" << none;
    QTest::newRow("two points") << "4.5.1" << none;
    QTest::newRow("fractional exponent") << "1e2.5" << none;
    // The C library's strtod would accept this form as well as inf and nan; here just plain
    // decimal notation counts.
    QTest::newRow("hex float") << "0x1p3" << none;
    QTest::newRow("infinity") << "inf" << none;
    QTest::newRow("not a number") << "nan" << none;
    // U+0665 is a digit to Unicode, the Arabic-Indic five, but only ASCII digits are read.
    QTest::newRow("other digits") << QStringLiteral("4\u0665") << none;
    QTest::newRow("overflow") << "1e309" << none;
    QTest::newRow("negative overflow") << "-1e309" << none;
    // This lies more than half a step above the largest double, so rounding to nearest gives
    // infinity.
    QTest::newRow("rounds up past the largest") << "1.7976931348623159e308" << none;
    // The exponent 300 would fit by itself; the twenty digits before it lift the value to about
    // 1e320.
    QTest::newRow("overflow by its digits") << QString(20, u'9') + "e300" << none;
    QTest::newRow("256 characters") << QString(255, u'0') + u'5' << none;
    QTest::newRow("line feed") << "\n45" << none;
}

void TestParsers::real()
{
    QFETCH(QString, text);
    QFETCH(std::optional<double>, value);
    // Comparing optionals uses their operator==, so the values must match exactly, without the
    // tolerance QCOMPARE grants to plain doubles.
    QCOMPARE(strobe::parseReal(text), value);
}

void TestParsers::integer_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<int>>("value");
    const std::optional<int> none;

    QTest::newRow("decimal") << "180" << std::optional(180);
    QTest::newRow("signs") << "-5" << std::optional(-5);
    QTest::newRow("plus") << "+5" << std::optional(5);
    // The prefixes $, x and 0x mean base 16, % base 2 and & base 8. B4 is 11 x 16 + 4 = 180, and
    // &264 is 2 x 64 + 6 x 8 + 4 = 180.
    QTest::newRow("dollar hex") << "$B4" << std::optional(180);
    QTest::newRow("x hex") << "xb4" << std::optional(180);
    QTest::newRow("X hex") << "XB4" << std::optional(180);
    QTest::newRow("0x hex") << "0xB4" << std::optional(180);
    QTest::newRow("0X hex") << "0Xb4" << std::optional(180);
    // The sign goes before the prefix; the reverse order, $-1, is refused.
    QTest::newRow("negative hex") << "-$10" << std::optional(-16);
    QTest::newRow("binary") << "%10110100" << std::optional(180);
    QTest::newRow("octal") << "&264" << std::optional(180);
    QTest::newRow("leading zeros") << "000180" << std::optional(180);
    QTest::newRow("zero") << "0" << std::optional(0);
    QTest::newRow("leading blanks and tabs") << " \t180" << std::optional(180);
    QTest::newRow("largest") << "2147483647" << std::optional(2147483647);
    // Written as a subtraction because 2147483648 does not fit in an int, so a negated literal
    // would have a wider type and give the wrong optional.
    QTest::newRow("smallest") << "-2147483648" << std::optional(-2147483647 - 1);
    QTest::newRow("largest hex") << "$7FFFFFFF" << std::optional(2147483647);

    QTest::newRow("too large") << "2147483648" << none;
    QTest::newRow("too small") << "-2147483649" << none;
    // This is 2^31, one more than an int holds; it must be refused, not wrapped to a negative
    // number.
    QTest::newRow("hex too large") << "$80000000" << none;
    QTest::newRow("empty") << "" << none;
    QTest::newRow("prefix only") << "$" << none;
    QTest::newRow("0x only") << "0x" << none;
    QTest::newRow("sign only") << "-" << none;
    QTest::newRow("trailing blank") << "180 " << none;
    QTest::newRow("fraction") << "180.0" << none;
    QTest::newRow("exponent") << "1e2" << none;
    QTest::newRow("binary digit 2") << "%102" << none;
    QTest::newRow("octal digit 8") << "&18" << none;
    QTest::newRow("hex digit g") << "$1g" << none;
    QTest::newRow("two prefixes") << "$0x1" << none;
    QTest::newRow("prefix before sign") << "$-1" << none;
    QTest::newRow("256 characters") << QString(256, u'1') << none;
}

void TestParsers::integer()
{
    QFETCH(QString, text);
    QFETCH(std::optional<int>, value);
    QCOMPARE(strobe::parseInteger(text), value);
}

void TestParsers::customSpeed_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("title");
    // Rows that are accepted carry Rejection{} as a filler; the test does not look at it.
    QTest::addColumn<Rejection>("rejection");

    QTest::newRow("default") << "33.33333" << true << "33.33333 rpm" << Rejection{};
    // 10 and 500 rpm are both allowed; the rows 9.99 and 500.01 fall just outside.
    QTest::newRow("10") << "10" << true << "10 rpm" << Rejection{};
    QTest::newRow("500") << "500" << true << "500 rpm" << Rejection{};
    // The title repeats the text as typed, leading blank included, rather than a number formatted
    // anew.
    QTest::newRow("leading blank kept") << " 45" << true << " 45 rpm" << Rejection{};
    QTest::newRow("9.99") << "9.99" << false << "" << Rejection::BelowMinRpm;
    QTest::newRow("500.01") << "500.01" << false << "" << Rejection::AboveMaxRpm;
    QTest::newRow("comma") << "45,5" << false << "" << Rejection::NotANumber;
    QTest::newRow("trailing blank") << "45 " << false << "" << Rejection::NotANumber;
    QTest::newRow("empty") << "" << false << "" << Rejection::NotANumber;
}

void TestParsers::customSpeed()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(QString, title);
    QFETCH(Rejection, rejection);
    const strobe::CustomResult result = strobe::customRpm(text);
    QCOMPARE(result.has_value(), accepted);
    if (accepted)
        QCOMPARE(result.value().title, title);
    else
        QCOMPARE(result.error().words, strobe::rejectionText(rejection));
}

void TestParsers::customBands_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("hz");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("rpm");
    QTest::addColumn<Rejection>("rejection");

    // The speed is 60 / (bands / flashes), with two flashes per mains cycle: 60 / (180 / 100) on
    // 50 Hz and 60 / (216 / 120) on 60 Hz both give 33 1/3.
    QTest::newRow("180 @ 50") << "180" << 50 << true << 100.0 / 3 << Rejection{};
    QTest::newRow("216 @ 60") << "216" << 60 << true << 100.0 / 3 << Rejection{};
    QTest::newRow("$B4") << "$B4" << 50 << true << 100.0 / 3 << Rejection{};
    QTest::newRow("500") << "500" << 50 << true << 12.0 << Rejection{};
    // A single band gives 60 / (1 / 100) = 6000 rpm. The 500 rpm limit of a typed speed does not
    // apply to a band count.
    QTest::newRow("1") << "1" << 50 << true << 6000.0 << Rejection{};
    QTest::newRow("501") << "501" << 50 << false << 0.0 << Rejection::TooManyBands;
    // 60 / (600 / 100) is exactly the lowest speed allowed, so it is the count that rules this
    // out.
    QTest::newRow("600 is 10 rpm, but too many")
        << "600" << 50 << false << 0.0 << Rejection::TooManyBands;
    QTest::newRow("negative") << "-180" << 50 << false << 0.0 << Rejection::NoBands;
    QTest::newRow("-1") << "-1" << 50 << false << 0.0 << Rejection::NoBands;
    QTest::newRow("largest, in hexadecimal")
        << "$7FFFFFFF" << 50 << false << 0.0 << Rejection::TooManyBands;
    // A number beyond the int range is TooLarge, on the negative side too. One that fits, like
    // $7FFFFFFF, is judged as a count and gives TooManyBands.
    QTest::newRow("2^31") << "2147483648" << 50 << false << 0.0 << Rejection::TooLarge;
    QTest::newRow("below -2^31") << "-2147483649" << 50 << false << 0.0 << Rejection::TooLarge;
    // The stray letter decides: text that is no number is reported as such, even if its digits
    // alone would be too large.
    QTest::newRow("too long and not a number")
        << "99999999999x" << 50 << false << 0.0 << Rejection::NotANumber;
    QTest::newRow("zero") << "0" << 50 << false << 0.0 << Rejection::NoBands;
    QTest::newRow("not a number") << "18o" << 50 << false << 0.0 << Rejection::NotANumber;
}

void TestParsers::customBands()
{
    QFETCH(QString, text);
    QFETCH(int, hz);
    QFETCH(bool, accepted);
    QFETCH(double, rpm);
    QFETCH(Rejection, rejection);
    const strobe::CustomResult result = strobe::customBands(text, hz);
    QCOMPARE(result.has_value(), accepted);
    if (accepted) {
        const auto &disc = result.value();
        QCOMPARE(disc.rpm, rpm);
        QCOMPARE(disc.title, strobe::speedText(rpm));
    } else {
        QCOMPARE(result.error().words, strobe::rejectionText(rejection));
    }
}

void TestParsers::defaults()
{
    QCOMPARE(strobe::defaultCustomRpmText(), QStringLiteral("33.33333"));
    QCOMPARE(strobe::defaultCustomBandsText(50), QStringLiteral("180"));
    QCOMPARE(strobe::defaultCustomBandsText(60), QStringLiteral("216"));
    // Both defaults give a speed of 33.333 rpm.
    for (const int hz : {50, 60}) {
        const auto result = strobe::customBands(strobe::defaultCustomBandsText(hz), hz);
        QCOMPARE(result.value().title, QStringLiteral("33.333 rpm"));
    }
}

// A program with a window runs in the user's locale; a decimal comma there must not change
// what is read.
void TestParsers::cLibraryLocaleIgnored()
{
    // A null locale only asks for the current name. It is copied because a later setlocale call
    // may overwrite the string returned.
    const QByteArray before = std::setlocale(LC_NUMERIC, nullptr);
    // A null result means the locale was not changed, so skipping here leaves nothing to restore.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        QSKIP("the locale de_DE.UTF-8 is not installed");
    // With a decimal comma in force, strtod would stop at the point and read 45, and would take
    // 45,5 as a whole number with a fraction.
    const auto point = strobe::parseReal(u"45.5");
    const auto comma = strobe::parseReal(u"45,5");
    // Restored before the comparisons, since a failing QCOMPARE returns at once and would leave
    // the German locale set for the rest of the process.
    std::setlocale(LC_NUMERIC, before.constData());
    QCOMPARE(point, std::optional(45.5));
    QCOMPARE(comma, std::optional<double>());
}

// The appless main creates no application object; these tests need neither an event loop nor a
// window.
QTEST_APPLESS_MAIN(TestParsers)
#include "tst_parsers.moc"
