#include "comboclick.h"
#include "dialogdriver.h"
#include "formtest.h"
#include "menuclick.h"
#include "modalscript.h"
#include "presetsdialog.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QSettings>
#include <QToolBar>

using Answer = InputDialogDriver::Answer;

namespace {

// A window's state as a row of a table sets it: every choice a preset keeps.
struct Deck
{
    // Doubles as the row to pick in cbType, so the enumerators and the list must keep the same
    // order.
    int type = strobe::Rpm45;
    QString customValue; // typed into a custom type's entry
    // Row of cbHz: 0 is 50 Hz and 1 is 60 Hz, as the expected titles show.
    int mainsIndex = 0;
    bool dual = false;
    strobe::Lamp lamp{};
    bool fine = false;
    strobe::Pattern pattern = strobe::Pattern::Bars;
    std::vector<double> checks;
    // Looked up as the data of an item in the preview's size list, so it has to equal a listed
    // size.
    double diameterMm = 0;
    bool guides = false;
    bool legend = false;
};

} // namespace

// Lets a Deck be stored in a data table column and fetched again. The macro has to stand outside
// any namespace.
Q_DECLARE_METATYPE(Deck)

// Presets: the window's choices kept under a name in the settings file and chosen again.
class TestPresets : public QObject, private FormTest
{
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around each data row as well, so a row starts with a newly
    // opened form.
    void init() { QVERIFY(openForm()); }
    void cleanup() { closeForm(); }

    void everyChoiceComesBack_data();
    void everyChoiceComesBack();
    void renamedAndDeleted();
    void previewChoicesRemembered();
    void unreadableFileIsLeftAlone_data();
    void unreadableFileIsLeftAlone();

private:
    // Expects a newly opened form: the dual ring is clicked when wanted but never cleared. A check
    // that fails in here returns from this helper alone, and the calling test runs on.
    void setDeck(const Deck &deck);
    void setPrintChoices(double diameterMm, bool guides, bool legend);
    // File > Save as preset…, typing `name`.
    void savePreset(const QString &name);
    // File > Presets > `name`, with the mouse; false when there is no such item.
    bool choosePreset(const QString &name);
    QStringList presetItems() const;
};

void TestPresets::setDeck(const Deck &deck)
{
    {
        // A script that has run its steps closes any dialog after them: this one ends here.
        InputDialogDriver entry;
        // Queued before the type is chosen, because that choice is what opens the entry. Without a
        // value nothing is queued.
        if (!deck.customValue.isEmpty())
            entry.answer(Answer::TypeThenOk, deck.customValue);
        QVERIFY(chooseItem(child<QComboBox>("cbHz"), deck.mainsIndex));
        QVERIFY(chooseItem(child<QComboBox>("cbType"), deck.type));
        QTRY_VERIFY(entry.answered());
    }
    if (deck.dual)
        clickDualRing();
    // Lamp, rings and pattern go through the form's setters; everyChoiceComesBack checks the
    // matching menu items after the preset is loaded.
    form->setLamp(deck.lamp);
    form->setFineRings(deck.fine);
    form->setPattern(deck.pattern);
    form->setCheckRings(deck.checks);
    setPrintChoices(deck.diameterMm, deck.guides, deck.legend);
}

void TestPresets::setPrintChoices(double diameterMm, bool guides, bool legend)
{
    ModalScript script;
    script.then<QPrintPreviewDialog>([&](QPrintPreviewDialog *dialog) {
        auto *sizes = dialog->findChild<QComboBox *>(QStringLiteral("cbDiscSize"));
        auto *bar = dialog->findChild<QToolBar *>();
        // A size missing from the list would give row -1 here, so callers must pass listed ones.
        if (sizes->currentData().toDouble() != diameterMm)
            QVERIFY(chooseItem(sizes, sizes->findData(diameterMm)));
        // A click toggles, so an action already in the wanted state is left alone. This matters
        // when the form was reopened and has remembered guides or legend from an earlier preview.
        for (const auto &[name, on] : {std::pair{"actGuides", guides}, {"actLegend", legend}}) {
            auto *action = dialog->findChild<QAction *>(QLatin1String(name));
            if (action->isChecked() != on)
                QTest::mouseClick(bar->widgetForAction(action), Qt::LeftButton);
        }
        // Leaves without printing; the choices are expected to be kept all the same.
        dialog->reject();
    });
    child<QAction>("actionPrintPreview")->trigger();
    QVERIFY(script.ranAsPlanned("print preview"));
}

// For names not yet in use: a taken name brings up a further question that this driver has no
// answer for.
void TestPresets::savePreset(const QString &name)
{
    InputDialogDriver ask;
    ask.answer(Answer::TypeThenOk, name);
    QVERIFY(
        clickMenuItem(form.get(), child<QMenu>("menuFile"), child<QAction>("actionSavePreset")));
    QTRY_VERIFY(ask.answered());
    QCOMPARE(ask.caption, QStringLiteral("Save as preset"));
}

bool TestPresets::choosePreset(const QString &name)
{
    auto *file = child<QMenu>("menuFile");
    auto *presets = child<QMenu>("menuPresets");
    QMenuBar *bar = form->menuBar();
    // Menu items are clicked by position, so each menu must be on screen before its items are
    // aimed at; a menu that does not show in time ends the attempt.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file->menuAction()).center());
    if (!QTest::qWaitFor([file] { return file->isVisible(); }))
        return false;
    QTest::mouseClick(file, Qt::LeftButton, {},
                      file->actionGeometry(presets->menuAction()).center());
    if (!QTest::qWaitFor([presets] { return presets->isVisible(); }))
        return false;
    for (QAction *item : presets->actions()) {
        if (item->text() == name) {
            QTest::mouseClick(presets, Qt::LeftButton, {}, presets->actionGeometry(item).center());
            return true;
        }
    }
    // With no such item, both menus are closed, inner one first, so that an open popup does not
    // catch the next click.
    presets->close();
    file->close();
    return false;
}

QStringList TestPresets::presetItems() const
{
    QStringList texts;
    // A disabled item is put in brackets, which tells the placeholder "(No presets saved)" from a
    // preset of that name.
    for (const QAction *item : child<QMenu>("menuPresets")->actions())
        texts.append(item->isEnabled() ? item->text() : QStringLiteral("(") + item->text() + ")");
    return texts;
}

void TestPresets::everyChoiceComesBack_data()
{
    QTest::addColumn<Deck>("deck");
    QTest::addColumn<QString>("title");

    Deck sixty;
    sixty.type = strobe::Rpm33;
    sixty.mainsIndex = 1;
    sixty.dual = true;
    // The lamp's own rate is 0: the title's 60 flashes/s come from the mains choice, one flash per
    // cycle.
    sixty.lamp = {strobe::LampKind::Led, 0};
    sixty.checks = {-1, 0, 1};
    sixty.pattern = strobe::Pattern::Dots;
    sixty.diameterMm = 300;
    sixty.guides = true;
    QTest::newRow("33.3 on 60 Hz, LED, check rings, dots, 300 mm with guides")
        << sixty << "33.3 rpm @ 60 flashes/s";

    Deck strobeLamp;
    strobeLamp.type = strobe::CustomRpm;
    strobeLamp.customValue = QStringLiteral("71.29");
    // Here the lamp's own 62.5 gives the title its rate, and the mains choice stays at its first
    // item.
    strobeLamp.lamp = {strobe::LampKind::FixedRate, 62.5};
    strobeLamp.fine = true;
    strobeLamp.diameterMm = 175;
    strobeLamp.legend = true;
    QTest::newRow("custom 71.29 rpm under a 62.5 Hz strobe, fine rings, 175 mm with legend")
        << strobeLamp << "71.29 rpm @ 62.5 flashes/s";

    Deck bands;
    bands.type = strobe::CustomBands;
    // On 60 Hz a mains lamp flashes 120 times a second, so 180 bands stand still at 120 × 60 / 180
    // = 40 rpm, the speed in the title.
    bands.customValue = QStringLiteral("180");
    bands.mainsIndex = 1;
    QTest::newRow("180 bands typed on 60 Hz") << bands << "40.000 rpm @ 60 Hz";
}

void TestPresets::everyChoiceComesBack()
{
    QFETCH(Deck, deck);
    QFETCH(QString, title);
    setDeck(deck);
    // The title is checked before saving, so that choices which did not take cannot pass by merely
    // matching themselves later.
    const strobe::DiscDescription saved = form->description();
    QCOMPARE(saved.title, title);
    const output::PrintOptions print = form->printOptions();
    QCOMPARE(print.diameterMm, deck.diameterMm);
    savePreset(QStringLiteral("My deck"));

    // The next run starts as always, and the preset brings every choice back.
    QVERIFY(reopenForm());
    // Shows that the disc itself is not carried over, so what appears after choosing the preset
    // came from the preset.
    QCOMPARE(form->description().title, QStringLiteral("45 rpm @ 50 Hz"));
    QCOMPARE(presetItems(), QStringList{"My deck"});
    QVERIFY(choosePreset(QStringLiteral("My deck")));
    QTRY_COMPARE(form->description(), saved);
    QCOMPARE(form->printOptions(), print);
    QCOMPARE(child<QComboBox>("cbType")->currentIndex(), deck.type);
    // Under a fixed-rate lamp the mains list is expected at its first item, whatever the row's
    // mainsIndex.
    QCOMPARE(child<QComboBox>("cbHz")->currentIndex(),
             deck.lamp.kind == strobe::LampKind::FixedRate ? 0 : deck.mainsIndex);
    QCOMPARE(child<QCheckBox>("cbDoubleRing")->isChecked(), deck.dual);
    QCOMPARE(child<QAction>("actionFineRings")->isChecked(), deck.fine);
    QCOMPARE(child<QAction>("actionDots")->isChecked(), deck.pattern == strobe::Pattern::Dots);
    // Indexed by the lamp kind's value, so the names must stay in the order of LampKind.
    const char *lampItems[] = {"actionMainsLamp", "actionLedLamp", "actionFixedRateLamp"};
    QVERIFY(child<QAction>(lampItems[int(deck.lamp.kind)])->isChecked());
    QVERIFY(child<QAction>("actionSave")->isEnabled());
    // The picture is the one the saved choices draw.
    const QImage shown = paintBox();
    // Setting the choices anew needs a fresh form, since a dual ring left on by the preset would
    // be toggled off.
    QVERIFY(reopenForm());
    setDeck(deck);
    QCOMPARE(paintBox(), shown);
}

void TestPresets::renamedAndDeleted()
{
    QCOMPARE(presetItems(), QStringList{"(No presets saved)"});
    savePreset(QStringLiteral("Plain"));
    // The dual ring is the one choice changed between the two presets, so it tells later which of
    // them was loaded.
    clickDualRing();
    savePreset(QStringLiteral("Two rings"));
    QCOMPARE(presetItems(), (QStringList{"Plain", "Two rings"}));

    // A name in use is replaced only when the user says so.
    {
        // savePreset cannot be used here because the name is taken. The block ends the script
        // before the next menu clicks.
        ModalScript keep;
        keep.then<QInputDialog>([](QInputDialog *dialog) {
            dialog->setTextValue(QStringLiteral("Plain"));
            dialog->accept();
        });
        keep.then<QMessageBox>([](QMessageBox *box) {
            QCOMPARE(box->text(), QStringLiteral("Replace the preset \u201cPlain\u201d?"));
            QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton);
        });
        QVERIFY(clickMenuItem(form.get(), child<QMenu>("menuFile"),
                              child<QAction>("actionSavePreset")));
        QVERIFY(keep.ranAsPlanned("replace"));
    }
    // The window has two rings at this point. Had "No" still replaced the preset, loading it would
    // leave them on.
    QVERIFY(choosePreset(QStringLiteral("Plain")));
    QTRY_VERIFY(!form->selection().dualRing);

    // Each step acts on the dialog in front; a button that opens a dialog of its own is
    // clicked once the step is over.
    // The offscreen platform has no window manager to give the focus back to the dialog
    // once the one over it closes: the test does.
    const auto click = [](QWidget *dialog, const char *name) {
        // The click blocks until the dialog it opens has closed, and the focus is handed back
        // after that. Inside the step itself it would keep the script from reaching its next step.
        QTimer::singleShot(0, dialog, [dialog, name] {
            QTest::mouseClick(dialog->findChild<QPushButton *>(QLatin1String(name)),
                              Qt::LeftButton);
            dialog->activateWindow();
        });
    };
    const auto list = [](QWidget *dialog) {
        return dialog->findChild<QListWidget *>(QStringLiteral("presetList"));
    };
    ModalScript manage;
    manage.then<PresetsDialog>([&](PresetsDialog *dialog) {
        QCOMPARE(list(dialog)->count(), 2);
        list(dialog)->setCurrentRow(1);
        click(dialog, "renamePreset");
    });
    manage.then<QInputDialog>([](QInputDialog *dialog) {
        QCOMPARE(dialog->textValue(), QStringLiteral("Two rings"));
        auto *edit = dialog->findChild<QLineEdit *>();
        edit->selectAll();
        // The outer spaces are typed on purpose: the list must show the name trimmed.
        QTest::keyClicks(edit, QStringLiteral("  45 with two rings "));
        QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
    });
    manage.then<PresetsDialog>([&](PresetsDialog *dialog) {
        QCOMPARE(list(dialog)->item(1)->text(), QStringLiteral("45 with two rings"));
        // The rename must not have moved the items: row 0 is still "Plain", as the question in the
        // next step confirms.
        list(dialog)->setCurrentRow(0);
        click(dialog, "deletePreset");
    });
    manage.then<QMessageBox>([](QMessageBox *box) {
        QCOMPARE(box->text(), QStringLiteral("Delete the preset \u201cPlain\u201d?"));
        QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
    });
    manage.then<PresetsDialog>([&](PresetsDialog *dialog) {
        QCOMPARE(list(dialog)->count(), 1);
        dialog->reject();
    });
    QVERIFY(
        clickMenuItem(form.get(), child<QMenu>("menuFile"), child<QAction>("actionManagePresets")));
    QVERIFY(manage.ranAsPlanned("manage presets"));
    QCOMPARE(presetItems(), QStringList{"45 with two rings"});

    QVERIFY(reopenForm());
    QCOMPARE(presetItems(), QStringList{"45 with two rings"});
    // The reopened form starts with a single ring, so two rings prove that the renamed preset kept
    // its choices.
    QVERIFY(choosePreset(QStringLiteral("45 with two rings")));
    QTRY_VERIFY(form->selection().dualRing);
}

void TestPresets::previewChoicesRemembered()
{
    // No preset is saved here: closing the preview is enough to keep its choices for the next run.
    setPrintChoices(250, true, true);
    QVERIFY(reopenForm());
    QCOMPARE(form->printOptions().diameterMm, 250.0);
    QCOMPARE(form->printOptions().extras, (strobe::DiscExtras{true, true}));
    QCOMPARE(form->description().title, QStringLiteral("45 rpm @ 50 Hz")); // the disc as always
}

void TestPresets::unreadableFileIsLeftAlone_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("said");

    QTest::newRow("not a settings file")
        << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR[presets\n=\n\xff\xfe", 28)
        << "could not be read";
    QTest::newRow("values of another kind")
        << QByteArray("[presets]\nsize=2\n1\\name=Mine\n1\\type=banana\n1\\mainsHz=50\n"
                      "2\\name=Odd\n2\\type=2\n2\\mainsHz=55\n2\\dualRing=true\n")
        << "Left out of the settings file";
    QTest::newRow("more presets than are kept")
        << QByteArray("[presets]\nsize=2000000000\n") << "claims 2000000000 presets";
    QTest::newRow("more presets than an int holds")
        << QByteArray("[presets]\nsize=10000000000\n") << "claims 10000000000 presets";
    QTest::newRow("a print size past any paper")
        << QByteArray("[printPreview]\ndiameterMm=1e300\nguides=true\nlegend=maybe\n")
        << "the print preview's choices";
}

void TestPresets::unreadableFileIsLeftAlone()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, said);
    // Taken from a form opened before the file is damaged, these are the defaults the reopened
    // form must fall back to.
    const strobe::DiscDescription start = form->description();
    const output::PrintOptions startPrint = form->printOptions();
    {
        // The block closes the file, so its contents are on disk before the form reads them.
        QFile file(settings->file());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(contents), contents.size());
    }
    QVERIFY(reopenForm());
    QCOMPARE(form->description(), start);
    QCOMPARE(form->printOptions(), startPrint);
    QCOMPARE(presetItems(), QStringList{"(No presets saved)"});
    const auto *status = form->findChild<QLabel *>(QStringLiteral("lblStatus"));
    QVERIFY(status && status->isVisible());
    QVERIFY2(status->text().contains(said), qPrintable(status->text()));

    // A file that is not one this program reads is not written over by a save.
    if (said == QLatin1String("could not be read")) {
        {
            // The message box must come in place of the name entry, with the same reason as the
            // status line.
            ModalScript refused;
            QString text;
            refused.thenMessageBox(&text);
            QVERIFY(clickMenuItem(form.get(), child<QMenu>("menuFile"),
                                  child<QAction>("actionSavePreset")));
            QVERIFY(refused.ranAsPlanned("save refused"));
            QVERIFY(text.contains(said));
        }
        // Closing the preview with changed choices is the second way to cause a write; the file
        // must still match byte for byte.
        setPrintChoices(300, true, false);
        QFile file(settings->file());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), contents);
    }
}

QTEST_MAIN(TestPresets)
#include "tst_presets.moc"
