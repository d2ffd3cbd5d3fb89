/*
 * Supplies the table of record speeds, built in on first use and shared by its callers as one
 * read-only list. Each row joins the name a title shows, the rpm to compute with and a line on its
 * origin. Rows stand in ascending rpm, as the header promises, so a new speed belongs at its place
 * by value, not at the end.
 */
#include "speedlibrary.h"

namespace strobe {

// Thirds are divided in long double and then rounded to double, the same way as in kStrobeTypes,
// so 33 1/3 here equals the preset's value exactly. Speeds given in decimals are kept as written:
// 70.59 is 6000 / 85 rounded, so 100 flashes a second give it about 84.998 bars, not 85.
const std::vector<LibrarySpeed> &speedLibrary()
{
    // The README names the published sources of each line; a speed no source gives is
    // described by the arithmetic it rests on.
    static const std::vector<LibrarySpeed> library{
        {"8 1/3", static_cast<double>(25.0L / 3),
         "Talking books and magazines for the blind, often on flexible discs (US, 1960s): a "
         "third of 33 1/3"},
        {"16", 16, "Talking books and spoken word on players marked 16: 16 2/3 as they name it"},
        {"16 2/3", static_cast<double>(50.0L / 3),
         "Talking books pressed in vinyl and other spoken word: half of 33 1/3"},
        {"33 1/3", static_cast<double>(100.0L / 3),
         "Long-playing records (Columbia, 1948); before them 16-inch radio transcriptions and "
         "RCA Victor's 1931 long-playing discs"},
        {"45", 45, "Singles and EPs (RCA Victor, 1949)"},
        {"68", 68,
         "The earliest discs, from about 1900: some early Gramophone Company records and "
         "Caruso's first play at 68 to 70"},
        {"70.59", 70.59,
         "Early discs cut near 70 rpm; 6000 / 85, where 85 bars stand still under 100 "
         "flashes a second"},
        {"71.29", 71.29, "Very early acoustic Victor records"},
        {"76", 76, "Acoustic Victors, whose catalogues gave 76 or 75 as their speed"},
        {"76.59", 76.59, "Acoustic Victor records (batwing labels)"},
        {"77.92", 77.92,
         "78s where the mains is 50 Hz: a 3000 rpm synchronous motor geared 38.5:1 "
         "(3000 / 38.5), where 77 bars stand still"},
        {"78", 78, "The nominal 78, from about 1925 to the end of shellac"},
        {"78.26", 78.26,
         "78s where the mains is 60 Hz, electrical recordings: a 3600 rpm synchronous motor "
         "geared 46:1 (3600 / 46), where 92 bars stand still"},
        {"78.8", 78.8, "Edison lateral-cut discs"},
        {"80", 80,
         "Edison Diamond Discs, acoustic Columbia and Brunswick records, English Columbia into "
         "the late 1920s"},
        {"82", 82,
         "Some acoustic Victors, labelled \"Speed 82\"; acoustic discs reach the mid 80s"},
    };
    // The list is a function static, so the reference stays valid after the call returns.
    return library;
}

} // namespace strobe
