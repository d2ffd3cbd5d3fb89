#pragma once

#include "refusal.h"

#include <QString>
#include <QStringView>
#include <functional>
#include <optional>
#include <vector>

namespace strobe {

// Number parsing for typed entries. Both accept leading blanks and tabs but nothing after
// the number, ignore the user's locale, and reject texts of 256 characters or more.

// An optional sign, digits with an optional "." and fraction (at least one digit in all),
// and an optional exponent: "45", "-1.5e3", "5.", ".5". The decimal separator is always ".".
// A value too large for a double is rejected.
std::optional<double> parseReal(QStringView text);

// An optional sign, an optional base prefix ("$", "x", "X", "0x", "0X" hexadecimal, "%"
// binary, "&" octal) and digits of that base; the value must fit a signed 32-bit integer.
// `tooLarge`, when given, tells a well-formed number that does not fit from other refusals.
std::optional<int> parseInteger(QStringView text, bool *tooLarge = nullptr);

// A typed list of numbers separated by commas, blanks around each ignored: every item read by
// parseReal and then by `item`, which gives the value to keep, or the words refusing it,
// from the number, the item as typed in quotes ("\"45\"") and the values kept before it.
// A list of more than `most` items ("speeds", as `items` names them) is refused from its
// commas, before any of it is read. A refusal names `what` ("check", "speeds"); `empty` says
// what an empty list lacks.
using ListItemRule = std::function<Result<double>(double value, const QString &shown,
                                                  const std::vector<double> &before)>;
struct ListRule
{
    QString what;  // the option the list is given with
    QString items; // what its items are called: "speeds"
    QString empty; // what an empty list lacks: "give at least one speed"
    int most = 0;  // the most items it may have
    ListItemRule item;
};
Result<std::vector<double>> parseNumberList(QStringView text, const ListRule &rule);

} // namespace strobe
