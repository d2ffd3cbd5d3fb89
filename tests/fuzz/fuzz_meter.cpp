// Feeds arbitrary bytes as a sound file through the reader, the meter and the report, as
// ringlume-measure does with a file; a reading or a word that holds "nan" or "inf" aborts, as
// does anything the sanitizers or the library's assertions catch.
#include "meter.h"
#include "report.h"
#include "soundfile.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Enough for the meter to find a tone, settle and read (a compressed file can unpack to hours).
constexpr double kMostSeconds = 12;

// "nan" or "inf" as a word of its own, as printf writes them (not "infinite").
void checkWords(const std::string &text)
{
    for (const char *word : {"nan", "inf"}) {
        for (std::size_t at = text.find(word); at != std::string::npos;
             at = text.find(word, at + 1)) {
            const bool before = at > 0 && std::isalpha(static_cast<unsigned char>(text[at - 1]));
            const bool after =
                at + 3 < text.size() && std::isalpha(static_cast<unsigned char>(text[at + 3]));
            if (!before && !after) {
                std::fprintf(stderr, "a number that is not one in \"%s\"\n", text.c_str());
                std::abort();
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size)
{
    std::string error;
    const auto file = audio::SoundFile::openBytes({data, size}, error);
    if (!file)
        return 0;
    meter::Settings settings;
    settings.sampleRate = file->sampleRate();
    if (settings.toneHz * (1 + meter::kToneWindow) >= settings.sampleRate / 2)
        return 0; // refused before measuring, as ringlume-measure does
    meter::Meter meter(settings);
    std::vector<float> block(4096);
    auto left = static_cast<long long>(kMostSeconds * settings.sampleRate);
    while (left > 0) {
        const std::size_t got = file->read(0, block);
        if (got == 0)
            break;
        meter.push(std::span(block).first(got));
        left -= static_cast<long long>(got);
    }
    const meter::Measurement m = meter.measurement();
    if (const auto why = meter::failure(m))
        checkWords(*why);
    for (const std::string &line : meter::warnings(m))
        checkWords(line);
    for (const std::string &line : meter::textLines(m))
        checkWords(line);
    // JSON writes a number that is not one as null, which only a line's source may be, and a
    // segment's 2σ where the segment was too short for one.
    const std::string json = meter::json(m, {"fuzz.wav", file->sampleRate(), 1});
    const auto count = [&](const std::string &what) {
        std::size_t n = 0;
        for (std::size_t at = json.find(what); at != std::string::npos;
             at = json.find(what, at + 1))
            ++n;
        return n;
    };
    std::size_t allowed = count("\"source\": null");
    for (const meter::Segment &segment : m.segments)
        allowed += !segment.weighted2Sigma + !segment.unweighted2Sigma;
    if (count("null") != allowed) {
        std::fprintf(stderr, "a number that is not one in %s\n", json.c_str());
        std::abort();
    }
    return 0;
}
