#pragma once

#include "form1.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTest>

// One change of each field of the main window's disc, for the windows that follow it.
enum class DiscChange {
    Type,
    Mains,
    Dual,
    LedLamp,
    FixedRate,
    FineRings,
    CheckRings,
    CustomRpm,
    Dots
};

inline void addDiscChangeRows()
{
    QTest::addColumn<DiscChange>("change");
    QTest::newRow("type") << DiscChange::Type;
    QTest::newRow("mains") << DiscChange::Mains;
    QTest::newRow("dual") << DiscChange::Dual;
    QTest::newRow("LED lamp") << DiscChange::LedLamp;
    QTest::newRow("fixed rate") << DiscChange::FixedRate;
    QTest::newRow("fine rings") << DiscChange::FineRings;
    QTest::newRow("check rings") << DiscChange::CheckRings;
    QTest::newRow("custom rpm") << DiscChange::CustomRpm;
    QTest::newRow("dots") << DiscChange::Dots;
}

// Makes the change through the window's own handlers, as its controls and menus run them,
// while a modal dialog of another window is open: the controls take no clicks then.
inline void makeDiscChange(TForm1 &form, DiscChange change)
{
    const auto choose = [&form](const char *name, int index) {
        auto *list = form.findChild<QComboBox *>(QLatin1String(name));
        QVERIFY(list);
        list->setCurrentIndex(index);
        emit list->activated(index);
    };
    switch (change) {
    case DiscChange::Type:
        choose("cbType", strobe::Rpm33);
        break;
    case DiscChange::Mains:
        choose("cbHz", 1);
        break;
    case DiscChange::Dual:
        form.findChild<QCheckBox *>(QStringLiteral("cbDoubleRing"))->click();
        break;
    case DiscChange::LedLamp:
        form.setLedLamp();
        break;
    case DiscChange::FixedRate:
        form.setLamp({strobe::LampKind::FixedRate, 300});
        break;
    case DiscChange::FineRings:
        form.setLamp({strobe::LampKind::FixedRate, 300});
        form.setFineRings(true);
        break;
    case DiscChange::CheckRings:
        form.setCheckRings({-1, 0, 1});
        break;
    case DiscChange::CustomRpm:
        form.setLibrarySpeed(0);
        break;
    case DiscChange::Dots:
        form.setPattern(strobe::Pattern::Dots);
        break;
    }
}
