#include "comboclick.h"
#include "driftmeter.h"
#include "formtest.h"
#include "menuclick.h"
#include "modalscript.h"
#include "ringplan.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace {

QStringList itemsOf(const QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items.append(combo->itemText(i));
    return items;
}

void typeInto(QLineEdit *edit, const QString &text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

void clickRadio(QRadioButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
}

} // namespace

// The drift meter: opened from the window, fed with the disc shown, read as a user reads it.
class TestDriftMeter : public QObject, private FormTest
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(openForm());
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }
    void cleanup() { closeForm(); }

    void opensBesideTheWindow();
    void listsTheRingsShown();
    void countedDrift_data();
    void countedDrift();
    void measuredMains_data();
    void measuredMains();
    void strobeIgnoresTheMains();
    void taps();
    void escapeCloses();

private:
    // Chooses Tools, "Speed from drift…" with the mouse; the meter, once it shows.
    DriftMeter *openMeter()
    {
        if (!clickMenuItem(form.get(), child<QMenu>("menuTools"),
                           child<QAction>("actionSpeedFromDrift")))
            return nullptr;
        auto *meter = form->findChild<DriftMeter *>();
        return meter && QTest::qWaitForWindowExposed(meter) ? meter : nullptr;
    }
    template<typename T> static T *part(QWidget *meter, const char *name)
    {
        T *found = meter->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("the drift meter has no %s", name);
        return found;
    }
    static QString text(QWidget *meter, const char *label)
    {
        return part<QLabel>(meter, label)->text();
    }
};

void TestDriftMeter::opensBesideTheWindow()
{
    DriftMeter *meter = openMeter();
    QVERIFY(meter);
    QVERIFY(meter->isWindow());
    QVERIFY(!meter->isModal());
    QCOMPARE(meter->windowTitle(), QStringLiteral("Speed from drift"));
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    // The window still takes the user's changes while the meter is open, and asked again
    // the same meter shows.
    clickDualRing();
    QCOMPARE(part<QComboBox>(meter, "ring")->count(), 2);
    QCOMPARE(openMeter(), meter);
    QCOMPARE(form->findChildren<DriftMeter *>().size(), 1);
}

void TestDriftMeter::listsTheRingsShown()
{
    DriftMeter *meter = openMeter();
    QVERIFY(meter);
    auto *rings = part<QComboBox>(meter, "ring");
    // The gap ring is drawn at 133.33 bands, which stand still at 45 rpm itself.
    QCOMPARE(itemsOf(rings), QStringList{"Ring 1: 133.33 bands, 45.000 rpm"});
    clickDualRing();
    QCOMPARE(itemsOf(rings),
             (QStringList{"Ring 1: 133 bands, 45.113 rpm", "Ring 2: 134 bands, 44.776 rpm"}));
    form->setFineRings(true);
    QCOMPARE(itemsOf(rings), QStringList{"Ring 1: 400 bands, 3 pitches a flash, 45.000 rpm"});
    form->setFineRings(false);
    form->setCheckRings({-1, 0.5});
    QCOMPARE(itemsOf(rings), (QStringList{"Ring 1 (-1.00 %): 134.68 bands, 44.550 rpm",
                                          "Ring 2 (+0.50 %): 132.67 bands, 45.225 rpm"}));
    QVERIFY(chooseItem(child<QComboBox>("cbType"), strobe::Rpm33And45));
    QCOMPARE(itemsOf(rings),
             (QStringList{"Ring 1: 180 bands, 33.333 rpm", "Ring 2: 133 bands, 45.113 rpm",
                          "Ring 3: 134 bands, 44.776 rpm"}));
}

void TestDriftMeter::countedDrift_data()
{
    QTest::addColumn<int>("ring");
    QTest::addColumn<bool>("against");
    QTest::addColumn<QString>("bands");
    QTest::addColumn<QString>("seconds");
    QTest::addColumn<QStringList>("shown"); // speed, error and advice

    // 45 rpm on 50 Hz with the dual rings: 133 bands stand at 45.113. A band in 4 seconds
    // against the rotation: 45.113 x (1 - 0.25 / 100) = 45.000.
    QTest::newRow("133, against") << 0 << true << "1"
                                  << "4"
                                  << QStringList{"Real speed: 45.000 rpm",
                                                 "Error: 0.00 %, 0.0 cents, against 45.000 rpm",
                                                 "On speed: leave the pitch as it is"};
    // With the rotation: 45.113 x 1.0025 = 45.226, +0.50 %, 1200 x log2(1.00501) = 8.7 cents.
    QTest::newRow("133, with") << 0 << false << "1"
                               << "4"
                               << QStringList{"Real speed: 45.226 rpm",
                                              "Error: +0.50 %, +8.7 cents, against 45.000 rpm",
                                              "0.50 % fast: turn the pitch down"};
    // 134 bands at 44.776, 3 bands in 2 seconds against: 44.776 x 0.985 = 44.104, 1.99 % slow.
    QTest::newRow("134, against") << 1 << true << "3"
                                  << "2"
                                  << QStringList{"Real speed: 44.104 rpm",
                                                 "Error: -1.99 %, -34.8 cents, against 45.000 rpm",
                                                 "1.99 % slow: turn the pitch up"};
    // 133 bands drifting 100 a second against the rotation stand still on a stopped platter;
    // more, on one that turns backwards.
    for (const char *bands : {"100", "150"})
        QTest::addRow("%s bands a second, against", bands)
            << 0 << true << bands << "1"
            << QStringList{"That drift would mean a platter standing still or turning backwards.",
                           "", ""};
    // Half a band a flash is the most a ring can be seen drifting: 50 bands a second at 100
    // flashes. 45.113 x 1.5 = 67.669, +50.38 %, 1200 x log2(1.50376) = 706.3 cents.
    QTest::newRow("50 bands a second, with") << 0 << false << "50"
                                             << "1"
                                             << QStringList{"Real speed: 67.669 rpm",
                                                            "Error: +50.38 %, +706.3 cents, "
                                                            "against 45.000 rpm",
                                                            "50.38 % fast: turn the pitch down"};
    for (const auto &[bands, against] : {std::pair{"50.5", false}, std::pair{"1000", false},
                                         std::pair{"1e308", false}, std::pair{"60", true}})
        QTest::addRow("%s bands a second, %s", bands, against ? "against" : "with")
            << 1 << against << bands << "1"
            << QStringList{"That drift is faster than can be seen: under 100 flashes a second a "
                           "ring shows at most 50 bands a second.",
                           "", ""};
    QTest::newRow("no seconds") << 0 << false << "1"
                                << "0"
                                << QStringList{"Type the bands that passed a mark and the seconds "
                                               "it took.",
                                               "", ""};
    QTest::newRow("comma") << 0 << false << "1,5"
                           << "2"
                           << QStringList{"Type the bands that passed a mark and the seconds "
                                          "it took.",
                                          "", ""};
}

void TestDriftMeter::countedDrift()
{
    QFETCH(int, ring);
    QFETCH(bool, against);
    QFETCH(QString, bands);
    QFETCH(QString, seconds);
    QFETCH(QStringList, shown);
    clickDualRing();
    DriftMeter *meter = openMeter();
    QVERIFY(meter);
    QVERIFY(chooseItem(part<QComboBox>(meter, "ring"), ring));
    clickRadio(part<QRadioButton>(meter, against ? "againstRotation" : "withRotation"));
    typeInto(part<QLineEdit>(meter, "bands"), bands);
    typeInto(part<QLineEdit>(meter, "seconds"), seconds);
    QCOMPARE((QStringList{text(meter, "speed"), text(meter, "error"), text(meter, "advice")}),
             shown);
    QVERIFY2(meter->sizeHint().width() < 1000,
             qPrintable(QString::number(meter->sizeHint().width())));
}

void TestDriftMeter::measuredMains_data()
{
    QTest::addColumn<bool>("fine");
    QTest::addColumn<QString>("bands"); // against the rotation
    QTest::addColumn<QString>("seconds");
    QTest::addColumn<QString>("mains");
    QTest::addColumn<QStringList>("shown"); // speed, the start of the error, uncertainty

    // 45 rpm on 50 Hz, the 133-band dual ring, 10 bands in 40 s against the rotation. On
    // 50 Hz it reads 60 x (100 - 0.25) / 133 = 45.000 rpm; counting resolves 1 / (100 x 40),
    // 0.025 %, and the mains, not given, may be 0.1 % off.
    QTest::newRow("nominal") << false << "10"
                             << "40"
                             << ""
                             << QStringList{"Real speed: 45.000 rpm", "Error: 0.00 %",
                                            "Uncertainty: \u00b1 0.025 % counting, \u00b1 0.1 % "
                                            "mains, not measured"};
    // On 49.90 Hz the lamp flashes 99.8 times a second: 60 x (99.8 - 0.25) / 133 =
    // 44.910 rpm, (44.9098 / 45 - 1) = -0.20 %; 1 / (99.8 x 40) = 0.025 %.
    QTest::newRow("49.90 Hz") << false << "10"
                              << "40"
                              << "49.90"
                              << QStringList{"Real speed: 44.910 rpm", "Error: -0.20 %",
                                             "Uncertainty: \u00b1 0.025 % counting"};
    // The fine ring of 400 bands moves 3 pitches a flash. Standing still on 50.10 Hz:
    // 3 x 60 x 100.2 / 400 = 45.090 rpm, +0.20 %; 1 / (3 x 100.2 x 30) = 0.011 %.
    QTest::newRow("fine ring, 50.10 Hz") << true << "0"
                                         << "30"
                                         << "50.10"
                                         << QStringList{"Real speed: 45.090 rpm", "Error: +0.20 %",
                                                        "Uncertainty: \u00b1 0.011 % counting"};
    for (const char *typed : {"50.21", "49.79", "60", "50,1"})
        QTest::addRow("%s refused", typed)
            << false << "10"
            << "40" << typed
            << QStringList{"Type the mains frequency as read, 49.80 to 50.20 Hz, or leave it "
                           "empty for 50 Hz.",
                           "", ""};
    // The grid's limits themselves are taken: 60 x (99.6 - 0.25) / 133 = 44.820 rpm.
    QTest::newRow("49.80 Hz") << false << "10"
                              << "40"
                              << "49.80"
                              << QStringList{"Real speed: 44.820 rpm", "Error: -0.40 %",
                                             "Uncertainty: \u00b1 0.025 % counting"};
}

void TestDriftMeter::measuredMains()
{
    QFETCH(bool, fine);
    QFETCH(QString, bands);
    QFETCH(QString, seconds);
    QFETCH(QString, mains);
    QFETCH(QStringList, shown);
    if (fine)
        form->setFineRings(true);
    else
        clickDualRing();
    DriftMeter *meter = openMeter();
    QVERIFY(meter);
    QVERIFY(chooseItem(part<QComboBox>(meter, "ring"), 0));
    clickRadio(part<QRadioButton>(meter, "againstRotation"));
    typeInto(part<QLineEdit>(meter, "bands"), bands);
    typeInto(part<QLineEdit>(meter, "seconds"), seconds);
    typeInto(part<QLineEdit>(meter, "mainsFrequency"), mains);
    QCOMPARE(text(meter, "speed"), shown[0]);
    if (shown[1].isEmpty()) // refused: no error to show
        QVERIFY(text(meter, "error").isEmpty());
    else
        QVERIFY2(text(meter, "error").startsWith(shown[1]), qPrintable(text(meter, "error")));
    QCOMPARE(text(meter, "uncertainty"), shown[2]);
}

// A strobe at its own rate does not follow the mains: nothing to type, nothing to add.
void TestDriftMeter::strobeIgnoresTheMains()
{
    form->setLamp({strobe::LampKind::FixedRate, 100});
    DriftMeter *meter = openMeter();
    QVERIFY(meter);
    QVERIFY(!part<QLineEdit>(meter, "mainsFrequency")->isEnabled());
    typeInto(part<QLineEdit>(meter, "bands"), QStringLiteral("10"));
    typeInto(part<QLineEdit>(meter, "seconds"), QStringLiteral("40"));
    QCOMPARE(text(meter, "uncertainty"), QStringLiteral("Uncertainty: \u00b1 0.025 % counting"));
    form->setLamp({});
    QVERIFY(part<QLineEdit>(meter, "mainsFrequency")->isEnabled());
    QCOMPARE(text(meter, "uncertainty"), QStringLiteral("Uncertainty: \u00b1 0.025 % counting, "
                                                        "\u00b1 0.1 % mains, not measured"));
}

// Esc closes the tool window from any of its fields, and leaves the main window as it was.
void TestDriftMeter::escapeCloses()
{
    DriftMeter *meter = openMeter();
    QVERIFY(meter);
    meter->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(meter));
    auto *bands = part<QLineEdit>(meter, "bands");
    bands->setFocus();
    QTest::keyClicks(bands, QStringLiteral("3"));
    QTest::keyClick(bands, Qt::Key_Escape);
    QTRY_VERIFY(!meter->isVisible());
    QVERIFY(form->isVisible());
    // Opened again, it is the same meter with what was typed.
    QCOMPARE(openMeter(), meter);
    QCOMPARE(bands->text(), QStringLiteral("3"));
}

// Taps at each pass, from a clock the test sets: by the button and by the Space key.
void TestDriftMeter::taps()
{
    double now = 0;
    DriftMeter meter(nullptr, [&now] { return now; });
    meter.setDisc(strobe::planDisc({strobe::Rpm45, 50, false}, 0)); // 133.33 bands at 45
    meter.show();
    QVERIFY(QTest::qWaitForWindowExposed(&meter));
    auto *tabs = part<QTabWidget>(&meter, "mode");
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
    QCOMPARE(tabs->currentIndex(), 1);
    QCOMPARE(text(&meter, "tapState"), QStringLiteral("Tap each time a band passes the mark."));

    auto *tap = part<QPushButton>(&meter, "tap");
    QTest::mouseClick(tap, Qt::LeftButton);
    QCOMPARE(text(&meter, "speed"), QStringLiteral("Tap at least twice."));
    now = 2;
    QTest::mouseClick(tap, Qt::LeftButton);
    // Two taps 2 s apart: half a band a second with the rotation, 45 x 1.005 = 45.225.
    QCOMPARE(text(&meter, "tapState"), QStringLiteral("2 taps: 0.500 bands a second"));
    QCOMPARE(text(&meter, "speed"), QStringLiteral("Real speed: 45.225 rpm"));

    meter.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&meter));
    now = 4.1;
    QTest::keyClick(&meter, Qt::Key_Space);
    now = 6;
    QTest::keyClick(&meter, Qt::Key_Space);
    // Taps at 0, 2, 4.1 and 6 s: slope 2.01 s a band, 0.498 bands a second; residuals -0.01,
    // -0.02, 0.07, -0.04 give it a standard error of 0.0065, 0.003 rpm at 45 / 100 rpm per
    // band a second.
    QCOMPARE(text(&meter, "tapState"), QStringLiteral("4 taps: 0.498 \u00b1 0.007 bands a second"));
    QCOMPARE(text(&meter, "speed"), QStringLiteral("Real speed: 45.224 \u00b1 0.003 rpm"));
    QCOMPARE(text(&meter, "error"),
             QStringLiteral("Error: +0.50 %, +8.6 cents, against 45.000 rpm"));
    clickRadio(part<QRadioButton>(&meter, "againstRotation"));
    QCOMPARE(text(&meter, "speed"), QStringLiteral("Real speed: 44.776 \u00b1 0.003 rpm"));
    QCOMPARE(text(&meter, "advice"), QStringLiteral("0.50 % slow: turn the pitch up"));

    QTest::mouseClick(part<QPushButton>(&meter, "clearTaps"), Qt::LeftButton);
    QCOMPARE(text(&meter, "tapState"), QStringLiteral("Tap each time a band passes the mark."));
    QCOMPARE(text(&meter, "speed"), QStringLiteral("Tap at least twice."));
    // Space held down: the keyboard repeats it, the meter takes one tap. (Qt Test's own entry
    // for key events from the window system, which can mark a press as a repeat.)
    QWindow *const window = meter.windowHandle();
    qt_handleKeyEvent(window, QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    for (int repeat = 0; repeat < 5; ++repeat) {
        now += 0.03;
        qt_handleKeyEvent(window, QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ", true);
    }
    qt_handleKeyEvent(window, QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
    QCOMPARE(text(&meter, "tapState"), QStringLiteral("1 tap"));
    QTest::mouseClick(part<QPushButton>(&meter, "clearTaps"), Qt::LeftButton);
    // Space taps only on the tap page.
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(0).center());
    QTest::keyClick(&meter, Qt::Key_Space);
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(1).center());
    QCOMPARE(text(&meter, "tapState"), QStringLiteral("Tap each time a band passes the mark."));
}

QTEST_MAIN(TestDriftMeter)
#include "tst_driftmeter.moc"
