#include "parsers.h"

#include <QByteArray>
#include <QScopeGuard>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <locale.h>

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

// Converts a checked decimal text in the "C" locale, whatever the process's locale is.
double toDoubleC(const QByteArray &ascii, bool *overflow)
{
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    errno = 0;
    const double value = strtod_l(ascii.constData(), nullptr, cLocale);
    *overflow = errno == ERANGE && std::isinf(value);
    return value;
}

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
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
            ++i;
        const qsizetype exponentStart = i;
        i = skipDigits(text, i);
        if (i == exponentStart)
            return std::nullopt;
    }
    if (i != text.size())
        return std::nullopt;

    bool overflow = false;
    const double value = toDoubleC(text.mid(start).toLatin1(), &overflow);
    if (overflow)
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

} // namespace strobe
