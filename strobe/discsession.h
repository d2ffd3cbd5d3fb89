#pragma once

#include "labelledrings.h"
#include "refusal.h"
#include "ringplan.h"
#include "selection.h"

#include <QString>
#include <utility>

namespace strobe {

class DrawSurface;
struct LibrarySpeed;

// One disc as its user builds it, choice by choice: the window and the command line both
// hand every choice to a session and read the disc, its plan or its refusal back from it, so
// the rules of what a choice does to the rest live here and nowhere else.
class DiscSession
{
public:
    // A session starts with no type, on 50 Hz mains under the mains lamp.
    DiscSession() = default;
    // A session that goes on from a disc made before, as a dialog that changes some of its
    // choices does.
    explicit DiscSession(DiscDescription disc) : m_disc(std::move(disc)) {}

    // The disc as the choices so far make it, titled as the window titles it.
    const DiscDescription &disc() const { return m_disc; }
    const Selection &selection() const { return m_disc.selection; }

    // A preset type (0 to 4), or no type. A custom type takes chooseCustom.
    void chooseType(int type);
    // A custom type (5 or 6) with the text typed for it, by the custom entry's rules; a text
    // refused leaves the session with no type, and the refusal names the option ("rpm",
    // "bands") and says why in the entry's own words ("the speed is below 10 rpm").
    Outcome chooseCustom(int type, const QString &text);
    // A speed of the library, drawn as a custom speed titled with it. Several speeds would
    // hide it, so they go.
    void chooseLibrarySpeed(const LibrarySpeed &speed);
    // The choices of a preset at once, its custom speed and title with them. Its check rings
    // replace any list held; a preset without them leaves another list as it is.
    void choosePreset(const Selection &selection, double customRpm, const QString &typeTitle);

    void chooseMains(int hz);
    void chooseDualRing(bool on);
    void chooseLamp(const Lamp &lamp);
    void chooseFineRings(bool on);
    void choosePattern(Pattern pattern);

    // A list of labelled rings in place of the list held (NoLabelledRings: none); the bands
    // go back to the widest. A list the type does not offer (check rings or the lamp test for
    // "33.3 and 45 rpm") is kept but not drawn until a type of one speed is chosen.
    void chooseLabelledRings(const LabelledRings &rings);
    // That kind of list off, when it is the one held; another list stays.
    void endLabelledRings(LabelledKind kind);
    // The width of the rings' bands in inches, kNarrowestRing to kWidestRing.
    void chooseRingWidth(double inches);

    // Why a list of that kind cannot be chosen for the present type; nothing when it can.
    Outcome offered(LabelledKind kind) const;

    // The disc's rings, or why its lamp cannot show them.
    Result<DiscPlan> plan() const;
    // The same on one target: also refused when its labelled rings do not fit there, named
    // as `where` ("on this disc"). The refusal names the list's option ("check", "speeds",
    // "lamp-test").
    Result<DiscPlan> planOn(DrawSurface &surface, int size, int dpi, const QString &where) const;

private:
    void describeAgain();

    DiscDescription m_disc{};
};

// Why the disc's lamp cannot show its rings; nothing when it can.
Outcome ringsRefusal(const DiscDescription &disc);

} // namespace strobe
