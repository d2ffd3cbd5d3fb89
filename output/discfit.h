#pragma once

#include "discfile.h"
#include "selection.h"

#include <optional>

namespace output {

// Whether the disc drawn at this size and resolution is usable: its layout's innermost white
// centre holds the spindle circle and the text cells of the title and the speeds line. Too
// small a disc for its resolution draws rings past the centre.
bool discHolds(const strobe::DiscDescription &disc, const DiscFileOptions &options);

// The smallest side from `minSize` to `maxSize` pixels that holds the disc drawn with
// `options` at their resolution, as a vector file when they say so; nothing when none does.
std::optional<int> smallestHoldingSize(const strobe::DiscDescription &disc,
                                       const DiscFileOptions &options, int minSize, int maxSize);

} // namespace output
