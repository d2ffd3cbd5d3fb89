#include "meterreport.h"

#include "plots/polarplot.h"
#include "plots/spectrumplot.h"
#include "plots/speedchart.h"
#include "plots/stripchart.h"
#include "report.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <cmath>

namespace meterreport {

namespace {

// Pixels of the PNG; reportPng takes 40 off each side, which leaves 1120 by 1420 for drawReport.
constexpr QSize kPngSize(1200, 1500);

QPageLayout pdfLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(12, 12, 12, 12),
                       QPageLayout::Millimeter);
}

} // namespace

QString verdictText(std::optional<double> speedErrorPercent, double tolerancePercent)
{
    // The command line's words, with the tolerance they were judged by.
    const meter::Verdict verdict = meter::verdict(speedErrorPercent, tolerancePercent);
    const QString words = QString::fromStdString(meter::verdictText(verdict));
    if (verdict != meter::Verdict::OnSpeed)
        return words;
    return QCoreApplication::translate("meterreport", "%1 (within ±%2 %)")
        .arg(words)
        .arg(tolerancePercent, 0, 'g', 3);
}

QStringList lineTexts(const std::vector<meter::Peak> &lines)
{
    QStringList texts;
    for (const meter::Peak &line : lines) {
        QString text = QCoreApplication::translate("meterreport", "%1 Hz: %2 %")
                           .arg(line.hz, 0, 'f', line.hz < 10 ? 3 : 1)
                           .arg(line.percent, 0, 'f', 4);
        if (line.source)
            text += QStringLiteral(" (%1)").arg(QString::fromStdString(*line.source));
        texts.append(text);
    }
    return texts;
}

QStringList readingLines(const meter::Measurement &m)
{
    QStringList lines;
    for (const std::string &line : meter::textLines(m))
        lines.append(QString::fromStdString(line));
    // Warnings follow the readings and carry a prefix, because drawReport prints both in one run
    // of lines.
    for (const std::string &line : meter::warnings(m))
        lines.append(QStringLiteral("Warning: %1").arg(QString::fromStdString(line)));
    return lines;
}

QByteArray readingsJson(const Source &source, const meter::Measurement &m)
{
    // The name goes in as bytes in the encoding the system uses for file names, since the meter's
    // side takes a std::string.
    const meter::Source from{QFile::encodeName(source.name).toStdString(),
                             double(source.sampleRate), 1};
    return QByteArray::fromStdString(meter::json(m, from) + '\n');
}

QByteArray deviationCsv(const meter::Measurement &m)
{
    QByteArray csv("seconds,deviationPercent\n");
    // The time is the index over the history's rate: at 20 values a second, index 3 becomes 0.150.
    // A rate of 0 gives 0.000 instead of a division by zero, and an empty history leaves the
    // heading alone.
    for (std::size_t i = 0; i < m.history.size(); ++i)
        csv += QByteArray::number(m.historyRateHz > 0 ? double(i) / m.historyRateHz : 0.0, 'f', 3) +
               ',' + QByteArray::number(double(m.history[i]), 'f', 5) + '\n';
    return csv;
}

void drawReport(QPainter &painter, const QRectF &page, const Source &source,
                const meter::Measurement &m, const Plots &plots)
{
    const QFontMetricsF fm(painter.font());
    const double line = fm.height() * 1.25;
    double y = page.top();
    painter.drawText(QPointF(page.left(), y + fm.ascent()),
                     QStringLiteral("Speed and flutter: %1%2, %3 Hz")
                         .arg(source.live ? QStringLiteral("live input ") : QString(), source.name)
                         .arg(source.sampleRate));
    y += line * 1.5;
    for (const QString &text : readingLines(m)) {
        painter.drawText(QPointF(page.left(), y + fm.ascent()), text);
        y += line;
    }
    y += line / 2;
    const double rest = page.bottom() - y;
    const double plotHeight = rest / 3;
    const double half = page.width() / 2;
    plots.strip.paint(painter, QRectF(page.left(), y, half, plotHeight));
    plots.speed.paint(painter, QRectF(page.left() + half, y, half, plotHeight));
    plots.spectrum.paint(painter, QRectF(page.left(), y + plotHeight, page.width(), plotHeight));
    // The ring is as large as the row is high; its caption may use the page's width.
    plots.polar.paint(painter, QRectF(page.left(), y + 2 * plotHeight, page.width(), plotHeight));
}

QSize pageSize(Page page)
{
    return page == Page::Png ? kPngSize : pdfLayout().paintRectPixels(pageDpi(Page::Pdf)).size();
}

int pageDpi(Page page)
{
    return page == Page::Png ? 96 : 150;
}

void drawPage(QPainter &painter, Page page, const Source &source, const meter::Measurement &m,
              const Plots &plots)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    if (page == Page::Png)
        font.setPixelSize(20);
    else
        font.setPointSizeF(10);
    painter.setFont(font);
    const QRectF whole(QPointF(0, 0), pageSize(page));
    drawReport(painter, page == Page::Png ? whole.adjusted(40, 40, -40, -40) : whole, source, m,
               plots);
}

QByteArray reportPng(const Source &source, const meter::Measurement &m, const Plots &plots)
{
    QImage image(pageSize(Page::Png), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        drawPage(painter, Page::Png, source, m, plots);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, "PNG") ? bytes : QByteArray();
}

QByteArray reportPdf(const Source &source, const meter::Measurement &m, const Plots &plots)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setResolution(pageDpi(Page::Pdf));
        pdf.setPageLayout(pdfLayout());
        pdf.setTitle(QStringLiteral("Speed and flutter report"));
        pdf.setCreator(QStringLiteral("Ringlume"));
        QPainter painter;
        if (!painter.begin(&pdf))
            return {};
        drawPage(painter, Page::Pdf, source, m, plots);
    }
    return bytes;
}

} // namespace meterreport
