// Feeds arbitrary bytes to both parsers and compares them with an independent statement
// of the grammar as regular expressions; any difference aborts.
#include "parsers.h"

#include <QString>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>

namespace {

// Texts of 256 bytes or more are refused before the regex runs, which also bounds the matching
// work.
constexpr std::size_t kMaxLength = 255;

[[noreturn]] void differ(const char *what, const std::string &text)
{
    std::fprintf(stderr, "parser differs from the grammar (%s) on \"%s\"\n", what, text.c_str());
    std::abort();
}

std::optional<double> expectedReal(const std::string &text)
{
    static const std::regex grammar(R"([ \t]*[+-]?([0-9]+(\.[0-9]*)?|\.[0-9]+)([eE][+-]?[0-9]+)?)");
    if (text.size() > kMaxLength || !std::regex_match(text, grammar))
        return std::nullopt;
    // strtod leaves errno alone on success, so a stale ERANGE would otherwise count against this
    // text.
    errno = 0;
    const double value = std::strtod(text.c_str(), nullptr); // the "C" locale: never set here
    // ERANGE is also set on underflow: "1e999" gives infinity and is refused, while "1e-999" stays
    // accepted with its tiny or zero value.
    if (errno == ERANGE && std::isinf(value))
        return std::nullopt;
    return value;
}

std::optional<int> expectedInteger(const std::string &text)
{
    static const std::regex grammar(
        R"([ \t]*([+-]?)(?:(?:\$|x|X|0x|0X)([0-9a-fA-F]+)|%([01]+)|&([0-7]+)|([0-9]+)))");
    std::smatch match;
    if (text.size() > kMaxLength || !std::regex_match(text, match, grammar))
        return std::nullopt;
    int base = 16;
    std::string digits = match[2];
    if (match[3].matched) {
        base = 2;
        digits = match[3];
    } else if (match[4].matched) {
        base = 8;
        digits = match[4];
    } else if (match[5].matched) {
        // A leading zero does not select octal: "010" ends up here and gives 10, while "&10" gives
        // 8.
        base = 10;
        digits = match[5];
    }
    unsigned __int128 magnitude = 0;
    for (const char c : digits) {
        magnitude = magnitude * base + std::stoi(std::string(1, c), nullptr, 16);
        // Stopping past 2^40 keeps up to 255 digits from overflowing 128 bits; such a value is far
        // outside int anyway.
        if (magnitude > (unsigned __int128)1 << 40)
            return std::nullopt;
    }
    // The sign is applied in 128 bits, so "-2147483648" passes although its magnitude does not fit
    // an int.
    const __int128 value = match[1] == "-" ? -(__int128)magnitude : (__int128)magnitude;
    if (value > 2147483647 || value < -2147483648LL)
        return std::nullopt;
    return static_cast<int>(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    // Latin-1 maps each byte to one character and the size is passed, so embedded zero bytes and
    // the length survive.
    const QString typed = QString::fromLatin1(text.data(), qsizetype(text.size()));

    const std::optional<double> real = strobe::parseReal(typed);
    const std::optional<double> realExpected = expectedReal(text);
    if (real.has_value() != realExpected.has_value())
        differ(real ? "real accepted" : "real rejected", text);
    // Written as a negated equality so that a NaN aborts too.
    if (real && !(*real == *realExpected))
        differ("real value", text);

    const std::optional<int> integer = strobe::parseInteger(typed);
    if (integer != expectedInteger(text))
        differ("integer", text);
    return 0;
}
