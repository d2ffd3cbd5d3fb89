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

inline std::string quoted(const std::string &text)
{
    std::string out = "\"";
    for (const char c : text) {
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
