#include "comboclick.h"
#include "dialogdriver.h"
#include "formtest.h"
#include "identity.h"
#include "modalscript.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>

using Answer = InputDialogDriver::Answer;

namespace {

// How a test reaches a menu item, as a user can.
enum class Route {
    Shortcut, // the item's key sequence
    Mouse,    // a click on the menu's title, then on the item
    Keys,     // Alt and the menu's underlined letter, then the item's
};

} // namespace

// Lets Route travel in a QVariant, as the test data columns and QFETCH need. The macro specialises
// a Qt template, so it stands outside the unnamed namespace.
Q_DECLARE_METATYPE(Route)

// The menu bar: its items, and each command reached by mouse and keyboard.
class TestMenus : public QObject, private FormTest
{
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around each data row as well as each plain test, so every
    // row starts from a new form showing 45 rpm @ 50 Hz.
    void init();
    void cleanup();

    void menuItems_data();
    void menuItems();
    void commandsOpenTheirDialogs_data();
    void commandsOpenTheirDialogs();
    void commandsFollowTheButtons();
    void quitClosesTheWindow_data();
    void quitClosesTheWindow();
    void aboutTellsVersionLicenceAndQt();
    void lampFromTheMenu_data();
    void lampFromTheMenu();
    void refusedRingShowsInTheStatusBar();
    void refusedRateGoesWithTheNextLamp();
    void fineRingsFromTheMenu_data();
    void fineRingsFromTheMenu();
    void patternFromTheMenu();

private:
    QMenu *menu(const char *name) const { return child<QMenu>(name); }
    QAction *action(const char *name) const { return child<QAction>(name); }
    // Reaches the item `item` of the menu `menuName` by `route`.
    void choose(const char *menuName, const char *item, Route route) const;
};

void TestMenus::init()
{
    QVERIFY(openForm());
    // Shortcuts and Alt keys work in the active window, so the test waits for activation; a
    // failure here makes Qt Test skip the test body.
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
}

void TestMenus::cleanup()
{
    closeForm();
}

// Sends the events and returns nothing: if the menu stays shut it warns and gives up, so the
// caller has to check the effect of the command itself. The mouse and keyboard routes share the
// wait for the menu and part again once it is open.
void TestMenus::choose(const char *menuName, const char *item, Route route) const
{
    QMenu *const list = menu(menuName);
    QAction *const command = action(item);
    switch (route) {
    case Route::Shortcut:
        // A shortcut opens no menu, so this route ends here. For an item without a shortcut, such
        // as actionPrintPreview, the sequence is empty and no key is sent.
        QTest::keySequence(form.get(), command->shortcut());
        return;
    case Route::Mouse:
        // actionGeometry() answers in the menu bar's own coordinates, the ones a click sent to the
        // menu bar takes.
        QTest::mouseClick(form->menuBar(), Qt::LeftButton, {},
                          form->menuBar()->actionGeometry(list->menuAction()).center());
        break;
    case Route::Keys: {
        const QString title = list->title();
        // The letter after the ampersand is the mnemonic: "&Lamp" gives Alt+L. A title without an
        // ampersand would give index -1 + 1 = 0, its first letter.
        QTest::keyClick(form.get(), title.at(title.indexOf(u'&') + 1).toLatin1(), Qt::AltModifier);
        break;
    }
    }
    // The item's place in the list and its keys count for something once the menu is up, so both
    // remaining routes wait for it here.
    if (!QTest::qWaitFor([list] { return list->isVisible(); })) {
        qWarning("the menu %s did not open (route %d)", menuName, int(route));
        return;
    }
    if (route == Route::Mouse) {
        QTest::mouseClick(list, Qt::LeftButton, {}, list->actionGeometry(command).center());
    } else if (const QString text = command->text(); text.contains(u'&')) {
        // An open menu takes the bare letter without Alt: "Print Pre&view..." gives v, and "About
        // &Qt" gives q after toLower().
        QTest::keyClick(list, text.at(text.indexOf(u'&') + 1).toLower().toLatin1());
    } else { // no underlined letter: down the list from the first item, and Return
        // The count below starts from the first item, so it has to be the highlighted one before a
        // Down key is sent; otherwise the walk would end on a different item.
        QTRY_VERIFY(list->activeAction() == list->actions().constFirst());
        // One Down for each item before the wanted one: "Strobe at a fixed rate" is third in the
        // Lamp menu, so two Downs and then Return. The first item needs no Down at all.
        for (QAction *entry : list->actions()) {
            if (entry == command)
                break;
            // The Down key passes over separators, so counting one would overshoot by an item.
            if (!entry->isSeparator())
                QTest::keyClick(list, Qt::Key_Down);
        }
        QTest::keyClick(list, Qt::Key_Return);
    }
}

void TestMenus::menuItems_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QStringList>("items"); // texts, "-" for a separator
    QTest::addColumn<QList<QKeySequence>>("shortcuts");

    QTest::newRow("File") << "&File" << QStringList{"&Save...",  "&Export...",
                                                    "&Print...", "Print Pre&view...",
                                                    "-",         "Save as p&reset\u2026",
                                                    "Prese&ts",  "&Manage presets\u2026",
                                                    "-",         "&Quit"}
                          << QList<QKeySequence>{QKeySequence("Ctrl+S"),
                                                 QKeySequence("Ctrl+E"),
                                                 QKeySequence("Ctrl+P"),
                                                 {},
                                                 {},
                                                 {},
                                                 {},
                                                 {},
                                                 {},
                                                 QKeySequence("Ctrl+Q")};
    QTest::newRow("Lamp") << "&Lamp"
                          << QStringList{"Mains lamp (2 flashes per cycle)",
                                         "LED lamp (1 flash per cycle)",
                                         "Strobe at a fixed rate\u2026"}
                          << QList<QKeySequence>{{}, {}, {}};
    QTest::newRow("Disc") << "&Disc"
                          << QStringList{"Exact fine rings (for short-flash lamps)",
                                         "Speed-&check rings\u2026",
                                         "-",
                                         "Se&veral speeds\u2026",
                                         "&Lamp test rings",
                                         "Speed &library\u2026",
                                         "-",
                                         "&Pattern"}
                          << QList<QKeySequence>{{}, {}, {}, {}, {}, {}, {}, {}};
    QTest::newRow("Tools") << "&Tools"
                           << QStringList{"&Strobe simulator\u2026", "Speed from &drift\u2026",
                                          "Speed and &flutter meter\u2026",
                                          "Sound-&card strobe\u2026"}
                           << QList<QKeySequence>{{}, {}, {}, {}};
    QTest::newRow("Help") << "&Help" << QStringList{"&About Ringlume", "About &Qt"}
                          << QList<QKeySequence>{{}, {}};
}

// Finds the menu by its title, ampersand included, then compares its items in order, so a moved,
// renamed or added item fails as well as a missing one.
void TestMenus::menuItems()
{
    QFETCH(QString, menu);
    QFETCH(QStringList, items);
    QFETCH(QList<QKeySequence>, shortcuts);

    QStringList titles;
    QMenu *found = nullptr;
    for (QAction *entry : form->menuBar()->actions()) {
        titles.append(entry->text());
        if (entry->text() == menu)
            found = entry->menu();
    }
    // The extra parentheses keep the commas of the braced list from splitting the macro's
    // arguments.
    QCOMPARE(titles, (QStringList{"&File", "&Lamp", "&Disc", "&Tools", "&Help"}));
    // Ends the test before the null pointer would be followed below.
    QVERIFY(found);
    QStringList texts;
    QList<QKeySequence> keys;
    for (const QAction *entry : found->actions()) {
        texts.append(entry->isSeparator() ? QStringLiteral("-") : entry->text());
        keys.append(entry->shortcut());
    }
    QCOMPARE(texts, items);
    QCOMPARE(keys, shortcuts);
}

void TestMenus::commandsOpenTheirDialogs_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("item");
    QTest::addColumn<Route>("route");
    QTest::addColumn<QString>("dialog"); // the title of the dialog it opens
    QTest::addColumn<QString>("button"); // the button it clicks, if any

    // Menu, item, dialog title, and the button that runs the same command; Export names no button,
    // so its rows skip that part of the test.
    const QList<std::tuple<const char *, const char *, const char *, const char *>> commands{
        {"menuFile", "actionSave", "Save bitmap file", "btnSave"},
        {"menuFile", "actionExport", "Export", ""},
        {"menuFile", "actionPrint", "Print", "btnPrint"},
    };
    const QList<std::pair<const char *, Route>> routes{
        {"shortcut", Route::Shortcut}, {"mouse", Route::Mouse}, {"keys", Route::Keys}};
    // Three commands by three routes make nine rows, named as in "actionSave by mouse".
    for (const auto &[menu, item, dialog, button] : commands)
        for (const auto &[how, route] : routes)
            QTest::addRow("%s by %s", item, how) << menu << item << route << dialog << button;
    // Print preview has no shortcut, so it comes by mouse and by keys, outside the loop above. Its
    // dialog title carries the title of the disc on show, here the start-up disc.
    QTest::newRow("print preview by mouse")
        << "menuFile"
        << "actionPrintPreview" << Route::Mouse << "Print Preview: 45 rpm @ 50 Hz"
        << "";
    QTest::newRow("print preview by keys")
        << "menuFile"
        << "actionPrintPreview" << Route::Keys << "Print Preview: 45 rpm @ 50 Hz"
        << "";
    QTest::newRow("check rings by mouse")
        << "menuDisc"
        << "actionCheckRings" << Route::Mouse << "Speed-check rings"
        << "";
    QTest::newRow("check rings by keys") << "menuDisc"
                                         << "actionCheckRings" << Route::Keys << "Speed-check rings"
                                         << "";
    QTest::newRow("about by mouse") << "menuHelp"
                                    << "actionAbout" << Route::Mouse << "About Ringlume"
                                    << "";
    QTest::newRow("about by keys") << "menuHelp"
                                   << "actionAbout" << Route::Keys << "About Ringlume"
                                   << "";
    QTest::newRow("about Qt by mouse") << "menuHelp"
                                       << "actionAboutQt" << Route::Mouse << "About Qt"
                                       << "";
    QTest::newRow("about Qt by keys") << "menuHelp"
                                      << "actionAboutQt" << Route::Keys << "About Qt"
                                      << "";
}

// Opens the dialog by the row's route, notes its title and leaves it with Escape, then does the
// same through the button where the row names one. The spy on the menu's action counts both runs.
void TestMenus::commandsOpenTheirDialogs()
{
    QFETCH(QString, menu);
    QFETCH(QString, item);
    QFETCH(Route, route);
    QFETCH(QString, dialog);
    QFETCH(QString, button);

    QAction *command = action(qPrintable(item));
    QSignalSpy runs(command, &QAction::triggered);
    QString shown;
    ModalScript script;
    // Set before choose(), because the dialog's own event loop may keep choose() from returning
    // until this step has closed it.
    script.then<QDialog>([&shown](QDialog *opened) {
        shown = opened->windowTitle();
        QTest::keyClick(opened, Qt::Key_Escape);
    });
    choose(qPrintable(menu), qPrintable(item), route);
    QVERIFY(QTest::qWaitFor([&] { return script.finished(); }, 2000));
    QCOMPARE(shown, dialog);
    QVERIFY2(script.unexpected.isEmpty(), qPrintable(script.unexpected.join(", ")));
    // Exactly one run: a command connected or triggered twice would show here even if a single
    // dialog was seen.
    QCOMPARE(runs.size(), 1);
    if (!button.isEmpty()) { // the very command the button runs
        script.then<QDialog>([](QDialog *opened) { QTest::keyClick(opened, Qt::Key_Escape); });
        QTest::mouseClick(child<QPushButton>(qPrintable(button)), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return script.finished(); }, 2000));
        // The count goes from 1 to 2 only if the button triggers this same QAction; a button that
        // opened the dialog by a path of its own would leave it at 1.
        QCOMPARE(runs.size(), 2);
    }
    QVERIFY(form->isVisible());
    // Escape changes nothing: the window stays open with the start-up disc.
    QCOMPARE(form->disc().sTitle, QStringLiteral("45 rpm @ 50 Hz"));
}

// With no disc shown the buttons are disabled, and so are the commands that need a disc.
void TestMenus::commandsFollowTheButtons()
{
    const QStringList needDisc{"actionSave", "actionExport", "actionPrint", "actionPrintPreview"};
    // Reads the states afresh at each call, in the order of needDisc, so the lists compared below
    // match it item by item.
    const auto enabled = [&] {
        QList<bool> states;
        for (const QString &name : needDisc)
            states.append(action(qPrintable(name))->isEnabled());
        return states;
    };
    QCOMPARE(enabled(), (QList<bool>{true, true, true, true}));

    InputDialogDriver driver;
    // Choosing CustomRpm opens the entry dialog at once, so the answer is queued before the item
    // is chosen.
    driver.answer(Answer::TypeThenOk, QStringLiteral("5")); // below 10 rpm: refused
    QVERIFY(chooseItem(child<QComboBox>("cbType"), strobe::CustomRpm));
    QVERIFY(driver.answered());
    QVERIFY(!child<QPushButton>("btnSave")->isEnabled());
    QCOMPARE(enabled(), (QList<bool>{false, false, false, false}));
    // The window system gives the window back its activation when the dialog closes.
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    // This script is given no step, and its list of unexpected dialogs has to be empty after all
    // twelve attempts, four commands by three routes.
    ModalScript script; // nothing may open now
    for (const QString &name : needDisc)
        for (const Route route : {Route::Shortcut, Route::Mouse, Route::Keys}) {
            choose("menuFile", qPrintable(name), route);
            // Leaves a wrongly opened dialog time to appear before the menu is tidied up.
            QTest::qWait(20);
            // A disabled item leaves its menu open: Escape closes it, and once more leaves
            // the menu bar.
            if (menu("menuFile")->isVisible())
                QTest::keyClick(menu("menuFile"), Qt::Key_Escape);
            if (form->menuBar()->hasFocus())
                QTest::keyClick(form->menuBar(), Qt::Key_Escape);
            QVERIFY(QTest::qWaitFor([this] { return !menu("menuFile")->isVisible(); }));
            // The form has to be active again, or the next round's keys would miss it and the
            // commands would seem disabled for the wrong reason.
            QCOMPARE(QApplication::activeWindow(), form.get());
        }
    QVERIFY2(script.unexpected.isEmpty(), qPrintable(script.unexpected.join(", ")));

    // A speed that can be drawn brings the disc back, and the four commands with it.
    QVERIFY(chooseItem(child<QComboBox>("cbType"), strobe::Rpm45));
    QCOMPARE(enabled(), (QList<bool>{true, true, true, true}));
}

void TestMenus::quitClosesTheWindow_data()
{
    QTest::addColumn<Route>("route");
    QTest::newRow("shortcut") << Route::Shortcut;
    QTest::newRow("mouse") << Route::Mouse;
    QTest::newRow("keys") << Route::Keys;
}

void TestMenus::quitClosesTheWindow()
{
    QFETCH(Route, route);
    choose("menuFile", "actionQuit", route);
    // Closed, as by the window's close button: the program ends with its last window.
    QVERIFY(QTest::qWaitFor([this] { return !form->isVisible(); }, 2000));
}

void TestMenus::aboutTellsVersionLicenceAndQt()
{
    QString text;
    ModalScript script;
    // The text is copied inside the step, while the box is still there; it may be gone once OK has
    // been clicked.
    script.then<QMessageBox>([&text](QMessageBox *box) {
        text = box->text();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    });
    choose("menuHelp", "actionAbout", Route::Mouse);
    QVERIFY(QTest::qWaitFor([&] { return script.finished(); }, 2000));
    // Looks for fragments, so the wording around them may change. RINGLUME_VERSION has to be a
    // string literal, as it is joined to the text before it at compile time; qVersion() gives the
    // Qt version at run time.
    for (const QString &part :
         {QStringLiteral("Ringlume " RINGLUME_VERSION), QStringLiteral("MIT licence"),
          QStringLiteral("stand still"), QStringLiteral("Qt ") + QString::fromLatin1(qVersion())})
        QVERIFY2(text.contains(part), qPrintable(part + " is not in: " + text));
}

void TestMenus::lampFromTheMenu_data()
{
    // An index into cbType: here 1 is titled 33.3 rpm, 2 is 45 rpm, the start-up speed, and 4 is
    // 33.3 and 45 rpm.
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("mains");    // index of the mains item chosen first
    QTest::addColumn<QString>("item"); // the lamp's menu item
    QTest::addColumn<Route>("route");
    QTest::addColumn<QString>("rate"); // typed into the rate entry; "cancel" to cancel it
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("checked"); // the lamp item that shows as chosen afterwards
    // False where a fixed rate is accepted: the mains frequency then plays no part. A cancelled or
    // refused rate leaves the mains lamp, and with it the list enabled.
    QTest::addColumn<bool>("mainsEnabled");

    // clang-format off
    QTest::newRow("LED by mouse") << 2 << 0 << "actionLedLamp" << Route::Mouse << ""
        << "45 rpm @ 50 flashes/s" << "actionLedLamp" << true;
    // The LED lamp flashes once per cycle, so 60 Hz mains gives 60 flashes/s, where the mains lamp
    // would give 120.
    QTest::newRow("LED on 60 Hz by keys") << 1 << 1 << "actionLedLamp" << Route::Keys << ""
        << "33.3 rpm @ 60 flashes/s" << "actionLedLamp" << true;
    QTest::newRow("fixed 300 by mouse") << 2 << 0 << "actionFixedRateLamp" << Route::Mouse
        << "300" << "45 rpm @ 300 flashes/s" << "actionFixedRateLamp" << false;
    // The mains stands at 60 Hz here, yet the title names the typed rate alone.
    QTest::newRow("fixed 62.5 by keys") << 4 << 1 << "actionFixedRateLamp" << Route::Keys
        << "62.5" << "33.3 and 45 rpm @ 62.5 flashes/s" << "actionFixedRateLamp" << false;
    QTest::newRow("fixed, cancelled") << 2 << 0 << "actionFixedRateLamp" << Route::Mouse
        << "cancel" << "45 rpm @ 50 Hz" << "actionMainsLamp" << true;
    // 20000 lies above the 10000 flashes a second the entry accepts, so the lamp, its title and
    // its check mark stay as they were.
    QTest::newRow("fixed, refused rate") << 2 << 0 << "actionFixedRateLamp" << Route::Mouse
        << "20000" << "45 rpm @ 50 Hz" << "actionMainsLamp" << true;
    QTest::newRow("mains again") << 2 << 1 << "actionMainsLamp" << Route::Mouse << ""
        << "45 rpm @ 60 Hz" << "actionMainsLamp" << true;
    // clang-format on
}

// Sets speed and mains through the combo boxes, then the lamp through the menu, and checks that
// title, check marks, mains list and status bar agree.
void TestMenus::lampFromTheMenu()
{
    QFETCH(int, type);
    QFETCH(int, mains);
    QFETCH(QString, item);
    QFETCH(Route, route);
    QFETCH(QString, rate);
    QFETCH(QString, title);
    QFETCH(QString, checked);
    QFETCH(bool, mainsEnabled);

    if (type != strobe::Rpm45)
        QVERIFY(chooseItem(child<QComboBox>("cbType"), type));
    if (mains != 0)
        QVERIFY(chooseItem(child<QComboBox>("cbHz"), mains));
    // The combo boxes may have taken the activation with their lists, and the keyboard route needs
    // it back.
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));

    InputDialogDriver driver;
    // Rows with an empty rate open no entry dialog, so no answer is queued; the wait for
    // answered() below has to pass for them too.
    if (rate == "cancel")
        driver.answer(Answer::Cancel);
    else if (!rate.isEmpty())
        driver.answer(Answer::TypeThenOk, rate);
    choose("menuLamp", qPrintable(item), route);
    QVERIFY(QTest::qWaitFor([&] { return driver.answered(); }, 2000));

    QCOMPARE(form->disc().sTitle, title);
    QVERIFY(action(qPrintable(checked))->isChecked());
    // The three lamps exclude one another: exactly the expected item is checked, the other two are
    // not.
    for (const char *other : {"actionMainsLamp", "actionLedLamp", "actionFixedRateLamp"})
        QCOMPARE(action(other)->isChecked(), checked == QLatin1String(other));
    QCOMPARE(child<QComboBox>("cbHz")->isEnabled(), mainsEnabled);
    QCOMPARE(form->statusBar()->isVisible(), rate == "20000"); // says why the rate was refused
}

// A ring the lamp cannot show: no disc, no commands that need one, and the reason below.
void TestMenus::refusedRingShowsInTheStatusBar()
{
    // The menu bar's height depends on style and font, so it is measured, and the window heights
    // below are given relative to it.
    const int bar = form->menuBar()->height();
    // Chosen while the disc can still be drawn: 100 flashes a second need 360 bands. The strobe at
    // 300 needs three times as many, 1080, which is over the limit of 1000.
    QVERIFY(chooseItem(child<QComboBox>("cbType"), strobe::Rpm16));
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    InputDialogDriver driver;
    driver.answer(Answer::TypeThenOk, QStringLiteral("300"));
    choose("menuLamp", "actionFixedRateLamp", Route::Mouse);
    QVERIFY(QTest::qWaitFor([&] { return driver.answered(); }, 2000));

    QVERIFY(form->statusBar()->isVisible());
    const QString reason =
        QStringLiteral("16.66 rpm at 300 flashes/s needs 1080 bands; at most 1000 can be drawn");
    QCOMPARE(child<QLabel>("lblStatus")->text(), reason);
    // Hovering a menu item sends the window the item's status tip, empty here: the reason
    // stays.
    QStatusTipEvent tip{QString()};
    // sendEvent() delivers the tip before it returns, so the label can be checked straight away.
    QApplication::sendEvent(form.get(), &tip);
    QCOMPARE(child<QLabel>("lblStatus")->text(), reason);
    QVERIFY(child<QLabel>("lblStatus")->isVisible());
    QVERIFY(!action("actionSave")->isEnabled());
    QVERIFY(!action("actionPrint")->isEnabled());
    QVERIFY(!action("actionExport")->isEnabled());
    // The window grows below the drawing area; the form keeps its place under the menu bar.
    QTRY_COMPARE(form->height(), bar + 529 + form->statusBar()->height());
    // mapTo() gives the drawing area's corner in window coordinates; it must not move when the
    // status bar appears.
    QCOMPARE(child<QWidget>("PaintBox1")->mapTo(form.get(), QPoint(0, 0)), QPoint(0, bar + 57));

    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    // The mains lamp is the first item of its menu and has no underlined letter, so the keyboard
    // route sends Return without a Down.
    choose("menuLamp", "actionMainsLamp", Route::Keys);
    QTRY_VERIFY(!form->statusBar()->isVisible());
    // The window gives back the height the status bar took. The resize may need a few turns of the
    // event loop, hence the repeated tries.
    QTRY_COMPARE(form->height(), bar + 529);
    QVERIFY(action("actionSave")->isEnabled());
    // The speed outlives the refusal: 16.66 rpm stays chosen and is drawn again once the lamp
    // allows it.
    QCOMPARE(form->disc().sTitle, QStringLiteral("16.66 rpm @ 50 Hz"));
}

// A refused rate leaves a message though the lamp has not changed; the next lamp chosen has to
// clear it, or it would seem to speak of that lamp.
void TestMenus::refusedRateGoesWithTheNextLamp()
{
    InputDialogDriver driver;
    // Zero lies below the least rate accepted, 1 flash a second.
    driver.answer(Answer::TypeThenOk, QStringLiteral("0"));
    choose("menuLamp", "actionFixedRateLamp", Route::Mouse);
    QVERIFY(QTest::qWaitFor([&] { return driver.answered(); }, 2000));
    QTRY_VERIFY(form->statusBar()->isVisible());
    QVERIFY2(child<QLabel>("lblStatus")->text().contains("is not a flash rate"),
             qPrintable(child<QLabel>("lblStatus")->text()));

    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    choose("menuLamp", "actionLedLamp", Route::Mouse);
    QTRY_VERIFY(!form->statusBar()->isVisible());
    QCOMPARE(form->disc().sTitle, QStringLiteral("45 rpm @ 50 flashes/s"));
}

void TestMenus::fineRingsFromTheMenu_data()
{
    QTest::addColumn<Route>("route");
    QTest::newRow("mouse") << Route::Mouse;
    QTest::newRow("keys") << Route::Keys;
}

// 45 rpm under 100 flashes a second needs 133.33 bands; 400 move three pitches a flash.
void TestMenus::fineRingsFromTheMenu()
{
    QFETCH(Route, route);
    choose("menuDisc", "actionFineRings", route);
    QTRY_VERIFY(action("actionFineRings")->isChecked());
    // 6000 / 45 = 133.33 is not whole, but three times that is 400 exactly, so the ring closes
    // without a gap and the next line finds no gap bands.
    QCOMPARE(form->disc().fBands, 400.0);
    QCOMPARE(form->disc().iGapBands, 0);
    QCOMPARE(form->disc().sTitle, QStringLiteral("45 rpm @ 50 Hz"));

    // The same item switches the option off again, and the ring of 133.33 bands has its gap back.
    choose("menuDisc", "actionFineRings", route);
    QTRY_VERIFY(!action("actionFineRings")->isChecked());
    QCOMPARE(form->disc().iGapBands, 2);
}

// Disc > Pattern: bars at start, dots chosen with the mouse through the submenu, and back;
// the window shows the pattern chosen.
void TestMenus::patternFromTheMenu()
{
    QVERIFY(action("actionBars")->isChecked());
    QCOMPARE(form->selection().pattern, strobe::Pattern::Bars);
    // The start-up picture, kept to compare with after each choice.
    const QImage bars = paintBox();
    // Dots come first because bars are already set: choosing bars at the start would pass even if
    // the item did nothing.
    for (const char *item : {"actionDots", "actionBars"}) {
        QMenu *disc = menu("menuDisc");
        QMenu *pattern = menu("menuPattern");
        QMenuBar *bar = form->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          bar->actionGeometry(disc->menuAction()).center());
        // Each popup has to be up before the next click, which aims at a place inside it.
        QVERIFY(QTest::qWaitFor([disc] { return disc->isVisible(); }));
        QTest::mouseClick(disc, Qt::LeftButton, {},
                          disc->actionGeometry(pattern->menuAction()).center());
        QVERIFY(QTest::qWaitFor([pattern] { return pattern->isVisible(); }));
        QTest::mouseClick(pattern, Qt::LeftButton, {},
                          pattern->actionGeometry(action(item)).center());
        QTRY_VERIFY(action(item)->isChecked());
        const bool dots = QLatin1String(item) == QLatin1String("actionDots");
        QCOMPARE(form->selection().pattern, dots ? strobe::Pattern::Dots : strobe::Pattern::Bars);
        // Dots must change the picture, and going back to bars must restore it pixel for pixel.
        QCOMPARE(paintBox() == bars, !dots);
        QCOMPARE(form->disc().sTitle, QStringLiteral("45 rpm @ 50 Hz"));
    }
}

QTEST_MAIN(TestMenus)
#include "tst_menus.moc"
