#include "labelledrings.h"

#include "checkrings.h"
#include "discgeometry.h"
#include "disclayout.h"
#include "drawsurface.h"
#include "lamp.h"
#include "parsers.h"
#include "strobedisc.h"
#include "titles.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace strobe {

namespace {

using Real = long double;

constexpr Real kPi = std::numbers::pi_v<Real>;
constexpr int kSparePitches = 1; // a gap holds its label and one pitch more
// A curved label takes at most this much of its ring; a longer one is set smaller.
constexpr Real kMostOfRing = kPi;

int resolution(DrawSurface &surface, int dpi, bool vertical)
{
    if (dpi != 0)
        return dpi;
    return vertical ? surface.PixelsPerInchY() : surface.PixelsPerInchX();
}

// The largest size, from `start` down, at which `text` is no taller than `height`.
int fittingPoints(DrawSurface &surface, const QString &text, int start, int height)
{
    int points = start;
    surface.SetFontSize(points);
    int tall = surface.TextHeight(text);
    if (tall > height && tall > 0) {
        points = std::max(1, points * height / tall); // near the answer at once
        surface.SetFontSize(points);
        tall = surface.TextHeight(text);
    }
    while (tall > height && points > 1) {
        surface.SetFontSize(--points);
        tall = surface.TextHeight(text);
    }
    return points;
}

// Whether the point (x, y) off the middle lies inside the ellipse of semi-axes a and b.
bool within(Real x, Real y, Real a, Real b)
{
    return a > 0 && b > 0 && (x / a) * (x / a) + (y / b) * (y / b) <= 1;
}

// The ring's band on the target: its edges' semi-axes across and down, off the middle, and
// those of the white around it, which a label may reach into but not past.
struct Band
{
    Real innerX, innerY, outerX, outerY, clearX, clearY, clearInnerX, clearInnerY;
    int insetInner; // the band's inner edge from the disc's edge, down
    int height;     // its width in pixels, down
};

// One label written straight, centred at the bottom of the band; nothing when its lower
// corners would reach past the white around the band.
std::optional<CheckLabel> straightLabel(DrawSurface &surface, int size, const Band &band,
                                        const QString &text, int points, int *gapWidth)
{
    surface.SetFontSize(points);
    const int width = surface.TextWidth(text);
    const int height = surface.TextHeight(text);
    CheckLabel label{text, points, (size - width) / 2,
                     size - band.insetInner + (band.height - height) / 2};
    const Real half = Real(size) / 2;
    const Real right = Real(label.x) + width - half;
    const Real bottom = Real(label.y) + height - half;
    if (!within(right, bottom, band.clearX, band.clearY))
        return std::nullopt;
    *gapWidth = width;
    return label;
}

// One label written word by word along the middle of the band, centred at the bottom; the
// angle either side of the bottom that its text cells reach to, and whether every cell stays
// within the white around the band.
std::vector<CheckLabel> curvedLabel(DrawSurface &surface, int size, const Band &band,
                                    const QString &text, int points, Real *reach, bool *inBand)
{
    surface.SetFontSize(points);
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const int space = surface.TextWidth(QStringLiteral(" "));
    Real total = -space;
    for (const QString &word : words)
        total += surface.TextWidth(word) + space;
    const Real middleX = (band.innerX + band.outerX) / 2;
    const Real middleY = (band.innerY + band.outerY) / 2;
    const Real half = Real(size) / 2;
    std::vector<CheckLabel> pieces;
    *reach = 0;
    *inBand = true;
    Real along = -total / 2; // from the bottom, along the middle of the band, to the right
    for (const QString &word : words) {
        const int width = surface.TextWidth(word);
        const int height = surface.TextHeight(word);
        const Real angle = (along + Real(width) / 2) / middleX;
        const Real cx = half + std::sin(angle) * middleX;
        const Real cy = half + std::cos(angle) * middleY;
        CheckLabel piece{word, points, int(std::lround(cx - Real(width) / 2)),
                         int(std::lround(cy - Real(height) / 2))};
        for (const Real x : {Real(piece.x), Real(piece.x) + width})
            for (const Real y : {Real(piece.y), Real(piece.y) + height}) {
                *reach = std::max(*reach, std::abs(std::atan2(x - half, y - half)));
                *inBand = *inBand && within(x - half, y - half, band.clearX, band.clearY) &&
                          !within(x - half, y - half, band.clearInnerX, band.clearInnerY);
            }
        pieces.push_back(piece);
        along += width + space;
    }
    return pieces;
}

} // namespace

LabelledKind labelledKindOf(const Selection &selection)
{
    if (!checkRingsOf(selection).empty())
        return LabelledKind::Check;
    if (!selection.speeds.empty())
        return LabelledKind::Speeds;
    if (selection.lampTest && hasOneSpeed(selection.type))
        return LabelledKind::LampTest;
    return LabelledKind::None;
}

QString labelledKindName(LabelledKind kind)
{
    switch (kind) {
    case LabelledKind::Speeds:
        return QStringLiteral("speed rings");
    case LabelledKind::LampTest:
        return QStringLiteral("lamp test rings");
    case LabelledKind::Check:
    case LabelledKind::None:
        break;
    }
    return QStringLiteral("speed-check rings");
}

RingPlan planLabelledRing(int ring, double rpm, double standing, double flashes,
                          const QString &label)
{
    RingPlan plan;
    plan.ring = ring;
    plan.flashes = flashes;
    plan.rpm = rpm;
    plan.label = label;
    if (!(standing > 0) || !(flashes > 0))
        return plan;
    plan.exactBands = static_cast<double>(60 * Real(flashes) / standing);
    plan.bands = plan.exactBands;
    plan.achievedRpm = standingRpm(plan.bands, plan.flashes, 1);
    plan.wedges = 0; // until its gap is known
    return plan;
}

std::vector<RingPlan> planLabelledRings(const Selection &selection, double customRpm)
{
    std::vector<RingPlan> rings;
    const auto next = [&] { return int(rings.size()); };
    switch (labelledKindOf(selection)) {
    case LabelledKind::Check:
        for (const double deviation : selection.checkRings)
            rings.push_back(planCheckRing(selection, customRpm, next(), deviation));
        break;
    case LabelledKind::Speeds: {
        const auto f = static_cast<double>(flashesPerSecond(selection));
        for (const double rpm : selection.speeds)
            rings.push_back(planLabelledRing(next(), rpm, rpm, f, speedLabel(rpm)));
        break;
    }
    case LabelledKind::LampTest: {
        const double rpm = isPreset(selection.type) ? presetRpm(selection.type, 0) : customRpm;
        for (const double f : kLampTestRates)
            rings.push_back(planLabelledRing(next(), rpm, rpm, f, lampTestLabel(f)));
        break;
    }
    case LabelledKind::None:
        break;
    }
    return rings;
}

QString speedListText(const std::vector<double> &speeds)
{
    QStringList parts;
    for (const double rpm : speeds)
        parts.append(QString::number(rpm, 'g', 12));
    return parts.join(QStringLiteral(", "));
}

QString listLengthRefusal(QStringView text, const QString &items)
{
    const qsizetype count = text.count(u',') + 1;
    if (count <= kMaxListRings)
        return {};
    return QStringLiteral("%1 %2 are more than one disc takes: give at most %3")
        .arg(count)
        .arg(items)
        .arg(kMaxListRings);
}

std::variant<std::vector<double>, QString> parseSpeedList(QStringView text)
{
    std::vector<double> speeds;
    if (text.trimmed().isEmpty())
        return QStringLiteral("the list is empty: give at least one speed");
    if (QString tooMany = listLengthRefusal(text, QStringLiteral("speeds")); !tooMany.isEmpty())
        return tooMany;
    for (const QStringView item : text.split(u',')) {
        const QStringView typed = item.trimmed();
        const QString shown = QLatin1Char('"') + typed.toString() + QLatin1Char('"');
        if (typed.isEmpty())
            return QStringLiteral("an empty place between commas");
        const std::optional<double> value = parseReal(typed);
        if (!value)
            return QStringLiteral("%1 is not a number").arg(shown);
        if (!(*value >= kMinListRpm && *value <= kMaxListRpm))
            return QStringLiteral("%1 rpm lies outside %2 to %3 rpm")
                .arg(shown)
                .arg(kMinListRpm)
                .arg(kMaxListRpm);
        // Two speeds that label alike would be two rings named the same.
        const QString label = speedLabel(*value);
        if (std::any_of(speeds.begin(), speeds.end(),
                        [&](double rpm) { return speedLabel(rpm) == label; }))
            return QStringLiteral("%1 rpm is given twice").arg(shown);
        speeds.push_back(*value);
    }
    return speeds;
}

QString speedListHint()
{
    return QStringLiteral("Speeds in rpm from %1 to %2, separated by commas, with a point as "
                          "the decimal separator")
        .arg(kMinListRpm)
        .arg(kMaxListRpm);
}

QString speedLabel(double rpm)
{
    // Three decimals at most, trailing zeros dropped: "33.333 rpm", "45 rpm", "78.26 rpm".
    QString digits = QString::number(rpm, 'f', 3);
    while (digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    if (digits.endsWith(QLatin1Char('.')))
        digits.chop(1);
    return digits + QStringLiteral(" rpm");
}

QString lampTestLabel(double flashes)
{
    // Which lamps flash at each rate: twice a mains cycle for neon, fluorescent and most LED
    // bulbs, which rectify both half-cycles; once a cycle for a half-wave LED driver.
    const auto rate = static_cast<int>(flashes);
    const bool twice = rate == 100 || rate == 120;
    const int mains = twice ? rate / 2 : rate;
    return QStringLiteral("%1 flashes/s: %2 Hz mains, %3")
        .arg(rate)
        .arg(mains)
        .arg(twice ? QStringLiteral("neon, fluorescent, most LED bulbs")
                   : QStringLiteral("cheap or half-wave LED drivers"));
}

std::vector<CheckLabel> layOutLabelledRings(DrawSurface &surface, int size, int dpi, DiscPlan &plan,
                                            double ringWidth)
{
    std::vector<CheckLabel> labels;
    if (std::none_of(plan.rings.begin(), plan.rings.end(),
                     [](const RingPlan &ring) { return !ring.label.isEmpty(); }))
        return labels; // nothing to measure: the surface is left alone
    const int ux = resolution(surface, dpi, false) / kUnitsPerInch;
    const int uy = resolution(surface, dpi, true) / kUnitsPerInch;
    const long double units = ringWidth * kUnitsPerInch;
    const int before = surface.FontSize();
    const int titlePoints = titleFontPoints(before, dpi);
    const Real half = Real(size) / 2;
    for (RingPlan &ring : plan.rings) {
        if (ring.label.isEmpty() || !(ring.bands > 0))
            continue;
        const RingInsets x = ringInsets(ring.ring, ux, units);
        const RingInsets y = ringInsets(ring.ring, uy, units);
        const Band band{half - x.inner,
                        half - y.inner,
                        half - x.outer,
                        half - y.outer,
                        half - x.outer + kRingSpacing * ux,
                        half - y.outer + kRingSpacing * uy,
                        half - x.inner - kRingSpacing * ux,
                        half - y.inner - kRingSpacing * uy,
                        y.inner,
                        y.inner - y.outer};
        int points = fittingPoints(surface, ring.label, titlePoints, band.height);
        const Real pitchAngle = 2 * kPi / ring.bands;

        int width = 0;
        if (const std::optional<CheckLabel> straight =
                straightLabel(surface, size, band, ring.label, points, &width)) {
            const Real pitch = pitchAngle * band.innerX;
            const int held = pitch > 0 ? static_cast<int>(std::ceil(width / pitch)) : 0;
            applyCheckGap(ring, held + kSparePitches);
            labels.push_back(*straight);
            continue;
        }
        // Upright words on a curve lean out of the band the farther they are from the bottom:
        // smaller type keeps them in it.
        Real reach = 0;
        bool inBand = false;
        std::vector<CheckLabel> pieces =
            curvedLabel(surface, size, band, ring.label, points, &reach, &inBand);
        while ((!inBand || 2 * reach > kMostOfRing) && points > 1)
            pieces = curvedLabel(surface, size, band, ring.label, --points, &reach, &inBand);
        applyCheckGap(ring, static_cast<int>(std::ceil(2 * reach / pitchAngle)) + kSparePitches);
        labels.insert(labels.end(), pieces.begin(), pieces.end());
    }
    surface.SetFontSize(before);
    return labels;
}

namespace {

// The disc with its first `count` labelled rings; past those asked for, more of the last.
DiscDescription firstRings(const DiscDescription &disc, int count)
{
    DiscDescription fewer = disc;
    const auto take = [count](std::vector<double> &list) {
        const double last = list.empty() ? 0.0 : list.back();
        list.resize(std::size_t(count), last);
    };
    switch (labelledKindOf(disc.selection)) {
    case LabelledKind::Check:
        take(fewer.selection.checkRings);
        break;
    case LabelledKind::Speeds:
        take(fewer.selection.speeds);
        break;
    case LabelledKind::LampTest: {
        // Its rings all stand still at the one speed: as many speed rings of it have the
        // same centre and speeds line.
        const double rpm =
            isPreset(disc.selection.type) ? presetRpm(disc.selection.type, 0) : disc.customRpm;
        fewer.selection.lampTest = false;
        fewer.selection.speeds.assign(std::size_t(count), rpm);
        break;
    }
    case LabelledKind::None:
        break;
    }
    return fewer;
}

} // namespace

int labelledRingsThatFit(DrawSurface &surface, int size, int dpi, const DiscDescription &disc)
{
    const LabelledKind kind = labelledKindOf(disc.selection);
    if (kind == LabelledKind::None)
        return 0;
    const auto asked = int(planLabelledRings(disc.selection, disc.customRpm).size());
    for (int count = 1;; ++count) {
        if (disc.selection.dualRing && count > asked)
            return count - 1;
        if (!centreHolds(surface, size, dpi, firstRings(disc, count)))
            return count - 1;
    }
}

QString labelledRingsRefusal(DrawSurface &surface, int size, int dpi, const DiscDescription &disc,
                             const QString &where)
{
    const LabelledKind kind = labelledKindOf(disc.selection);
    const std::vector<RingPlan> rings = planLabelledRings(disc.selection, disc.customRpm);
    const auto asked = int(rings.size());
    if (asked == 0 || centreHolds(surface, size, dpi, disc))
        return {};
    const int fit = labelledRingsThatFit(surface, size, dpi, disc);
    const QString with = disc.selection.dualRing
                             ? QStringLiteral("the title \u201c%1\u201d and the speeds line")
                             : QStringLiteral("the title \u201c%1\u201d");
    const QString name = labelledKindName(kind);
    QString refusal = fit == 0 ? QStringLiteral("No %1 fits %2 with %3")
                                     .arg(name.chopped(1), where, with.arg(disc.title))
                               : QStringLiteral("%1 %2 do not fit %3 with %4: at most %5 do")
                                     .arg(asked)
                                     .arg(name, where, with.arg(disc.title))
                                     .arg(fit);
    if (kind != LabelledKind::Check && fit < asked) {
        const RingPlan &first = rings[std::size_t(fit)];
        const QString left = kind == LabelledKind::Speeds
                                 ? speedLabel(first.rpm)
                                 : rateText(first.flashes) + QStringLiteral(" flashes/s");
        refusal += QStringLiteral("; the first left out is %1").arg(left);
    }
    return refusal;
}

} // namespace strobe
