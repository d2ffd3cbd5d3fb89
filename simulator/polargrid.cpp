#include "polargrid.h"

#include "check.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace simulator {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
// Angles in the table are fixed-point: this many steps to a sample.
constexpr int kFractionBits = 12;
constexpr int kFraction = 1 << kFractionBits;
// Samples along the outermost circle per pixel of its length: enough that turning the
// disc by a sample moves no pixel by more than the grid's own rounding.
constexpr double kSamplesPerPixel = 1.25;
constexpr int kAngleMultiple = 64; // keeps rows aligned for vector loops
constexpr int kTile = 32;          // pixels square

// Catmull-Rom weights of the four samples around a point `t` of the way from the second to
// the third.
void cubicWeights(float t, float w[4])
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    w[0] = 0.5f * (-t3 + 2 * t2 - t);
    w[1] = 0.5f * (3 * t3 - 5 * t2 + 2);
    w[2] = 0.5f * (-3 * t3 + 4 * t2 + t);
    w[3] = 0.5f * (t3 - t2);
}

// Bicubic grey level (0 to 255) at (x, y) of a Grayscale8 picture, pixel centres at whole
// coordinates plus one half; beyond the edge the edge pixels go on.
float sampleAt(const uchar *bits, qsizetype perLine, int side, double x, double y)
{
    x -= 0.5;
    y -= 0.5;
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const int ix = static_cast<int>(fx);
    const int iy = static_cast<int>(fy);
    float wx[4];
    float wy[4];
    cubicWeights(static_cast<float>(x - fx), wx);
    cubicWeights(static_cast<float>(y - fy), wy);
    float sum = 0;
    if (ix >= 1 && iy >= 1 && ix + 2 < side && iy + 2 < side) {
        const uchar *p = bits + (iy - 1) * perLine + ix - 1;
        for (int j = 0; j < 4; ++j, p += perLine)
            sum += wy[j] * (wx[0] * p[0] + wx[1] * p[1] + wx[2] * p[2] + wx[3] * p[3]);
    } else {
        for (int j = 0; j < 4; ++j) {
            const uchar *line = bits + std::clamp(iy - 1 + j, 0, side - 1) * perLine;
            float across = 0;
            for (int i = 0; i < 4; ++i)
                across += wx[i] * line[std::clamp(ix - 1 + i, 0, side - 1)];
            sum += wy[j] * across;
        }
    }
    return std::clamp(sum, 0.0f, 255.0f);
}

std::uint32_t greyPixel(float level)
{
    const int g = std::clamp(static_cast<int>(level * 255 + 0.5f), 0, 255);
    return 0xFF000000u | std::uint32_t(g) * 0x010101u;
}

} // namespace

PolarGrid::PolarGrid(int side, int minAngles) : m_side(side), m_centre(side / 2.0)
{
    const double radius = side / 2.0; // pixels whose centres lie within it turn
    const int wanted = static_cast<int>(std::ceil(kTwoPi * radius * kSamplesPerPixel));
    m_angles = std::max(minAngles, wanted);
    m_angles = (m_angles + kAngleMultiple - 1) / kAngleMultiple * kAngleMultiple;
    m_rows = static_cast<int>(std::floor(radius)) + 2; // one more to blend with
    m_cos.resize(m_angles);
    m_sin.resize(m_angles);
    for (int a = 0; a < m_angles; ++a) {
        m_cos[a] = std::cos(kTwoPi * a / m_angles);
        m_sin[a] = std::sin(kTwoPi * a / m_angles);
    }

    // Each row of pixels: the part on the disc, the rest being corners.
    for (int y = 0; y < side; ++y) {
        const double dy = y + 0.5 - m_centre;
        const double half = radius * radius - dy * dy;
        const double reach = half > 0 ? std::sqrt(half) : 0;
        int x0 = std::max(0, static_cast<int>(std::ceil(m_centre - reach - 0.5)));
        int x1 = std::min(side, static_cast<int>(std::floor(m_centre + reach - 0.5)) + 1);
        if (half < 0 || x0 >= x1)
            x0 = x1 = side / 2; // no pixel of this row lies on the disc
        m_rowSpans.push_back({y, x0, x1});
    }

    // The disc's pixels tile by tile: a tile reads a small patch of the rows, which stays
    // in the cache and in the address translation buffers.
    std::size_t pixels = 0;
    for (const Span &span : m_rowSpans)
        pixels += std::size_t(span.x1 - span.x0);
    m_angle.reserve(pixels);
    m_row.reserve(pixels);
    m_radial.reserve(pixels);
    const double perRadian = m_angles / kTwoPi;
    for (int ty = 0; ty < side; ty += kTile)
        for (int tx = 0; tx < side; tx += kTile)
            for (int y = ty; y < std::min(side, ty + kTile); ++y) {
                const Span &row = m_rowSpans[y];
                const int x0 = std::max(row.x0, tx);
                const int x1 = std::min(row.x1, tx + kTile);
                if (x0 >= x1)
                    continue;
                m_tileSpans.push_back({y, x0, x1});
                const double dy = y + 0.5 - m_centre;
                for (int x = x0; x < x1; ++x) {
                    const double dx = x + 0.5 - m_centre;
                    const double r = std::sqrt(dx * dx + dy * dy);
                    double a = std::atan2(dy, dx) * perRadian;
                    if (a < 0)
                        a += m_angles;
                    const auto angle =
                        static_cast<std::uint32_t>(std::llround(a * kFraction) %
                                                   (static_cast<long long>(m_angles) * kFraction));
                    const int ring = std::min(static_cast<int>(r), m_rows - 2);
                    m_angle.push_back(static_cast<std::int32_t>(angle));
                    m_row.push_back(ring * stride());
                    m_radial.push_back(static_cast<float>(r - ring));
                }
            }
}

void PolarGrid::resampleRow(const QImage &grey, int row, float *out) const
{
    RINGLUME_CHECK(grey.format() == QImage::Format_Grayscale8 &&
                   grey.size() == QSize(m_side, m_side) && row >= 0 && row < m_rows);
    const uchar *bits = grey.constBits();
    const qsizetype perLine = grey.bytesPerLine();
    for (int a = 0; a < m_angles; ++a)
        out[a] =
            sampleAt(bits, perLine, m_side, m_centre + row * m_cos[a], m_centre + row * m_sin[a]) /
            255;
}

void PolarGrid::render(const float *polar, double turn, const QImage &still, float cornerLevel,
                       QImage &frame) const
{
    RINGLUME_CHECK(still.format() == QImage::Format_RGB32 && still.size() == QSize(m_side, m_side));
    if (frame.size() != QSize(m_side, m_side) || frame.format() != QImage::Format_RGB32)
        frame = QImage(m_side, m_side, QImage::Format_RGB32);
    if (frame.isNull())
        return;

    // A pixel at angle a shows what the rows had at a - turn.
    const std::int32_t full = m_angles * kFraction;
    double wrapped = std::fmod(turn, double(m_angles));
    if (wrapped < 0)
        wrapped += m_angles;
    const auto ahead = static_cast<std::int32_t>(full - std::llround(wrapped * kFraction) % full);
    // The corners stand still: copied at full light, dimmed otherwise.
    const float cornerScale = cornerLevel / 255;
    for (const Span &span : m_rowSpans) {
        auto *line = reinterpret_cast<std::uint32_t *>(frame.scanLine(span.y));
        const auto *source = reinterpret_cast<const std::uint32_t *>(still.constScanLine(span.y));
        const auto corner = [&](int from, int to) {
            if (cornerScale >= 1) {
                std::copy(source + from, source + to, line + from);
                return;
            }
            for (int x = from; x < to; ++x)
                line[x] = greyPixel(float(source[x] & 0xFF) / 255 * cornerScale);
        };
        corner(0, span.x0);
        corner(span.x1, m_side);
    }

    std::size_t first = 0;
    for (const Span &span : m_tileSpans) {
        auto *line = reinterpret_cast<std::uint32_t *>(frame.scanLine(span.y));
        renderSpan(polar, ahead, first, span.x1 - span.x0, line + span.x0);
        first += std::size_t(span.x1 - span.x0);
    }
}

// Each pixel blends the four samples around its place: along its row and toward the next.
void PolarGrid::renderSpan(const float *polar, std::int32_t ahead, std::size_t first, int count,
                           std::uint32_t *out) const
{
    const std::int32_t full = m_angles * kFraction;
    const int stride = this->stride();
    constexpr float kStep = 1.0f / kFraction;
    const std::int32_t *angle = m_angle.data() + first;
    const std::int32_t *row = m_row.data() + first;
    const float *radial = m_radial.data() + first;
    int i = 0;
#ifdef __SSE2__
    const __m128i vAhead = _mm_set1_epi32(ahead);
    const __m128i vLast = _mm_set1_epi32(full - 1);
    const __m128i vFull = _mm_set1_epi32(full);
    const __m128i vFraction = _mm_set1_epi32(kFraction - 1);
    const __m128i vOpaque = _mm_set1_epi32(int(0xFF000000u));
    const __m128 vStep = _mm_set1_ps(kStep);
    const __m128 vHalf = _mm_set1_ps(0.5f);
    // Two neighbouring samples at p and q, as one vector.
    const auto pair = [](const float *p, const float *q) {
        return _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64 *>(p)),
                            reinterpret_cast<const __m64 *>(q));
    };
    for (; i + 4 <= count; i += 4) {
        __m128i position =
            _mm_add_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(angle + i)), vAhead);
        position = _mm_sub_epi32(position, _mm_and_si128(_mm_cmpgt_epi32(position, vLast), vFull));
        const __m128 along = _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(position, vFraction)), vStep);
        const __m128i index =
            _mm_add_epi32(_mm_srli_epi32(position, kFractionBits),
                          _mm_loadu_si128(reinterpret_cast<const __m128i *>(row + i)));
        alignas(16) std::int32_t at[4];
        _mm_store_si128(reinterpret_cast<__m128i *>(at), index);
        const float *p0 = polar + at[0];
        const float *p1 = polar + at[1];
        const float *p2 = polar + at[2];
        const float *p3 = polar + at[3];
        const __m128 in01 = pair(p0, p1);
        const __m128 in23 = pair(p2, p3);
        const __m128 out01 = pair(p0 + stride, p1 + stride);
        const __m128 out23 = pair(p2 + stride, p3 + stride);
        const __m128 a = _mm_shuffle_ps(in01, in23, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 b = _mm_shuffle_ps(in01, in23, _MM_SHUFFLE(3, 1, 3, 1));
        const __m128 c = _mm_shuffle_ps(out01, out23, _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 d = _mm_shuffle_ps(out01, out23, _MM_SHUFFLE(3, 1, 3, 1));
        const __m128 inner = _mm_add_ps(a, _mm_mul_ps(along, _mm_sub_ps(b, a)));
        const __m128 outer = _mm_add_ps(c, _mm_mul_ps(along, _mm_sub_ps(d, c)));
        const __m128 level =
            _mm_add_ps(inner, _mm_mul_ps(_mm_loadu_ps(radial + i), _mm_sub_ps(outer, inner)));
        const __m128i grey = _mm_cvttps_epi32(_mm_add_ps(level, vHalf));
        const __m128i pixel = _mm_or_si128(_mm_or_si128(grey, _mm_slli_epi32(grey, 8)),
                                           _mm_or_si128(_mm_slli_epi32(grey, 16), vOpaque));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), pixel);
    }
#endif
    for (; i < count; ++i) {
        std::int32_t position = angle[i] + ahead;
        if (position >= full)
            position -= full;
        const float along = float(position & (kFraction - 1)) * kStep;
        const float *p = polar + row[i] + (position >> kFractionBits);
        const float inner = p[0] + along * (p[1] - p[0]);
        const float outer = p[stride] + along * (p[stride + 1] - p[stride]);
        // The rows hold grey levels within 0 to 255 already.
        const float level = inner + radial[i] * (outer - inner);
        out[i] = 0xFF000000u | static_cast<std::uint32_t>(level + 0.5f) * 0x010101u;
    }
}

} // namespace simulator
