#pragma once

#include "meter.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class PolarPlot;
class QPainter;
class QRectF;
class SpeedChart;
class SpectrumPlot;
class StripChart;

// What the meter window saves: its readings and plots as a picture or a page, the
// deviation over time as CSV, the readings as JSON.
namespace meterreport {

// Where the readings came from, for the report's heading and its JSON.
struct Source
{
    QString name; // a file's path or an input's name
    int sampleRate = 0;
    bool live = false;
};

// The readings as lines of text, as ringlume-measure prints them, and their warnings.
QStringList readingLines(const meter::Measurement &m);
// What a speed error says against the tolerance: "fast: turn the pitch down", "on speed
// (within ±0.1 %)", and "listening…" while there is none yet.
QString verdictText(std::optional<double> speedErrorPercent, double tolerancePercent);
// The spectrum's lines, one a line: "0.556 Hz: 0.0500 % (once a turn)".
QStringList lineTexts(const std::vector<meter::Peak> &lines);

// The readings as one JSON object, with the keys of `ringlume-measure --json`.
QByteArray readingsJson(const Source &source, const meter::Measurement &m);

// The deviation history as CSV: seconds from its start, deviation in percent.
QByteArray deviationCsv(const meter::Measurement &m);

struct Plots
{
    const StripChart &strip;
    const SpeedChart &speed;
    const SpectrumPlot &spectrum;
    const PolarPlot &polar;
};

// Draws the report (heading, readings, the four plots) into `page`.
void drawReport(QPainter &painter, const QRectF &page, const Source &source,
                const meter::Measurement &m, const Plots &plots);
// The two pages a report is saved on: a PNG picture and an A4 PDF page.
enum class Page { Png, Pdf };
// A page's size in its own pixels, and their resolution.
QSize pageSize(Page page);
int pageDpi(Page page);
// Draws the report as that page has it, on a painter of the page's size and resolution.
void drawPage(QPainter &painter, Page page, const Source &source, const meter::Measurement &m,
              const Plots &plots);

// The report as PNG or PDF bytes; empty when it cannot be made.
QByteArray reportPng(const Source &source, const meter::Measurement &m, const Plots &plots);
QByteArray reportPdf(const Source &source, const meter::Measurement &m, const Plots &plots);

} // namespace meterreport
