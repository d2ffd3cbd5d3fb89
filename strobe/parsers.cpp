#include "parsers.h"

#include <QByteArray>
#include <QList>
#include <QScopeGuard>
#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

namespace strobe {

namespace {

constexpr qsizetype kMaxLength = 255;

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

bool isDecimalDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The value of an ASCII digit in `base`, or -1.
int digitValue(QChar c, int base)
{
    int value = -1;
    if (c >= u'0' && c <= u'9')
        value = c.unicode() - u'0';
    else if (c >= u'a' && c <= u'f')
        value = c.unicode() - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
        value = c.unicode() - u'A' + 10;
    return value < base ? value : -1;
}

qsizetype skipBlanks(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    return i;
}

qsizetype skipDigits(QStringView text, qsizetype i)
{
    while (i < text.size() && isDecimalDigit(text[i]))
        ++i;
    return i;
}

// Texts this short cannot place a nonzero digit more than 308 decades from the point, so
// a value out of a double's range overflows exactly when its exponent is non-negative.
static_assert(kMaxLength < std::numeric_limits<double>::max_exponent10);

} // namespace

std::optional<double> parseReal(QStringView text)
{
    if (text.size() > kMaxLength)
        return std::nullopt;
    const qsizetype start = skipBlanks(text);
    qsizetype i = start;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    const qsizetype wholeStart = i;
    i = skipDigits(text, i);
    qsizetype digits = i - wholeStart;
    if (i < text.size() && text[i] == u'.') {
        const qsizetype fractionStart = ++i;
        i = skipDigits(text, i);
        digits += i - fractionStart;
    }
    if (digits == 0)
        return std::nullopt;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        negativeExponent = i < text.size() && text[i] == u'-';
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
            ++i;
        const qsizetype exponentStart = i;
        i = skipDigits(text, i);
        if (i == exponentStart)
            return std::nullopt;
    }
    if (i != text.size())
        return std::nullopt;

    // std::from_chars reads the "C" format whatever the locale, but takes no '+'.
    const QByteArray ascii = text.mid(start).toLatin1();
    const char *first = ascii.constData();
    const char *const last = first + ascii.size();
    const bool negative = *first == '-';
    if (*first == '+')
        ++first;
    double value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (end != last)
        return std::nullopt;
    if (error == std::errc::result_out_of_range) {
        if (!negativeExponent)
            return std::nullopt;      // too large for a double
        return negative ? -0.0 : 0.0; // too small: rounds to zero, as strtod does
    }
    if (error != std::errc())
        return std::nullopt;
    return value;
}

std::optional<int> parseInteger(QStringView text, bool *tooLarge)
{
    bool overflow = false;
    const auto noteOverflow = qScopeGuard([&] {
        if (tooLarge)
            *tooLarge = overflow;
    });
    if (text.size() > kMaxLength)
        return std::nullopt;
    qsizetype i = skipBlanks(text);
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';

    int base = 10;
    const QStringView rest = text.mid(i);
    if (rest.startsWith(u"0x") || rest.startsWith(u"0X")) {
        base = 16;
        i += 2;
    } else if (!rest.isEmpty() && (rest[0] == u'$' || rest[0] == u'x' || rest[0] == u'X')) {
        base = 16;
        ++i;
    } else if (!rest.isEmpty() && rest[0] == u'%') {
        base = 2;
        ++i;
    } else if (!rest.isEmpty() && rest[0] == u'&') {
        base = 8;
        ++i;
    }

    // The magnitude may reach 2^31 for a negative value.
    constexpr std::int64_t limit = std::int64_t(std::numeric_limits<int>::max()) + 1;
    std::int64_t magnitude = 0;
    const qsizetype digitsStart = i;
    for (; i < text.size(); ++i) {
        const int digit = digitValue(text[i], base);
        if (digit < 0) {
            overflow = false; // not a number at all
            return std::nullopt;
        }
        // Past the limit, only whether the rest are digits still matters.
        if (!overflow)
            magnitude = magnitude * base + digit;
        overflow = overflow || magnitude > limit;
    }
    if (i == digitsStart)
        return std::nullopt;
    overflow = overflow || (!negative && magnitude == limit);
    if (overflow)
        return std::nullopt;
    return static_cast<int>(negative ? -magnitude : magnitude);
}

Result<std::vector<double>> parseNumberList(QStringView text, const ListRule &rule)
{
    const QString &what = rule.what;
    if (text.trimmed().isEmpty())
        return Refusal{what, QStringLiteral("the list is empty: %1").arg(rule.empty)};
    if (const qsizetype count = text.count(u',') + 1; count > rule.most)
        return Refusal{what, QStringLiteral("%1 %2 are more than one disc takes: give at most %3")
                                 .arg(count)
                                 .arg(rule.items)
                                 .arg(rule.most)};
    std::vector<double> values;
    for (const QStringView typed : text.split(u',')) {
        const QStringView trimmed = typed.trimmed();
        const QString shown = QLatin1Char('"') + trimmed.toString() + QLatin1Char('"');
        if (trimmed.isEmpty())
            return Refusal{what, QStringLiteral("an empty place between commas")};
        const std::optional<double> number = parseReal(trimmed);
        if (!number)
            return Refusal{what, QStringLiteral("%1 is not a number").arg(shown)};
        const Result<double> kept = rule.item(*number, shown, values);
        if (!kept)
            return Refusal{what, kept.error().words};
        values.push_back(*kept);
    }
    return values;
}

} // namespace strobe
