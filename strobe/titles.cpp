/*
 * Builds the texts that name a disc: choices for the controls, speeds, titles and the message for
 * a ring that cannot be drawn. A title is a type's name, " @ " and a lamp text; discTitle picks
 * the form, and describe stores the result beside the bare type name. The "@" is also the mark at
 * which titles are cut again when the mains or the lamp changes, so joining and cutting must agree
 * on it.
 */
#include "titles.h"

#include "checkrings.h"
#include "labelledrings.h"
#include "lamp.h"
#include "ringplan.h"

#include <QLocale>

namespace strobe {

namespace {

// Everything up to the first "@", or all of a title without one.
QString keptPart(const QString &title)
{
    // The "@" itself is kept and the space after it dropped, so callers add one space: "45 rpm @
    // 50 Hz" becomes "45 rpm @" and then "45 rpm @ 60 Hz".
    const qsizetype at = title.indexOf(QLatin1Char('@'));
    return at < 0 ? title : title.left(at + 1);
}

// The speed a ring is for, as the list or the custom title names it.
QString ringSpeedName(const RingPlan &ring, const Selection &selection, const QString &title)
{
    // Tested before the type, because with several speeds a ring is named by its own rpm, whatever
    // type is selected.
    if (labelledKindOf(selection) == LabelledKind::Speeds)
        return speedLabel(ring.rpm);
    // The comparison with 45 is exact, which works because the table holds 45 as a whole number;
    // any other value takes the 33.3 text.
    if (selection.type == Rpm33And45)
        return QString::fromLatin1(
            kStrobeTypes[ring.rpm == kStrobeTypes[Rpm45].ring0Rpm ? Rpm45 : Rpm33].text);
    if (isPreset(selection.type))
        return QString::fromLatin1(kStrobeTypes[static_cast<std::size_t>(selection.type)].text);
    // A custom title loses its lamp part here, " @ " included, since the message states the flash
    // rate itself.
    const qsizetype at = title.indexOf(QStringLiteral(" @ "));
    return at < 0 ? title : title.left(at);
}

} // namespace

QStringList strobeTypeTexts()
{
    QStringList texts;
    for (const StrobeTypeRow &row : kStrobeTypes)
        texts.append(QString::fromLatin1(row.text));
    return texts;
}

const QList<int> &mainsFrequencies()
{
    static const QList<int> frequencies{50, 60};
    return frequencies;
}

QString mainsText(int hz)
{
    return QStringLiteral("%1 Hz").arg(hz);
}

QString speedText(double rpm)
{
    // The locale's separators, with the ASCII digits every target's font shows the same way.
    const QLocale locale = QLocale::system();
    QString text = locale.toString(rpm, 'f', 3);
    // Swaps each native digit for its ASCII one and leaves the locale's separators alone; where
    // digits are ASCII already, nothing changes.
    for (int digit = 0; digit <= 9; ++digit) {
        const QString native = locale.toString(digit);
        if (native.size() == 1 || native.size() == 2) // one code point, maybe a surrogate pair
            text.replace(native, QString(QLatin1Char(char('0' + digit))));
    }
    return text + QStringLiteral(" rpm");
}

QString withMains(const QString &title, int hz)
{
    return title + QStringLiteral(" @ ") + mainsText(hz);
}

QString titleForMains(const QString &title, int hz)
{
    return keptPart(title) + QLatin1Char(' ') + mainsText(hz);
}

QStringList lampChoiceTexts()
{
    return {QStringLiteral("Mains lamp (2 flashes per cycle)"),
            QStringLiteral("LED lamp (1 flash per cycle)"),
            QStringLiteral("Strobe at a fixed rate\u2026")};
}

QString fineRingsText()
{
    return QStringLiteral("Exact fine rings (for short-flash lamps)");
}

QString lampText(const Selection &selection)
{
    // A mains lamp is named by the mains frequency, not by its flashes, which come at twice that
    // rate.
    if (selection.lamp.kind == LampKind::Mains)
        return mainsText(selection.mainsHz);
    return rateText(flashesPerSecond(selection)) + QStringLiteral(" flashes/s");
}

QString withLamp(const QString &title, const Selection &selection)
{
    return title + QStringLiteral(" @ ") + lampText(selection);
}

QString discTitle(const QString &typeTitle, const Selection &selection)
{
    switch (labelledKindOf(selection)) {
    case LabelledKind::Speeds:
        return withLamp(QStringLiteral("Several speeds"), selection);
    case LabelledKind::LampTest:
        return typeTitle + QStringLiteral(" lamp test");
    // Speed-check rings keep the ordinary title, type name and lamp.
    case LabelledKind::Check:
    case LabelledKind::None:
        break;
    }
    return withLamp(typeTitle, selection);
}

DiscDescription describe(const Selection &selection, double customRpm, const QString &typeTitle)
{
    return {selection, customRpm, selection.hasType() ? discTitle(typeTitle, selection) : typeTitle,
            typeTitle};
}

QString titleForLamp(const QString &title, const Selection &selection)
{
    return keptPart(title) + QLatin1Char(' ') + lampText(selection);
}

QString outOfRangeText(const RingPlan &ring, const Selection &selection, const QString &title)
{
    // Expects a ring already found out of range: whatever is not above the maximum is reported as
    // too few bands.
    const QString limit = ring.exactBands > kMaxRingBands
                              ? QStringLiteral("at most %1 can be drawn").arg(kMaxRingBands)
                              : QStringLiteral("at least %1 are needed").arg(kMinRingBands);
    // A speed-check ring is named, since its count is not the disc's own.
    const QString name = ring.checkDeviation ? QStringLiteral("The %1 speed-check ring of %2")
                                                   .arg(checkLabel(*ring.checkDeviation),
                                                        ringSpeedName(ring, selection, title))
                                             : ringSpeedName(ring, selection, title);
    // One call fills in all four texts together, so a "%1" inside a custom title is not taken for
    // a placeholder. For 16 2/3 rpm at 300 flashes/s the count is 300 * 60 / 16.667 = 1080.
    return QStringLiteral("%1 at %2 flashes/s needs %3 bands; %4")
        .arg(name, rateText(ring.flashes), rateText(ring.exactBands), limit);
}

} // namespace strobe
