#pragma once

class QIODevice;
class QImage;
class QString;

namespace output {

// Writes a 1-bit image (Format_Mono) as a Windows bitmap: a 62-byte header with its two
// colours, the rows bottom up, 1 bit per pixel, and the image's dots per metre. On failure
// returns false and sets `reason`.
bool writeMonoBmp(QIODevice &device, const QImage &image, QString *reason);

} // namespace output
