#include "discprint.h"

#include "checkrings.h"
#include "discgeometry.h"
#include "paintersurface.h"
#include "ruler.h"
#include "strobedisc.h"

#include <QImage>
#include <QPainter>
#include <QPrinter>

namespace output {

namespace {

QString printerLabel(const QPrinter &printer)
{
    if (!printer.printerName().isEmpty())
        return QStringLiteral("the printer \u201c%1\u201d").arg(printer.printerName());
    if (!printer.outputFileName().isEmpty())
        return QStringLiteral("the file \u201c%1\u201d").arg(printer.outputFileName());
    return QStringLiteral("the printer");
}

PrintResult error(const QString &text)
{
    return {PrintResult::Kind::Error, text};
}

constexpr int kRulerPoints = 5; // the rulers' numbers

// Why the disc's speed-check rings do not fit the printer's page of `size` pixels, measured
// at its resolution before a document is begun; empty when they fit.
QString pageRefusal(const QPrinter &printer, const strobe::DiscDescription &disc, int size)
{
    QImage probe(1, 1, QImage::Format_RGB32);
    probe.setDotsPerMeterX(strobe::dotsPerMetre(printer.logicalDpiX()));
    probe.setDotsPerMeterY(strobe::dotsPerMetre(printer.logicalDpiY()));
    QPainter painter(&probe);
    painter.setFont(surface::discFont());
    surface::PainterSurface canvas(painter);
    return strobe::labelledRingsRefusal(canvas, size, 0, disc, QStringLiteral("on this page"));
}

} // namespace

std::variant<DiscPlacement, QString> placeDisc(const QPrinter &printer, const PrintOptions &options)
{
    // The printer's device is its printable area, in printer pixels.
    if (options.fillsPage())
        return DiscPlacement{0, 0, qMin(printer.width(), printer.height())};
    return placeTrueSize(printer.pageLayout(), printer.resolution(), options.diameterMm);
}

void drawPage(QPainter &painter, const DiscPlacement &place, const strobe::DiscDescription &disc,
              const PrintOptions &options)
{
    painter.setFont(surface::discFont());
    surface::PainterSurface canvas(painter);
    const bool moved = place.x != 0 || place.y != 0;
    if (moved)
        painter.translate(place.x, place.y);
    strobe::drawDisc(canvas, place.size, 0, disc, options.extras);
    if (moved)
        painter.translate(-place.x, -place.y);

    if (!options.extras.guides || !disc.selection.hasType())
        return;
    const int rx = canvas.PixelsPerInchX();
    const int ry = canvas.PixelsPerInchY();
    const strobe::PixelBox page{0, 0, painter.device()->width(), painter.device()->height()};
    const strobe::PixelBox square{place.x, place.y, place.x + place.size, place.y + place.size};
    for (const strobe::PlacedRuler &ruler :
         strobe::marginRulers(canvas, page, square, rx, ry, kRulerPoints))
        strobe::drawRuler(canvas, ruler, rx, ry, kRulerPoints);
}

PrintResult judgeQueue(const QString &name, const QueueState &state)
{
    if (!state.accepting)
        return error(QStringLiteral("Could not print: the printer \u201c%1\u201d is not accepting "
                                    "jobs.%2")
                         .arg(name, state.message.isEmpty() ? QString() : u' ' + state.message));
    if (state.stopped)
        return {PrintResult::Kind::Warning,
                QStringLiteral("The printer \u201c%1\u201d is stopped: the page waits in its queue "
                               "until the printer is started again.")
                    .arg(name)};
    return {};
}

PrintResult printDisc(QPrinter &printer, const strobe::DiscDescription &disc,
                      const PrintOptions &options)
{
    // Qt's printer does not report whether the print system took a job, so ask first.
    const std::optional<QueueState> queue =
        printer.outputFileName().isEmpty() ? queueState(printer.printerName()) : std::nullopt;
    const PrintResult verdict = queue ? judgeQueue(printer.printerName(), *queue) : PrintResult();
    if (verdict.kind == PrintResult::Kind::Error)
        return verdict;

    if (!printer.isValid())
        return error(
            QStringLiteral("Could not print: %1 is not available.").arg(printerLabel(printer)));
    const std::variant<DiscPlacement, QString> place = placeDisc(printer, options);
    if (const auto *refusal = std::get_if<QString>(&place))
        return error(*refusal);
    if (QString unfit = pageRefusal(printer, disc, std::get<DiscPlacement>(place).size);
        !unfit.isEmpty()) {
        unfit[0] = unfit[0].toLower();
        return error(QStringLiteral("Could not print: %1.").arg(unfit));
    }
    QPainter painter;
    if (!painter.begin(&printer))
        return error(QStringLiteral("Could not print: %1 could not start the document.")
                         .arg(printerLabel(printer)));
    drawPage(painter, std::get<DiscPlacement>(place), disc, options);
    if (!painter.end())
        return error(QStringLiteral("Could not print: %1 did not take the page.")
                         .arg(printerLabel(printer)));
    return verdict;
}

} // namespace output
