#include "monoheaders.h"

#include <QtEndian>
#include <array>

namespace output {

QByteArray pbmHeader(int side)
{
    return "P4\n" + QByteArray::number(side) + ' ' + QByteArray::number(side) + '\n';
}

namespace {

enum TiffType : quint16 { Short = 3, Long = 4, Rational = 5 };

struct TiffEntry
{
    quint16 tag;
    TiffType type;
    quint32 value; // or the offset of a rational
};

constexpr int kTiffEntries = 12;
constexpr int kDirectoryAt = 8;
constexpr int kDirectoryBytes = 2 + 12 * kTiffEntries + 4;
constexpr int kXResolutionAt = kDirectoryAt + kDirectoryBytes;
constexpr int kYResolutionAt = kXResolutionAt + 8;
constexpr int kTiffHeader = kYResolutionAt + 8;

} // namespace

QByteArray tiffHeader(int side, int dpi)
{
    const quint32 rowBytes = (quint32(side) + 7) / 8;
    // In the order of their tags, as the format asks.
    const std::array<TiffEntry, kTiffEntries> entries{{
        {256, Long, quint32(side)},            // width
        {257, Long, quint32(side)},            // height
        {258, Short, 1},                       // bits per sample
        {259, Short, 1},                       // no compression
        {262, Short, 0},                       // white is zero
        {273, Long, kTiffHeader},              // where the strip starts
        {277, Short, 1},                       // samples per pixel
        {278, Long, quint32(side)},            // rows per strip: all of them
        {279, Long, rowBytes * quint32(side)}, // the strip's bytes
        {282, Rational, kXResolutionAt},
        {283, Rational, kYResolutionAt},
        {296, Short, 2}, // resolution in inches
    }};
    QByteArray header(kTiffHeader, '\0');
    auto *const h = reinterpret_cast<uchar *>(header.data());
    h[0] = h[1] = 'I'; // little-endian
    qToLittleEndian<quint16>(42, h + 2);
    qToLittleEndian<quint32>(kDirectoryAt, h + 4);
    uchar *at = h + kDirectoryAt;
    qToLittleEndian<quint16>(kTiffEntries, at);
    at += 2;
    for (const TiffEntry &entry : entries) {
        qToLittleEndian<quint16>(entry.tag, at);
        qToLittleEndian<quint16>(entry.type, at + 2);
        qToLittleEndian<quint32>(1, at + 4); // one value
        if (entry.type == Short)
            qToLittleEndian<quint16>(quint16(entry.value), at + 8);
        else
            qToLittleEndian<quint32>(entry.value, at + 8);
        at += 12;
    }
    // The next directory's offset stays 0: there is none.
    for (const int rational : {kXResolutionAt, kYResolutionAt}) {
        qToLittleEndian<quint32>(quint32(dpi), h + rational);
        qToLittleEndian<quint32>(1, h + rational + 4);
    }
    return header;
}

} // namespace output
