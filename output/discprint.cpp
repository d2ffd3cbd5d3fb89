#include "discprint.h"

#include "checkrings.h"
#include "discgeometry.h"
#include "disclayout.h"
#include "discsize.h"
#include "labelledrings.h"
#include "paintersurface.h"
#include "ruler.h"
#include "strobedisc.h"

#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <cmath>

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

// Runs `work` on a surface that measures text as the printer's page draws it, before a
// document is begun.
template<typename Work> auto withPageSurface(const QPrinter &printer, Work work)
{
    QImage probe(1, 1, QImage::Format_RGB32);
    probe.setDotsPerMeterX(strobe::dotsPerMetre(printer.logicalDpiX()));
    probe.setDotsPerMeterY(strobe::dotsPerMetre(printer.logicalDpiY()));
    QPainter painter(&probe);
    painter.setFont(surface::discFont());
    surface::PainterSurface canvas(painter);
    return work(canvas);
}

// Why the disc does not fit the printer's page of `size` pixels: speed-check rings that do
// not fit, or a disc too small to hold the spindle circle and the text inside its rings,
// naming the smallest diameter that does; empty when it fits. `diameterMm` is the diameter
// the user asked for, or the page's side.
QString pageRefusal(const QPrinter &printer, const strobe::DiscDescription &disc, int size,
                    double diameterMm)
{
    return withPageSurface(printer, [&](strobe::DrawSurface &canvas) {
        if (QString unfit =
                strobe::labelledRingsRefusal(canvas, size, 0, disc, QStringLiteral("on this page"));
            !unfit.isEmpty()) {
            unfit[0] = unfit[0].toLower();
            return QStringLiteral("Could not print: %1.").arg(unfit);
        }
        const auto holds = [&](int side) { return strobe::centreHolds(canvas, side, 0, disc); };
        if (!disc.selection.hasType() || holds(size))
            return QString();
        const int dpi = printer.resolution();
        const QString asked =
            QStringLiteral("Could not print: a disc %1 across cannot hold its spindle circle and "
                           "its text inside the rings")
                .arg(strobe::diameterText(diameterMm));
        // The page's longer side bounds the search: no disc on it is larger.
        const int most = std::max({printer.width(), printer.height(), size});
        if (!holds(most))
            return asked + QStringLiteral("; no disc this page holds does.");
        int low = size;  // does not hold
        int high = most; // holds
        while (high - low > 1) {
            const int middle = low + (high - low) / 2;
            (holds(middle) ? high : low) = middle;
        }
        // The smallest tenth of a millimetre drawn on at least `high` pixels.
        // The sizes are rounded: start below the tenth that first rounds to `high`.
        double smallest = std::floor((high - 0.5) * strobe::kMillimetresPerInch / dpi * 10) / 10;
        while (strobe::pixelsForDiameter(smallest, dpi) < high)
            smallest += 0.1;
        return asked + QStringLiteral("; make it %1 or more.").arg(strobe::diameterText(smallest));
    });
}

} // namespace

std::variant<DiscPlacement, QString> placeDisc(const QPrinter &printer, const PrintOptions &options)
{
    // The printer's device is its printable area, in printer pixels.
    if (options.fillsPage())
        return DiscPlacement{0, 0, qMin(printer.width(), printer.height())};
    return placeTrueSize(printer.pageLayout(), printer.resolution(), options.diameterMm);
}

std::variant<DiscPlacement, QString>
placeDisc(const QPrinter &printer, const strobe::DiscDescription &disc, const PrintOptions &options)
{
    std::variant<DiscPlacement, QString> place = placeDisc(printer, options);
    if (const auto *placed = std::get_if<DiscPlacement>(&place))
        if (QString refusal =
                pageRefusal(printer, disc, placed->size,
                            options.fillsPage()
                                ? placed->size * strobe::kMillimetresPerInch / printer.resolution()
                                : options.diameterMm);
            !refusal.isEmpty())
            return refusal;
    return place;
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
    QList<strobe::PlacedRuler> rulers =
        strobe::marginRulers(canvas, page, square, rx, ry, kRulerPoints);
    // A ruler down the page beside them: a print is checked in both directions.
    if (const auto side =
            strobe::marginSideRuler(canvas, page, square, true, rulers, rx, ry, kRulerPoints))
        rulers.append(*side);
    for (const strobe::PlacedRuler &ruler : rulers)
        strobe::drawRuler(canvas, ruler, rx, ry, kRulerPoints);
}

PrintLayout layOutPrint(const QPrinter &printer, const strobe::DiscDescription &disc,
                        const PrintOptions &options)
{
    // A disc that fits the sheet, or one refused for what it holds, is as it always was.
    if (std::holds_alternative<DiscPlacement>(placeDisc(printer, options)) || options.fillsPage()) {
        std::variant<DiscPlacement, QString> place = placeDisc(printer, disc, options);
        if (const auto *one = std::get_if<DiscPlacement>(&place))
            return *one;
        return std::get<QString>(place);
    }
    const QString refusal = std::get<QString>(placeDisc(printer, options));
    const int dpi = printer.resolution();
    std::variant<TilePlan, QString> tiles =
        planTiles(printer.pageLayout(), dpi, strobe::pixelsForDiameter(options.diameterMm, dpi));
    const auto *plan = std::get_if<TilePlan>(&tiles);
    if (!plan)
        return refusal;
    if (!options.tiles)
        return plan->pieces.size() < 2
                   ? refusal
                   : refusal + QStringLiteral(" With Tiles in Print Preview it prints on %1 "
                                              "sheets to cut and join.")
                                   .arg(plan->pieces.size());
    if (QString unfit = pageRefusal(printer, disc, plan->size, options.diameterMm);
        !unfit.isEmpty())
        return unfit;
    return *plan;
}

void drawPrint(QPainter &painter, QPrinter &printer, const PrintLayout &layout,
               const strobe::DiscDescription &disc, const PrintOptions &options)
{
    if (const auto *one = std::get_if<DiscPlacement>(&layout))
        drawPage(painter, *one, disc, options);
    else if (const auto *plan = std::get_if<TilePlan>(&layout))
        drawTiles(painter, printer, *plan, disc, options.extras);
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
    const PrintLayout layout = layOutPrint(printer, disc, options);
    if (const auto *refusal = std::get_if<QString>(&layout))
        return error(*refusal);
    QPainter painter;
    if (!painter.begin(&printer))
        return error(QStringLiteral("Could not print: %1 could not start the document.")
                         .arg(printerLabel(printer)));
    drawPrint(painter, printer, layout, disc, options);
    if (!painter.end())
        return error(QStringLiteral("Could not print: %1 did not take the page.")
                         .arg(printerLabel(printer)));
    return verdict;
}

} // namespace output
