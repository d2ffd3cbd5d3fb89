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

PrintResult error(const QString &text)
{
    return {PrintResult::Kind::Error, text};
}

} // namespace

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

PrintResult printDisc(QPrinter &printer, const strobe::DiscDescription &disc)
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
    QPainter painter;
    if (!painter.begin(&printer))
        return error(QStringLiteral("Could not print: %1 could not start the document.")
                         .arg(printerLabel(printer)));
    // The printer's device is its printable area, in printer pixels.
    const int size = qMin(printer.width(), printer.height());
    painter.setFont(surface::discFont());
    surface::PainterSurface canvas(painter);
    strobe::drawDisc(canvas, size, 0, disc);
    if (!painter.end())
        return error(QStringLiteral("Could not print: %1 did not take the page.")
                         .arg(printerLabel(printer)));
    return verdict;
}

} // namespace output
