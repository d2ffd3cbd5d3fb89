#pragma once

#include <QString>
#include <vector>

namespace strobe {

// A speed records were cut at: what it is called, its exact value, and a line on where it
// comes from and which records use it.
struct LibrarySpeed
{
    QString name; // "33 1/3", as the title shows it before " rpm"
    double rpm;
    QString line;
};

// The speed library, slowest first.
const std::vector<LibrarySpeed> &speedLibrary();

} // namespace strobe
