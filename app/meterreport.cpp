#include "meterreport.h"

#include "plots/polarplot.h"
#include "plots/spectrumplot.h"
#include "plots/stripchart.h"
#include "report.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <cmath>

namespace meterreport {

namespace {

constexpr QSize kPngSize(1200, 1500);

} // namespace

QString adviceText(double error)
{
    if (std::abs(error) < meter::kOnSpeedPercent)
        return QStringLiteral("on speed");
    return error > 0 ? QStringLiteral("fast: turn the pitch down")
                     : QStringLiteral("slow: turn the pitch up");
}

QStringList readingLines(const meter::Measurement &m)
{
    QStringList lines;
    for (const std::string &line : meter::textLines(m))
        lines.append(QString::fromStdString(line));
    for (const std::string &line : meter::warnings(m))
        lines.append(QStringLiteral("Warning: %1").arg(QString::fromStdString(line)));
    return lines;
}

QByteArray readingsJson(const Source &source, const meter::Measurement &m)
{
    const meter::Source from{QFile::encodeName(source.name).toStdString(),
                             double(source.sampleRate), 1};
    return QByteArray::fromStdString(meter::json(m, from) + '\n');
}

QByteArray deviationCsv(const meter::Measurement &m)
{
    QByteArray csv("seconds,deviationPercent\n");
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
    plots.strip.paint(painter, QRectF(page.left(), y, page.width(), plotHeight));
    plots.spectrum.paint(painter, QRectF(page.left(), y + plotHeight, page.width(), plotHeight));
    const double side = std::min(plotHeight, page.width());
    plots.polar.paint(painter,
                      QRectF(page.center().x() - side / 2, y + 2 * plotHeight, side, side));
}

QByteArray reportPng(const Source &source, const meter::Measurement &m, const Plots &plots)
{
    QImage image(kPngSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QFont font = painter.font();
        font.setPixelSize(20);
        painter.setFont(font);
        drawReport(painter, QRectF(QPointF(0, 0), kPngSize).adjusted(40, 40, -40, -40), source, m,
                   plots);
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
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setResolution(150);
        pdf.setTitle(QStringLiteral("Speed and flutter report"));
        pdf.setCreator(QStringLiteral("Ringlume"));
        QPainter painter;
        if (!painter.begin(&pdf))
            return {};
        painter.setRenderHint(QPainter::Antialiasing);
        QFont font = painter.font();
        font.setPointSizeF(10);
        painter.setFont(font);
        const QRect page(QPoint(0, 0), QSize(pdf.width(), pdf.height()));
        drawReport(painter, QRectF(page), source, m, plots);
    }
    return bytes;
}

} // namespace meterreport
