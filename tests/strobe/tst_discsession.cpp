#include "discsession.h"
#include "labelledrings.h"
#include "speedlibrary.h"

#include <QTest>

using strobe::DiscSession;
using strobe::LabelledKind;

// The rules a choice applies to the rest of the disc, as the window's handlers and the
// exporter's options rely on them.
class TestDiscSession : public QObject
{
    Q_OBJECT

private slots:
    void refusedEntryLeavesNoType();
    void acceptedEntryTitlesTheDisc();
    void librarySpeedEndsSeveralSpeeds();
    void presetCheckRingsReplaceAList();
    void ringWidthGoesWithItsList();
    void refusedOnItsLamp();
};

void TestDiscSession::refusedEntryLeavesNoType()
{
    DiscSession session;
    session.chooseType(strobe::Rpm45);
    const strobe::Outcome refusal = session.chooseCustom(strobe::CustomRpm, "9.99");
    QVERIFY(refusal);
    QCOMPARE(refusal->what, QStringLiteral("rpm"));
    QCOMPARE(refusal->words, QStringLiteral("the speed is below 10 rpm"));
    QVERIFY(!session.selection().hasType());
    // The list's text stays the title, as the list showed it; nothing is planned.
    QCOMPARE(session.disc().title, QStringLiteral("Custom rpm"));
    QVERIFY(session.plan()->rings.empty());
}

void TestDiscSession::acceptedEntryTitlesTheDisc()
{
    DiscSession session;
    session.chooseMains(60);
    QVERIFY(!session.chooseCustom(strobe::CustomBands, "180"));
    QCOMPARE(session.disc().customRpm, 40.0); // 180 bands under 120 flashes a second
    QCOMPARE(session.disc().title, QStringLiteral("40.000 rpm @ 60 Hz"));
    // A mains change keeps the speed the band count gave, as the window's does.
    session.chooseMains(50);
    QCOMPARE(session.disc().customRpm, 40.0);
    QCOMPARE(session.disc().title, QStringLiteral("40.000 rpm @ 50 Hz"));
}

void TestDiscSession::librarySpeedEndsSeveralSpeeds()
{
    DiscSession session;
    session.chooseType(strobe::Rpm45);
    session.chooseLabelledRings(strobe::SpeedRings{{33.5, 45}});
    session.chooseRingWidth(strobe::kNarrowestRing);
    const strobe::LibrarySpeed &speed = strobe::speedLibrary().front();
    session.chooseLibrarySpeed(speed);
    QCOMPARE(session.selection().type, int(strobe::CustomRpm));
    QCOMPARE(strobe::labelledKindOf(session.selection()), LabelledKind::None);
    QCOMPARE(session.selection().ringWidth, strobe::kWidestRing);
    QCOMPARE(session.disc().customRpm, speed.rpm);
    QCOMPARE(session.disc().title, speed.name + QStringLiteral(" rpm @ 50 Hz"));

    // Check rings are the speed's own: they stay.
    session.chooseLabelledRings(strobe::CheckRings{{-1, 1}});
    session.chooseLibrarySpeed(speed);
    QCOMPARE(strobe::labelledKindOf(session.selection()), LabelledKind::Check);
}

void TestDiscSession::presetCheckRingsReplaceAList()
{
    strobe::Selection withChecks{strobe::Rpm33, 60, true};
    withChecks.labelled = strobe::CheckRings{{-0.5, 0.5}};
    const strobe::Selection plain{strobe::Rpm45, 50, false};

    DiscSession session;
    session.chooseType(strobe::Rpm45);
    session.chooseLabelledRings(strobe::SpeedRings{{45, 78}});
    session.choosePreset(withChecks, 0, {});
    QCOMPARE(session.selection(), withChecks);
    QCOMPARE(session.disc().title, QStringLiteral("33.3 rpm @ 60 Hz"));
    // A preset without check rings ends them, and leaves another list as it is.
    session.choosePreset(plain, 0, {});
    QCOMPARE(strobe::labelledKindOf(session.selection()), LabelledKind::None);
    session.chooseLabelledRings(strobe::LampTestRings{});
    session.choosePreset(plain, 0, {});
    QCOMPARE(strobe::labelledKindOf(session.selection()), LabelledKind::LampTest);
}

void TestDiscSession::ringWidthGoesWithItsList()
{
    DiscSession session;
    session.chooseType(strobe::Rpm45);
    session.chooseLabelledRings(strobe::SpeedRings{{33.5, 45}});
    session.chooseRingWidth(strobe::kNarrowestRing);
    // Another list's off does not touch it; its own list's off and another list do.
    session.endLabelledRings(LabelledKind::Check);
    QCOMPARE(session.selection().ringWidth, strobe::kNarrowestRing);
    session.endLabelledRings(LabelledKind::Speeds);
    QCOMPARE(session.selection().ringWidth, strobe::kWidestRing);
    session.chooseLabelledRings(strobe::SpeedRings{{33.5, 45}});
    session.chooseRingWidth(strobe::kNarrowestRing);
    session.chooseLabelledRings(strobe::CheckRings{{0}});
    QCOMPARE(session.selection().ringWidth, strobe::kWidestRing);
}

void TestDiscSession::refusedOnItsLamp()
{
    DiscSession session;
    session.chooseType(strobe::Rpm16);
    session.chooseLamp({strobe::LampKind::FixedRate, 300});
    const strobe::Result<strobe::DiscPlan> planned = session.plan();
    QVERIFY(!planned);
    QCOMPARE(planned.error().what, QString());
    QCOMPARE(planned.error().words,
             QStringLiteral("16.66 rpm at 300 flashes/s needs 1080 bands; at most 1000 can be "
                            "drawn"));
    // Two speeds have no lamp test; the refusal names the option that asks for it.
    session.chooseType(strobe::Rpm33And45);
    const strobe::Outcome offered = session.offered(LabelledKind::LampTest);
    QVERIFY(offered);
    QCOMPARE(offered->what, QStringLiteral("lamp-test"));
    QVERIFY(!session.offered(LabelledKind::Speeds));
}

QTEST_APPLESS_MAIN(TestDiscSession)
#include "tst_discsession.moc"
