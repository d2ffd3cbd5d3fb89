#include "discprint.h"

#include "paintersurface.h"
#include "strobedisc.h"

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

} // namespace

bool printDisc(QPrinter &printer, const strobe::DiscDescription &disc, QString *error)
{
    if (!printer.isValid()) {
        *error = QStringLiteral("Could not print: %1 is not available.").arg(printerLabel(printer));
        return false;
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        *error = QStringLiteral("Could not print: %1 could not start the document.")
                     .arg(printerLabel(printer));
        return false;
    }
    // The printer's device is its printable area, in printer pixels.
    const int size = qMin(printer.width(), printer.height());
    painter.setFont(surface::discFont());
    surface::PainterSurface canvas(painter);
    strobe::drawDisc(canvas, size, 0, disc);
    if (!painter.end()) {
        *error =
            QStringLiteral("Could not print: %1 did not take the page.").arg(printerLabel(printer));
        return false;
    }
    return true;
}

} // namespace output
