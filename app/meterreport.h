#pragma once

#include "meter.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

class PolarPlot;
class QPainter;
class QRectF;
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
// Which way to turn the pitch: "fast: turn the pitch down", "on speed", and the like.
QString adviceText(double speedErrorPercent);

// The readings as one JSON object, with the keys of `ringlume-measure --json`.
QByteArray readingsJson(const Source &source, const meter::Measurement &m);

// The deviation history as CSV: seconds from its start, deviation in percent.
QByteArray deviationCsv(const meter::Measurement &m);

struct Plots
{
    const StripChart &strip;
    const SpectrumPlot &spectrum;
    const PolarPlot &polar;
};

// Draws the report (heading, readings, the three plots) into `page`.
void drawReport(QPainter &painter, const QRectF &page, const Source &source,
                const meter::Measurement &m, const Plots &plots);
// The report as PNG or PDF bytes; empty when it cannot be made.
QByteArray reportPng(const Source &source, const meter::Measurement &m, const Plots &plots);
QByteArray reportPdf(const Source &source, const meter::Measurement &m, const Plots &plots);

} // namespace meterreport
