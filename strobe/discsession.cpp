#include "discsession.h"

#include "customentry.h"
#include "speedlibrary.h"
#include "titles.h"

namespace strobe {

namespace {

QString listText(int type)
{
    return isPreset(type) || isCustom(type)
               ? QString::fromLatin1(kStrobeTypes[std::size_t(type)].text)
               : QString();
}

} // namespace

Outcome ringsRefusal(const DiscDescription &disc)
{
    if (!disc.selection.hasType())
        return std::nullopt; // an empty disc has no rings
    if (const std::optional<RingPlan> bad = outOfRangeRing(disc.selection, disc.customRpm))
        return Refusal{{}, outOfRangeText(*bad, disc.selection, disc.title)};
    return std::nullopt;
}

void DiscSession::describeAgain()
{
    m_disc = describe(m_disc.selection, m_disc.customRpm, m_disc.typeTitle);
}

void DiscSession::chooseType(int type)
{
    m_disc.selection.type = isPreset(type) ? type : NoType;
    m_disc.typeTitle = listText(m_disc.selection.type);
    m_disc.customRpm = 0; // a preset type has its own speeds
    describeAgain();
}

Outcome DiscSession::chooseCustom(int type, const QString &text)
{
    Selection &chosen = m_disc.selection;
    // A refused entry leaves the list's text as the title, as the list showed it.
    m_disc.typeTitle = listText(type);
    const CustomResult entry = customEntry(type, text, chosen.mainsHz, chosen.lamp);
    if (!entry) {
        chosen.type = NoType;
        describeAgain();
        return entry.error();
    }
    chosen.type = type;
    m_disc.customRpm = entry->rpm;
    m_disc.typeTitle = entry->title;
    describeAgain();
    return std::nullopt;
}

void DiscSession::chooseLibrarySpeed(const LibrarySpeed &speed)
{
    m_disc.selection.type = CustomRpm;
    m_disc.typeTitle = speed.name + QStringLiteral(" rpm");
    m_disc.customRpm = speed.rpm;
    // The speed is the disc's own: several speeds would hide it.
    endLabelledRings(LabelledKind::Speeds);
    m_disc.selection.ringWidth = kWidestRing;
    describeAgain();
}

void DiscSession::choosePreset(const Selection &selection, double customRpm,
                               const QString &typeTitle)
{
    Selection &chosen = m_disc.selection;
    chosen.type = selection.type;
    chosen.mainsHz = selection.mainsHz;
    chosen.dualRing = selection.dualRing;
    chosen.lamp = selection.lamp;
    chosen.fineRings = selection.fineRings;
    chosen.pattern = selection.pattern;
    if (std::holds_alternative<CheckRings>(selection.labelled)) {
        chosen.labelled = selection.labelled;
        chosen.ringWidth = kWidestRing;
    } else {
        endLabelledRings(LabelledKind::Check);
    }
    const bool custom = isCustom(selection.type);
    m_disc.customRpm = custom ? customRpm : 0;
    m_disc.typeTitle = custom ? typeTitle : listText(selection.type);
    describeAgain();
}

void DiscSession::chooseMains(int hz)
{
    m_disc.selection.mainsHz = hz;
    describeAgain();
}

void DiscSession::chooseDualRing(bool on)
{
    m_disc.selection.dualRing = on;
    describeAgain();
}

void DiscSession::chooseLamp(const Lamp &lamp)
{
    m_disc.selection.lamp = lamp;
    describeAgain();
}

void DiscSession::chooseFineRings(bool on)
{
    m_disc.selection.fineRings = on;
    describeAgain();
}

void DiscSession::choosePattern(Pattern pattern)
{
    m_disc.selection.pattern = pattern;
    describeAgain();
}

Outcome DiscSession::offered(LabelledKind kind) const
{
    const int type = m_disc.selection.type;
    const bool oneSpeedOnly = kind == LabelledKind::Check || kind == LabelledKind::LampTest;
    if (!oneSpeedOnly || hasOneSpeed(type))
        return std::nullopt;
    const QString name = kind == LabelledKind::Check ? QStringLiteral("speed-check rings")
                                                     : QStringLiteral("lamp test rings");
    return Refusal{labelledOption(kind),
                   QStringLiteral("\"%1\" has two speeds; %2 are for a disc of one")
                       .arg(listText(type), name)};
}

void DiscSession::chooseLabelledRings(const LabelledRings &rings)
{
    m_disc.selection.labelled = rings;
    m_disc.selection.ringWidth = kWidestRing;
    describeAgain();
}

void DiscSession::endLabelledRings(LabelledKind kind)
{
    if (kind == LabelledKind::None || heldKind(m_disc.selection.labelled) != kind)
        return;
    m_disc.selection.labelled = NoLabelledRings{};
    m_disc.selection.ringWidth = kWidestRing;
    describeAgain();
}

void DiscSession::chooseRingWidth(double inches)
{
    m_disc.selection.ringWidth = inches;
    describeAgain();
}

Result<DiscPlan> DiscSession::plan() const
{
    if (Outcome refusal = ringsRefusal(m_disc))
        return *refusal;
    return planDisc(m_disc.selection, m_disc.customRpm);
}

Result<DiscPlan> DiscSession::planOn(DrawSurface &surface, int size, int dpi,
                                     const QString &where) const
{
    if (Outcome refusal = ringsRefusal(m_disc))
        return *refusal;
    if (m_disc.selection.hasType())
        if (Outcome unfit = labelledRingsRefusal(surface, size, dpi, m_disc, where))
            return *unfit;
    return planDisc(m_disc.selection, m_disc.customRpm);
}

} // namespace strobe
