#pragma once
// Numbers and strings for the meter's reports: printf into a std::string, and JSON's numbers
// and strings.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace meter {

// printf into a std::string.
template<typename... Args> std::string format(const char *pattern, Args... args)
{
    char buffer[256];
    const int n = std::snprintf(buffer, sizeof buffer, pattern, args...);
    return std::string(buffer, std::size_t(std::max(0, std::min(n, int(sizeof buffer) - 1))));
}

// A JSON number rounded to `decimals` places, without trailing zeros ("0.0997", "-1.5").
inline std::string number(double value, int decimals)
{
    if (!std::isfinite(value))
        return "null";
    std::string text = format("%.*f", decimals, value);
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.')
            text.pop_back();
    }
    return text == "-0" ? "0" : text;
}

// The length of the well-formed UTF-8 sequence at text[at], or 0 (overlong forms, surrogates
// and code points past U+10FFFF are not well formed).
inline std::size_t sequenceAt(const std::string &text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    const std::size_t length = lead >= 0xc2 && lead <= 0xdf   ? 2
                               : lead >= 0xe0 && lead <= 0xef ? 3
                               : lead >= 0xf0 && lead <= 0xf4 ? 4
                                                              : 0;
    if (length == 0 || at + length > text.size())
        return 0;
    // The second byte's range depends on the lead; the rest are 0x80 to 0xbf.
    const unsigned char second = byte(at + 1);
    const unsigned char low = lead == 0xe0 ? 0xa0 : lead == 0xf0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xed ? 0x9f : lead == 0xf4 ? 0x8f : 0xbf;
    if (second < low || second > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xbf)
            return 0;
    return length;
}

inline bool isUtf8(const std::string &text)
{
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = sequenceAt(text, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

inline std::string hex(const std::string &bytes)
{
    std::string out;
    for (const char c : bytes)
        out += format("%02x", unsigned(static_cast<unsigned char>(c)));
    return out;
}

// A JSON string; a byte that is not part of well-formed UTF-8 becomes U+FFFD.
inline std::string quoted(const std::string &text)
{
    std::string out = "\"";
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (static_cast<unsigned char>(c) >= 0x80) {
            const std::size_t length = sequenceAt(text, at);
            out += length == 0 ? std::string("\xef\xbf\xbd") : text.substr(at, length);
            at += length == 0 ? 0 : length - 1;
            continue;
        }
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20)
                out += format("\\u%04x", unsigned(static_cast<unsigned char>(c)));
            else
                out += c;
        }
    }
    return out + "\"";
}

} // namespace meter
