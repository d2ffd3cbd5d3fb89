#include "ringplan.h"

#include "discdrawing.h"
#include "labelledrings.h"
#include "lamp.h"

#include <cmath>

namespace strobe {

namespace {

// Real arithmetic runs in long double (80-bit on x86-64); results are stored as double and
// every conversion to an integer truncates toward zero.
using Real = long double;

std::int64_t truncInt(Real value)
{
    return static_cast<std::int64_t>(value);
}

// Whether `achieved` shows `rpm` to the thousandth. The two offsets differ on purpose: they
// decide which near-misses count as exact.
bool showsExactly(Real achieved, double rpm)
{
    const std::int64_t a = truncInt(achieved * 1000 + 0.05L);
    const std::int64_t b = truncInt(1000 * static_cast<Real>(rpm) + 0.0005L);
    return a == b;
}

// The speed at which n bands stand still, moving k pitches between flashes. Not rounded to
// double: the exactness test reads all of it.
Real standing(std::int64_t n, Real flashes, int k)
{
    return static_cast<Real>(k) * 60 / (static_cast<Real>(n) / flashes);
}

// Target speed of a ring. The second ring of a dual pair around ring 0 of "33.3 and 45 rpm"
// keeps ring 0's speed; every later ring is the 45 rpm one.
double targetRpm(const Selection &selection, double customRpm, int ring, bool extra)
{
    if (!isPreset(selection.type))
        return customRpm;
    return presetRpm(selection.type, ring == 1 && extra ? 0 : ring);
}

} // namespace

double rpmForBands(long long bands, long double flashes, int pitches)
{
    return static_cast<double>(standing(bands, flashes, pitches));
}

double rpmForBands(long long bands, int mainsHz)
{
    return rpmForBands(bands, 2.0L * mainsHz, 1);
}

RingPlan CalcBands(const Selection &selection, double customRpm, int ring, bool extra)
{
    const Real f = flashesPerSecond(selection);
    RingPlan plan;
    plan.ring = ring;
    plan.flashes = static_cast<double>(f);
    plan.rpm = targetRpm(selection, customRpm, ring, extra);
    if (!(plan.rpm > 0) || !(f > 0))
        return plan; // no speed shows: nothing to draw

    plan.exactBands = static_cast<double>(Real(60) / plan.rpm * f);
    plan.bands = plan.exactBands;
    const std::int64_t n = truncInt(plan.bands + 0.5L);
    if (!showsExactly(standing(n, f, 1), plan.rpm)) {
        plan.gapBands = 2;
        // A ring of k times the bands moves k pitches a flash and may be exact where one
        // pitch a flash is not.
        for (int k = 2; selection.fineRings && k <= kMaxFinePitches; ++k) {
            const std::int64_t fine = truncInt(k * static_cast<Real>(plan.exactBands) + 0.5L);
            if (fine > kMaxRingBands)
                break;
            if (showsExactly(standing(fine, f, k), plan.rpm)) {
                plan.bands = static_cast<double>(fine);
                plan.gapBands = 0;
                plan.pitches = k;
                break;
            }
        }
        if (plan.gapBands != 0 && selection.dualRing)
            plan.bands = static_cast<double>(truncInt(plan.bands));
    }
    if (extra)
        plan.bands = plan.bands + 1;

    const std::int64_t whole = truncInt(plan.bands + 0.5L);
    plan.wedges = selection.dualRing ? whole : whole - plan.gapBands;
    plan.achievedRpm = rpmForBands(whole, f, plan.pitches);
    return plan;
}

DiscPlan planDisc(const Selection &selection, double customRpm)
{
    DiscPlan disc;
    if (!selection.hasType())
        return disc;
    auto &rings = disc.rings;
    // Labelled rings stand in for the speed's own rings.
    rings = planLabelledRings(selection, customRpm);
    if (!rings.empty())
        return disc;
    const auto add = [&](bool extra) {
        rings.push_back(CalcBands(selection, customRpm, int(rings.size()), extra));
    };
    const auto addPartner = [&] {
        if (rings.back().gapBands != 0 && selection.dualRing)
            add(true);
    };
    add(false);
    addPartner();
    if (selection.type == Rpm33And45) {
        add(false);
        addPartner();
    }
    return disc;
}

std::optional<RingPlan> outOfRangeRing(const Selection &selection, double customRpm)
{
    // Labelled rings are drawn at their exact counts under every lamp.
    if (selection.lamp.kind == LampKind::Mains && labelledKindOf(selection) == LabelledKind::None)
        return std::nullopt;
    for (const RingPlan &ring : planDisc(selection, customRpm).rings)
        if (!(ring.exactBands >= kMinRingBands && ring.exactBands <= kMaxRingBands))
            return ring;
    return std::nullopt;
}

double standingRpm(double bands, double flashes, int pitches)
{
    return static_cast<double>(Real(pitches) * 60 * flashes / bands);
}

double standingRpm(const RingPlan &plan)
{
    // A ring without a gap is drawn with whole bands, also where its exact count is only
    // within the thousandths of a whole one: it stands still at that whole count's speed.
    const bool whole = plan.gapBands == 0 && plan.label.isEmpty(); // labelled rings are exact
    return standingRpm(whole ? static_cast<double>(truncInt(plan.bands + 0.5L)) : plan.bands,
                       plan.flashes, plan.pitches);
}

double apparentDrift(double standing, double platter, double flashes, int pitches)
{
    return static_cast<double>(Real(pitches) * flashes * (Real(platter) / standing - 1));
}

double platterRpmForDrift(double standing, double drift, double flashes, int pitches)
{
    return static_cast<double>(standing * (1 + Real(drift) / (Real(pitches) * flashes)));
}

} // namespace strobe
