#pragma once

#include <QImage>
#include <QList>
#include <QRectF>
#include <optional>

// Reads a printed page back from its pixels: where the disc lies and how long a ruler is.
namespace pageprobe {

// The middles of the dark runs of row `y`, in pixels from the left edge.
QList<double> runMiddles(const QImage &image, int y);

// The disc's square on a page: as wide as the dark area, centred on the rows where the disc
// is widest, so that rulers above or below it do not count. Nothing on a blank page.
std::optional<QRectF> discSquare(const QImage &page);

// The length of the first ruler with `ticks` ticks in rows `fromY` to `toY`, from the middle
// of its first tick to the middle of its last; nothing when no row crosses that many ticks.
std::optional<double> rulerLength(const QImage &page, int fromY, int toY, int ticks);

// The length of the first ruler read downward with `ticks` ticks in columns `fromX` to `toX`,
// from the middle of its first tick to the middle of its last; nothing when no column crosses
// that many ticks.
std::optional<double> downwardRulerLength(const QImage &page, int fromX, int toX, int ticks);

} // namespace pageprobe
