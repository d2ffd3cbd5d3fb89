/*
 * Decides whether a disc can be written as asked and words the reason when it cannot. The checks
 * go from the rings themselves to the size of the file, and the first that fails gives the answer.
 * discRefusal therefore runs drawingRefusal before its own size check, whose message names a size
 * to use instead when the search finds one.
 */
#include "discrefusal.h"

#include "discfit.h"
#include "filelayout.h"
#include "labelledrings.h"
#include "ringplan.h"
#include "titles.h"

namespace output {

QString DiscRefusal::line() const
{
    return option.isEmpty() ? words : QStringLiteral("--%1: %2").arg(option, words);
}

std::optional<DiscRefusal> drawingRefusal(const strobe::DiscDescription &disc,
                                          const DiscFileOptions &options)
{
    if (!disc.selection.hasType())
        return std::nullopt; // an empty disc has no rings
    // Goes out with an empty option, so line() gives the words alone, with no "--" prefix.
    if (const std::optional<strobe::RingPlan> bad =
            strobe::outOfRangeRing(disc.selection, disc.customRpm))
        return DiscRefusal{{}, strobe::outOfRangeText(*bad, disc.selection, disc.title)};
    if (const QString unfit = discFileRefusal(disc, options); !unfit.isEmpty()) {
        // Named by the option that asked for the rings.
        const strobe::LabelledKind kind = strobe::labelledKindOf(disc.selection);
        const QString option = kind == strobe::LabelledKind::Speeds ? QStringLiteral("speeds")
                               : kind == strobe::LabelledKind::LampTest
                                   ? QStringLiteral("lamp-test")
                                   : QStringLiteral("check");
        return DiscRefusal{option, unfit};
    }
    return std::nullopt;
}

std::optional<DiscRefusal> discRefusal(const strobe::DiscDescription &disc,
                                       const DiscFileOptions &options)
{
    if (std::optional<DiscRefusal> refusal = drawingRefusal(disc, options))
        return refusal;
    // An empty disc passes drawingRefusal and must leave here too, before its size is judged.
    if (!disc.selection.hasType() || discHolds(disc, options))
        return std::nullopt;
    const QString problem = QStringLiteral("%1 pixels at --dpi %2 is too small for this disc: its "
                                           "rings would cover the spindle circle or the text")
                                .arg(options.size)
                                .arg(options.dpi);
    // Searched only from kMinExportSize to kMaxExportSize; when nothing there holds the disc, a
    // larger --size cannot help at this dpi, and the advice turns to --dpi.
    const std::optional<int> smallest =
        smallestHoldingSize(disc, options, kMinExportSize, kMaxExportSize);
    return DiscRefusal{
        QStringLiteral("size"),
        smallest ? problem + QStringLiteral("; use --size %1 or more at this dpi").arg(*smallest)
                 : problem + QStringLiteral("; no size up to %1 holds it at this "
                                            "dpi, so use a lower --dpi")
                                 .arg(kMaxExportSize)};
}

} // namespace output
