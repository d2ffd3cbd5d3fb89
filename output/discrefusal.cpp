#include "discrefusal.h"

#include "discfit.h"
#include "discsession.h"
#include "filelayout.h"
#include "labelledrings.h"
#include "ringplan.h"
#include "titles.h"

namespace output {

strobe::Outcome drawingRefusal(const strobe::DiscDescription &disc, const DiscFileOptions &options)
{
    if (strobe::Outcome refusal = strobe::ringsRefusal(disc))
        return refusal;
    if (!disc.selection.hasType())
        return std::nullopt;
    return discFileRefusal(disc, options); // named by the option that asked for the rings
}

strobe::Outcome discRefusal(const strobe::DiscDescription &disc, const DiscFileOptions &options)
{
    if (strobe::Outcome refusal = drawingRefusal(disc, options))
        return refusal;
    if (!disc.selection.hasType() || discHolds(disc, options))
        return std::nullopt;
    const QString problem = QStringLiteral("%1 pixels at --dpi %2 is too small for this disc: its "
                                           "rings would cover the spindle circle or the text")
                                .arg(options.size)
                                .arg(options.dpi);
    const std::optional<int> smallest =
        smallestHoldingSize(disc, options, kMinExportSize, kMaxExportSize);
    return strobe::Refusal{
        QStringLiteral("size"),
        smallest ? problem + QStringLiteral("; use --size %1 or more at this dpi").arg(*smallest)
                 : problem + QStringLiteral("; no size up to %1 holds it at this "
                                            "dpi, so use a lower --dpi")
                                 .arg(kMaxExportSize)};
}

} // namespace output
