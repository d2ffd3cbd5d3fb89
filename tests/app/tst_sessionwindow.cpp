#include "checkrings.h"
#include "comboclick.h"
#include "discsession.h"
#include "exportoptions.h"
#include "formtest.h"
#include "labelledrings.h"
#include "titles.h"

#include <QComboBox>
#include <QTest>

using strobe::LabelledKind;
using strobe::Lamp;
using strobe::LampKind;

Q_DECLARE_METATYPE(Lamp)

namespace {

const std::vector<double> kDeviations{-1, 0, 1};
const std::vector<double> kSpeeds{45, 78.26}; // typed back to the same doubles

LabelledKind kindNamed(const QString &name)
{
    if (name == QLatin1String("check"))
        return LabelledKind::Check;
    if (name == QLatin1String("speeds"))
        return LabelledKind::Speeds;
    if (name == QLatin1String("lamp"))
        return LabelledKind::LampTest;
    return LabelledKind::None;
}

QString lampArgument(const Lamp &lamp)
{
    switch (lamp.kind) {
    case LampKind::Led:
        return QStringLiteral("led");
    case LampKind::FixedRate:
        return QString::number(lamp.rate);
    case LampKind::Mains:
        break;
    }
    return QStringLiteral("mains");
}

// The labelled rings a plan draws, by what each ring is labelled with: exactly one list, or
// none, whatever the selection holds.
LabelledKind listDrawn(const strobe::DiscPlan &plan, std::size_t *count)
{
    *count = 0;
    QList<LabelledKind> kinds;
    for (const strobe::RingPlan &ring : plan.rings) {
        if (ring.label.isEmpty())
            continue;
        ++*count;
        const LabelledKind kind = ring.checkDeviation          ? LabelledKind::Check
                                  : ring.label.contains("/s:") ? LabelledKind::LampTest
                                                               : LabelledKind::Speeds;
        if (!kinds.contains(kind))
            kinds.append(kind);
    }
    if (kinds.size() > 1)
        return LabelledKind(-1); // two lists at once: never
    if (*count != 0 && *count != plan.rings.size())
        return LabelledKind(-1); // labelled rings beside the type's own: never
    return kinds.isEmpty() ? LabelledKind::None : kinds.first();
}

} // namespace

// One disc session behind the window and the exporter: a sequence of labelled-ring choices
// gives, at every step, exactly one list or none, and the window, a session fed the same
// choices and the exporter given the same options draw the same disc.
class TestSessionWindow : public QObject, private FormTest
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(openForm()); }
    void cleanup() { closeForm(); }

    void oneListAtATime_data();
    void oneListAtATime();
};

void TestSessionWindow::oneListAtATime_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("hz");
    QTest::addColumn<Lamp>("lamp");
    // Each step a list to choose, "-list" to turn that list off, or "none": every list off.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("drawn"); // the list the disc draws after each step

    const QStringList all{"check", "speeds", "lamp", "none"};
    const Lamp mains{};
    const Lamp led{LampKind::Led, 0};
    const Lamp strobe300{LampKind::FixedRate, 300};
    QTest::newRow("33.3, mains 50") << 1 << 50 << mains << all << all;
    QTest::newRow("78.26, LED 60") << 3 << 60 << led << all << all;
    QTest::newRow("45, strobe 300") << 2 << 50 << strobe300 << all << all;
    QTest::newRow("backwards, 16.66 on 60")
        << 0 << 60 << mains << QStringList{"lamp", "speeds", "check", "none"}
        << QStringList{"lamp", "speeds", "check", "none"};
    // Each choice replaces the list held, also the same list chosen again.
    QTest::newRow("speeds twice, then check")
        << 2 << 50 << led << QStringList{"speeds", "speeds", "check", "lamp", "lamp", "none"}
        << QStringList{"speeds", "speeds", "check", "lamp", "lamp", "none"};
    // A list off that is not the one held leaves the one held.
    QTest::newRow("off while another is held")
        << 1 << 50 << mains
        << QStringList{"check", "speeds", "-check", "-lamp", "-speeds", "lamp", "-check", "-lamp"}
        << QStringList{"check", "speeds", "speeds", "speeds", "none", "lamp", "lamp", "none"};
    // Two speeds: check rings and the lamp test are held but not drawn; several speeds are.
    QTest::newRow("33.3 and 45, mains 50")
        << 4 << 50 << mains << all << QStringList{"none", "speeds", "none", "none"};
    QTest::newRow("33.3 and 45, strobe 300")
        << 4 << 50 << strobe300 << QStringList{"speeds", "check", "none"}
        << QStringList{"speeds", "none", "none"};
}

void TestSessionWindow::oneListAtATime()
{
    QFETCH(int, type);
    QFETCH(int, hz);
    QFETCH(Lamp, lamp);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, drawn);
    QCOMPARE(steps.size(), drawn.size());

    QVERIFY(chooseItem(child<QComboBox>("cbHz"), int(strobe::mainsFrequencies().indexOf(hz))));
    QVERIFY(chooseItem(child<QComboBox>("cbType"), type));
    form->setLamp(lamp);
    strobe::DiscSession session;
    session.chooseMains(hz);
    session.chooseType(type);
    session.chooseLamp(lamp);
    QCOMPARE(form->description(), session.disc());

    LabelledKind held = LabelledKind::None;
    for (qsizetype i = 0; i < steps.size(); ++i) {
        const QString step = QStringLiteral("step %1, %2").arg(i + 1).arg(steps[i]);
        const bool off = steps[i].startsWith(u'-');
        const LabelledKind chosen = kindNamed(off ? steps[i].mid(1) : steps[i]);
        if (off) {
            if (chosen == LabelledKind::Check)
                form->setCheckRings({});
            else if (chosen == LabelledKind::Speeds)
                form->setSpeeds({}, strobe::kWidestRing);
            else
                form->setLampTest(false);
            session.endLabelledRings(chosen);
            if (held == chosen)
                held = LabelledKind::None;
        } else
            switch (chosen) {
            case LabelledKind::Check:
                form->setCheckRings(kDeviations);
                session.chooseLabelledRings(strobe::CheckRings{kDeviations});
                break;
            case LabelledKind::Speeds:
                form->setSpeeds(kSpeeds, strobe::kWidestRing);
                session.chooseLabelledRings(strobe::SpeedRings{kSpeeds});
                break;
            case LabelledKind::LampTest:
                form->setLampTest(true);
                session.chooseLabelledRings(strobe::LampTestRings{});
                break;
            case LabelledKind::None:
                // The window's own way to turn each list off; the others are left alone.
                form->setCheckRings({});
                form->setSpeeds({}, strobe::kWidestRing);
                form->setLampTest(false);
                session.endLabelledRings(held);
                break;
            }
        if (!off)
            held = chosen;
        QVERIFY2(form->description() == session.disc(), qPrintable(step));
        QVERIFY2(!form->refusal(),
                 qPrintable(step + ": " + form->refusal().value_or(strobe::Refusal{}).words));

        // Exactly one list or none, in the selection's answer and in the rings planned.
        const strobe::Result<strobe::DiscPlan> planned = session.plan();
        QVERIFY2(planned, qPrintable(step));
        std::size_t rings = 0;
        const LabelledKind shown = listDrawn(*planned, &rings);
        QVERIFY2(shown == kindNamed(drawn[i]), qPrintable(step));
        QCOMPARE(strobe::labelledKindOf(session.selection()), shown);
        const std::size_t expected = shown == LabelledKind::Check    ? kDeviations.size()
                                     : shown == LabelledKind::Speeds ? kSpeeds.size()
                                     : shown == LabelledKind::LampTest
                                         ? strobe::kLampTestRates.size()
                                         : 0;
        QVERIFY2(rings == expected, qPrintable(step));

        // The exporter, given the list held as its option, draws the same disc.
        QStringList arguments{
            "ringlume-export",   "--info", "--type",          QString::number(type), "--hz",
            QString::number(hz), "--lamp", lampArgument(lamp)};
        if (held == LabelledKind::Check)
            arguments << "--check" << strobe::checkListText(kDeviations);
        else if (held == LabelledKind::Speeds)
            arguments << "--speeds" << strobe::speedListText(kSpeeds);
        else if (held == LabelledKind::LampTest)
            arguments << "--lamp-test";
        QString help;
        const exporter::ParsedCommandLine parsed = exporter::parseCommandLine(arguments, &help);
        if (held != LabelledKind::None && shown == LabelledKind::None) {
            // A list the type does not draw is refused there, named by its option.
            QVERIFY2(!parsed, qPrintable(step));
            QCOMPARE(parsed.error().what, strobe::labelledOption(held));
            continue;
        }
        QVERIFY2(parsed, qPrintable(step + ": " +
                                    (parsed ? QString() : exporter::usageLine(parsed.error()))));
        const auto &request = std::get<output::ExportRequest>(*parsed);
        QVERIFY2(request.selection == session.selection(), qPrintable(step));
        QCOMPARE(request.title, session.disc().title);
        QCOMPARE(request.customRpm, session.disc().customRpm);
    }
}

QTEST_MAIN(TestSessionWindow)
#include "tst_sessionwindow.moc"
