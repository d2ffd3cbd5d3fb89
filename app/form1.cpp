#include "form1.h"

#include "aboutbox.h"
#include "checkrings.h"
#include "checkringsdialog.h"
#include "customentry.h"
#include "discfile.h"
#include "discgeometry.h"
#include "discprint.h"
#include "driftmeter.h"
#include "exportdialog.h"
#include "guarded.h"
#include "identity.h"
#include "labelledrings.h"
#include "lamp.h"
#include "meterwindow.h"
#include "paintersurface.h"
#include "presetsdialog.h"
#include "printpreview.h"
#include "rastersurface.h"
#include "settingsfile.h"
#include "simulatorwindow.h"
#include "speedlibrary.h"
#include "speedlibrarydialog.h"
#include "strobedialog.h"
#include "textentry.h"
#include "titles.h"
#include "ui_form1.h"
#include "wheelguard.h"

#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QStatusBar>
#include <array>

namespace {

// An index into strobe::mainsFrequencies() and so a row of cbHz, not a frequency.
constexpr int kStartMains = 0; // 50 Hz
constexpr int kStartType = strobe::Rpm45;
const QString kCaption =
    QStringLiteral(RINGLUME_NAME " v" RINGLUME_VERSION "  (" RINGLUME_HOMEPAGE ")");
const QPoint kStartPosition(192, 114);
const QString kCustomCaption = QStringLiteral("Custom strobe disc");
const QString kRpmPrompt = QStringLiteral("Rpm: ");
const QString kBandsPrompt = QStringLiteral("No of bands: ");
const QString kRateCaption = QStringLiteral("Strobe at a fixed rate");
const QString kRatePrompt = QStringLiteral("Flashes per second: ");
// Kept as text because it goes into the entry field as it stands, when the present lamp has no
// fixed rate to show.
const QString kDefaultRate = QStringLiteral("100");
const QString kSaveTitle = QStringLiteral("Save bitmap file");
const QString kPrintTitle = QStringLiteral("Print");
const QString kExportTitle = QStringLiteral("Export");
const QString kSimulatorTitle = QStringLiteral("Strobe simulator");
const QString kPresetTitle = QStringLiteral("Save as preset");

} // namespace

TForm1::TForm1(QWidget *parent) : QMainWindow(parent), ui(std::make_unique<Ui::TForm1>())
{
    ui->setupUi(this);
    setWindowTitle(kCaption);
    QIcon icon(QStringLiteral(":/icons/org.ringlume.Ringlume.svg"));
    // The bundled pictures are the fallback: fromTheme takes the desktop theme's icon of that name
    // when there is one.
    icon.addFile(QStringLiteral(":/icons/org.ringlume.Ringlume.png"), QSize(32, 32));
    setWindowIcon(QIcon::fromTheme(QStringLiteral("org.ringlume.Ringlume"), icon));

    // The form's client area below the menu bar keeps the form's font, colour and size; the
    // bars keep the desktop's. The window is as large as they are together and cannot be
    // resized.
    ui->centralwidget->setFont(surface::discFont());
    QPalette white = ui->centralwidget->palette();
    white.setColor(QPalette::Window, Qt::white);
    ui->centralwidget->setPalette(white);
    // A fixed size follows the layout's size hint, so the window still grows and shrinks by itself
    // when showStatus shows or hides the status bar.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    move(kStartPosition);

    // The row number is used as the type number throughout, in redrawDisc and in
    // setCurrentIndex(strobe::CustomRpm) for instance, so the texts must stay in the order of the
    // type constants.
    ui->cbType->addItems(strobe::strobeTypeTexts());
    // Filled from the same list, in the same order, that mainsHz() looks the row up in.
    for (const int hz : strobe::mainsFrequencies())
        ui->cbHz->addItem(strobe::mainsText(hz));

    // Only a change the user makes runs the handlers; choosing the shown item again counts.
    connect(ui->cbType, &QComboBox::activated, this, &TForm1::cbTypeChange);
    // activated is not emitted by setCurrentIndex, so code that sets a list must update m_disc and
    // redraw by itself, as applyPreset and setLibrarySpeed do.
    connect(ui->cbHz, &QComboBox::activated, this, &TForm1::cbHzChange);
    connect(ui->cbDoubleRing, &QCheckBox::clicked, this, &TForm1::cbDoubleRingClick);
    ui->PaintBox1->setPaintHandler([this](QPainter &painter) { PaintBox1Paint(painter); });
    // The buttons run the commands of the same name.
    connect(ui->btnPrint, &QPushButton::clicked, ui->actionPrint, &QAction::trigger);
    // Going through the action keeps one path for button, menu and shortcut; triggering a disabled
    // action does nothing.
    connect(ui->btnSave, &QPushButton::clicked, ui->actionSave, &QAction::trigger);

    sdMain = new QFileDialog(this, kSaveTitle);
    sdMain->setObjectName(QStringLiteral("sdMain"));
    sdMain->setAcceptMode(QFileDialog::AcceptSave);
    sdMain->setFileMode(QFileDialog::AnyFile);
    // Added when the typed name has no extension: "disc" is saved as "disc.bmp".
    sdMain->setDefaultSuffix(QStringLiteral("bmp"));
    sdMain->setNameFilter(QStringLiteral("Bitmap files (*.bmp)"));
    sdMain->setOption(QFileDialog::DontConfirmOverwrite); // saving again replaces the file

    m_checkListText = strobe::defaultCheckListText();
    // The menus come first so that statusMessage and lampChanged have their receivers when
    // FormCreate draws the first disc. The settings come last, so that what is said of a bad
    // settings file is not replaced by what that first drawing says.
    setUpMenus();
    FormCreate();
    recallSettings();
}

// Defined here because ui is a unique_ptr to Ui::TForm1, and destroying it needs the complete type
// that ui_form1.h brings in.
TForm1::~TForm1() = default;

// The type's wish is kept in m_mainsEnabled apart from the list's real state, so that setLamp can
// apply it again. With a fixed-rate lamp the list is greyed whatever the type wants; going back to
// a mains lamp restores what the type last asked for.
void TForm1::enableMains(bool enabled)
{
    m_mainsEnabled = enabled;
    ui->cbHz->setEnabled(enabled && lamp().kind != strobe::LampKind::FixedRate);
}

// An index outside the list, such as the -1 of a list with nothing selected, gives the first
// frequency, so callers get a usable one in any case.
int TForm1::mainsHz() const
{
    const QList<int> &frequencies = strobe::mainsFrequencies();
    return frequencies.value(ui->cbHz->currentIndex(), frequencies.first());
}

// The smaller side, so that the round disc fits the area in both directions: 500 by 480 pixels
// give 480.
int TForm1::discSize() const
{
    return qMin(ui->PaintBox1->width(), ui->PaintBox1->height());
}

void TForm1::FormCreate()
{
    ui->cbHz->setCurrentIndex(kStartMains);
    ui->cbType->setCurrentIndex(kStartType);
    // Setting the lists above does not run their handlers, so the first disc is described and
    // drawn by this call.
    cbTypeChange();
}

// Commands are switched on before a custom entry is asked for, since an earlier refusal may have
// left them off. If the entry is rejected, rejectEntry has already switched them off and redrawn,
// which is why the method then returns without a redraw of its own.
void TForm1::cbTypeChange()
{
    const int f = mainsHz();
    const int type = ui->cbType->currentIndex();
    m_disc.typeTitle = ui->cbType->currentText();
    enableMains(type >= 0);
    m_discCommands = true;
    updateCommands();

    if (strobe::isCustom(type)) {
        if (!CustomEntry(type, f))
            return;
    } else {
        m_disc.customRpm = 0; // a preset type has its own speeds
    }
    redrawDisc();
}

// Asks for the rpm or the number of bands, as the type requires, and stores the speed and title in
// m_disc without drawing. It returns false when the text was rejected; by then the type is
// deselected and the window redrawn.
bool TForm1::CustomEntry(int type, int f)
{
    const QString fallback = strobe::defaultCustomText(type, f, lamp());
    // A cancelled entry counts as the text it started with.
    const QString text =
        askText(this, kCustomCaption, type == strobe::CustomRpm ? kRpmPrompt : kBandsPrompt,
                fallback, strobe::customEntryHint(type, lamp()))
            .value_or(fallback);

    const strobe::CustomResult result = strobe::customEntry(type, text, f, lamp());
    if (const auto *custom = std::get_if<strobe::CustomDisc>(&result)) {
        m_disc.customRpm = custom->rpm;
        m_disc.typeTitle = custom->title;
        return true;
    }
    // This must come before the reason is put out: the redraw inside it compares its own warning
    // with m_said and would replace the reason at once if that were already set.
    rejectEntry();
    // The beep and the empty disc as always; the status line says why.
    m_said = strobe::rejectionLine(type, text, std::get<strobe::Rejection>(result), lamp());
    emit statusMessage(m_said);
    return false;
}

void TForm1::rejectEntry()
{
    QApplication::beep();
    ui->cbType->setCurrentIndex(strobe::NoType);
    // The redraw below leaves this off, because redrawDisc gives the commands back only to a disc
    // that has a type.
    m_discCommands = false;
    updateCommands();
    redrawDisc(); // with no type selected the area stays empty
    emit customEntryRejected();
}

void TForm1::cbHzChange()
{
    redrawDisc();
}

void TForm1::setLamp(const strobe::Lamp &lamp)
{
    m_disc.selection.lamp = lamp;
    // Asked again with the type's unchanged wish, after the lamp is stored, because enableMains
    // reads the lamp from m_disc.
    enableMains(m_mainsEnabled);
    redrawDisc();
    emit lampChanged(lamp);
}

void TForm1::setMainsLamp()
{
    // An empty initialiser is the default lamp, which carries no flash rate of its own.
    setLamp({});
}

void TForm1::setLedLamp()
{
    setLamp({strobe::LampKind::Led, 0});
}

// Returns true when a rate was taken. Cancelling and typing something that is not a rate both
// leave the lamp as it was; only the second beeps and says why.
bool TForm1::chooseFixedRateLamp()
{
    // The shortest text that reads back as the same rate, with a point whatever the locale,
    // as the rate is typed.
    const QString shown = lamp().kind == strobe::LampKind::FixedRate
                              ? QString::number(lamp().rate, 'f', QLocale::FloatingPointShortest)
                              : kDefaultRate;
    const std::optional<QString> text =
        askText(this, kRateCaption, kRatePrompt, shown,
                QStringLiteral("%1 to %2, with a point as the decimal separator")
                    .arg(strobe::kMinFlashRate)
                    .arg(strobe::kMaxFlashRate));
    // A cancelled entry has no text and therefore no rate, so both failures meet in the test below
    // and are told apart by text.
    const std::optional<double> rate = text ? strobe::parseFlashRate(*text) : std::nullopt;
    if (!rate) {
        if (text) {
            QApplication::beep();
            emit statusMessage(QStringLiteral("\u201c%1\u201d is not a flash rate; use %2 to %3 "
                                              "flashes a second")
                                   .arg(*text)
                                   .arg(strobe::kMinFlashRate)
                                   .arg(strobe::kMaxFlashRate));
        }
        // Nothing changed, but the click has already moved the radio mark to the fixed-rate item;
        // this signal moves it back to the lamp still held.
        emit lampChanged(lamp());
        return false;
    }
    setLamp({strobe::LampKind::FixedRate, *rate});
    return true;
}

void TForm1::setFineRings(bool on)
{
    m_disc.selection.fineRings = on;
    redrawDisc();
}

void TForm1::setPattern(strobe::Pattern pattern)
{
    // The menu items are connected to triggered, which setChecked does not emit, so marking the
    // item here does not call this method again.
    m_disc.selection.pattern = pattern;
    (pattern == strobe::Pattern::Dots ? ui->actionDots : ui->actionBars)->setChecked(true);
    redrawDisc();
}

// An empty list switches the check rings off and leaves several speeds and the lamp test alone. A
// list with rings replaces them both, and returns the ring width to the widest, since a narrower
// one belongs to the several speeds.
void TForm1::setCheckRings(const std::vector<double> &deviations)
{
    strobe::Selection &chosen = m_disc.selection;
    chosen.checkRings = deviations;
    if (!deviations.empty()) { // one list of labelled rings at a time
        chosen.speeds.clear();
        chosen.ringWidth = strobe::kWidestRing;
        chosen.lampTest = false;
    }
    redrawDisc();
}

void TForm1::setSpeeds(const std::vector<double> &speeds, double ringWidth)
{
    strobe::Selection &chosen = m_disc.selection;
    chosen.speeds = speeds;
    // Without speeds the given width is ignored, so a narrow choice cannot stay behind on an
    // ordinary disc.
    chosen.ringWidth = speeds.empty() ? strobe::kWidestRing : ringWidth;
    if (!speeds.empty()) {
        chosen.checkRings.clear();
        chosen.lampTest = false;
    }
    redrawDisc();
}

// Returns false when the dialog is cancelled, with nothing remembered. On acceptance the typed
// list and the narrow choice are kept even if the rings are switched off, so the next opening
// starts from them.
bool TForm1::chooseSpeeds()
{
    // Tries a list on a copy of m_disc, changed as setSpeeds would change it, so the window's disc
    // stays untouched while the user types. The range is judged first and the fit of the labels
    // second; an empty text means that the disc can be drawn.
    const auto judge = [this](const std::vector<double> &speeds, bool narrow) {
        strobe::DiscDescription disc = m_disc;
        disc.selection.checkRings.clear();
        disc.selection.lampTest = false;
        disc.selection.speeds = speeds;
        disc.selection.ringWidth = narrow ? strobe::kNarrowestRing : strobe::kWidestRing;
        disc = strobe::describe(disc.selection, disc.customRpm, disc.typeTitle);
        if (const std::optional<strobe::RingPlan> bad =
                strobe::outOfRangeRing(disc.selection, disc.customRpm))
            return strobe::outOfRangeText(*bad, disc.selection, disc.title);
        return labelledRingsRefusal(disc);
    };
    SpeedsDialog dialog(this, !selection().speeds.empty(), m_speedListText, m_narrowRings, judge);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    m_speedListText = dialog.listText();
    m_narrowRings = dialog.narrow();
    // With the rings off an empty list is passed, which setSpeeds takes as the end of the several
    // speeds.
    setSpeeds(dialog.ringsOn() ? dialog.values() : std::vector<double>(),
              m_narrowRings ? strobe::kNarrowestRing : strobe::kWidestRing);
    return true;
}

// Switching the test on ends both kinds of labelled rings; switching it off does not bring them
// back.
void TForm1::setLampTest(bool on)
{
    strobe::Selection &chosen = m_disc.selection;
    chosen.lampTest = on;
    if (on) {
        chosen.checkRings.clear();
        chosen.speeds.clear();
        chosen.ringWidth = strobe::kWidestRing;
    }
    redrawDisc();
}

void TForm1::setLibrarySpeed(int index)
{
    // at() throws for an index outside the library; a negative one becomes a huge unsigned number
    // and throws as well, before anything in the window has changed.
    const strobe::LibrarySpeed &speed = strobe::speedLibrary().at(std::size_t(index));
    // Selecting the custom type here does not open the entry dialog, as cbTypeChange is not run;
    // the speed and title it would have asked for are set directly below.
    ui->cbType->setCurrentIndex(strobe::CustomRpm);
    m_disc.typeTitle = speed.name + QStringLiteral(" rpm");
    m_disc.customRpm = speed.rpm;
    // The speed is the disc's own: several speeds would hide it.
    m_disc.selection.speeds.clear();
    m_disc.selection.ringWidth = strobe::kWidestRing;
    enableMains(true);
    // No updateCommands here: redrawDisc ends with it, after it has had the chance to refuse the
    // disc.
    m_discCommands = true;
    redrawDisc();
}

bool TForm1::chooseLibrarySpeed()
{
    SpeedLibraryDialog dialog(this);
    // The dialog can be accepted with no speed chosen, so chosen() is tested before it is
    // dereferenced.
    if (dialog.exec() != QDialog::Accepted || !dialog.chosen())
        return false;
    setLibrarySpeed(*dialog.chosen());
    return true;
}

// Answers beforehand what redrawDisc would find after setCheckRings with this list: the copy gets
// the same changes, the rest of the disc stays, and an empty text means that the rings fit.
QString TForm1::checkRingsRefusal(const std::vector<double> &deviations) const
{
    strobe::DiscDescription disc = m_disc;
    disc.selection.checkRings = deviations;
    if (!deviations.empty()) {
        disc.selection.speeds.clear();
        disc.selection.lampTest = false;
        disc.selection.ringWidth = strobe::kWidestRing;
    }
    disc = strobe::describe(disc.selection, disc.customRpm, disc.typeTitle);
    return labelledRingsRefusal(disc);
}

QString TForm1::labelledRingsRefusal(const strobe::DiscDescription &disc) const
{
    // The drawing area's text, measured as its paint event will draw it.
    QImage probe(1, 1, QImage::Format_RGB32);
    // One pixel is enough, because the disc's size is passed separately and the image only lends
    // its resolution to the text measurement. At 96 dots per inch that is about 3780 per metre.
    // Without it the labels could be judged at another size than they are painted.
    probe.setDotsPerMeterX(strobe::dotsPerMetre(ui->PaintBox1->logicalDpiX()));
    probe.setDotsPerMeterY(strobe::dotsPerMetre(ui->PaintBox1->logicalDpiY()));
    surface::RasterSurface canvas(probe, ui->PaintBox1->font());
    return strobe::labelledRingsRefusal(canvas, discSize(), 0, disc,
                                        QStringLiteral("on this disc"));
}

// While the dialog is open each list is judged through checkRingsRefusal; m_disc changes only
// after acceptance, through setCheckRings.
bool TForm1::chooseCheckRings()
{
    CheckRingsDialog dialog(
        this, !checkRings().empty(), m_checkListText,
        [this](const std::vector<double> &deviations) { return checkRingsRefusal(deviations); });
    if (dialog.exec() != QDialog::Accepted)
        return false;
    m_checkListText = dialog.listText();
    setCheckRings(dialog.ringsOn() ? dialog.deviations() : std::vector<double>());
    return true;
}

void TForm1::showDriftMeter()
{
    // Made at the first use and kept, so that a later call only brings the same window to the
    // front.
    if (!m_driftMeter) {
        m_driftMeter = new DriftMeter(this);
        m_driftMeter->setObjectName(QStringLiteral("driftMeter"));
        // A refused disc is passed on as an empty plan, so the meter does not work with rings that
        // are not on screen. A fixed-rate lamp does not depend on the mains, which is passed as a
        // frequency of 0.
        const auto follow = [this] {
            const strobe::Selection &chosen = m_disc.selection;
            m_driftMeter->setDisc(m_refusal.isEmpty() ? strobe::planDisc(chosen, m_disc.customRpm)
                                                      : strobe::DiscPlan(),
                                  chosen.lamp.kind == strobe::LampKind::FixedRate ? 0
                                                                                  : chosen.mainsHz);
        };
        connect(this, &TForm1::discChanged, m_driftMeter, follow);
        // discChanged comes only with the next redraw, so the new window is given the present disc
        // at once.
        follow();
    }
    m_driftMeter->show();
    m_driftMeter->raise();
    m_driftMeter->activateWindow();
}

void TForm1::cbDoubleRingClick()
{
    redrawDisc();
}

void TForm1::btnPrintClick()
{
    guarded(this, kPrintTitle, [this] {
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(m_disc.title); // the job's name in the print queue
        printWith(printer, this);
    });
}

// Shared by the Print command and the preview; `over` is the window that the dialog and messages
// belong to. It returns true when the disc was printed, also with a warning, and false after a
// cancel or an error.
bool TForm1::printWith(QPrinter &printer, QWidget *over)
{
    QPrintDialog pdMain(&printer, over);
    pdMain.setObjectName(QStringLiteral("pdMain"));
    if (pdMain.exec() != QDialog::Accepted)
        return false;

    const output::PrintResult result = output::printDisc(printer, description(), m_printOptions);
    if (result.kind == output::PrintResult::Kind::Error)
        QMessageBox::critical(over, kPrintTitle, result.text);
    else if (result.kind == output::PrintResult::Kind::Warning)
        QMessageBox::warning(over, kPrintTitle, result.text);
    return result.kind != output::PrintResult::Kind::Error;
}

void TForm1::printPreviewClick()
{
    guarded(this, kPrintTitle, [this] {
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(m_disc.title);
        const output::PrintOptions before = m_printOptions;
        showPrintPreview(
            this, printer, description(), m_printOptions,
            [this](QPrinter &chosen, QWidget *over) {
                bool printed = false;
                guarded(over, kPrintTitle, [&] { printed = printWith(chosen, over); });
                return printed;
            },
            [this](const std::function<void(const strobe::DiscDescription &)> &take) {
                return connect(this, &TForm1::discChanged, this,
                               [this, take] { take(description()); });
            });
        if (m_printOptions == before)
            return;
        // Remembered for the next run; a file that does not read is left as it is.
        const std::unique_ptr<settings::File> file = settings::open();
        if (!file->problem().isEmpty())
            return;
        writePrintOptions(file->values(), m_printOptions);
        if (const QString failure = file->save();
            !failure.isEmpty() && settings::firstTelling(failure))
            showStatus(failure);
    });
}

void TForm1::btnSaveClick()
{
    guarded(this, kSaveTitle, [this] {
        if (sdMain->exec() != QDialog::Accepted || sdMain->selectedFiles().isEmpty())
            return;
        QString error;
        if (!output::writeDiscFile(sdMain->selectedFiles().constFirst(), description(), &error))
            QMessageBox::critical(this, kSaveTitle, error);
    });
}

void TForm1::setUpMenus()
{
    // The desktop's own keys where it has them (not every platform theme names one for Quit).
    const auto keys = [](QKeySequence::StandardKey standard, QKeySequence fallback) {
        const QList<QKeySequence> bindings = QKeySequence::keyBindings(standard);
        return bindings.isEmpty() ? QList<QKeySequence>{fallback} : bindings;
    };
    ui->actionSave->setShortcuts(keys(QKeySequence::Save, Qt::CTRL | Qt::Key_S));
    ui->actionExport->setShortcut(Qt::CTRL | Qt::Key_E);
    ui->actionPrint->setShortcuts(keys(QKeySequence::Print, Qt::CTRL | Qt::Key_P));
    ui->actionQuit->setShortcuts(keys(QKeySequence::Quit, Qt::CTRL | Qt::Key_Q));
    connect(ui->actionSave, &QAction::triggered, this, &TForm1::btnSaveClick);
    connect(ui->actionPrint, &QAction::triggered, this, &TForm1::btnPrintClick);
    connect(ui->actionPrintPreview, &QAction::triggered, this, &TForm1::printPreviewClick);
    connect(ui->actionExport, &QAction::triggered, this, &TForm1::exportClick);
    connect(ui->actionQuit, &QAction::triggered, this, &QWidget::close);
    connect(ui->actionSavePreset, &QAction::triggered, this,
            [this] { guarded(this, kPresetTitle, [this] { savePresetClick(); }); });
    connect(ui->actionManagePresets, &QAction::triggered, this, [this] {
        guarded(this, QStringLiteral("Manage presets"), [this] { managePresetsClick(); });
    });
    connect(ui->actionAbout, &QAction::triggered, this, [this] { showAbout(this); });
    connect(ui->actionAboutQt, &QAction::triggered, this, [this] { QMessageBox::aboutQt(this); });

    // The lamp as radio items that always show the lamp the window holds, also after a
    // fixed rate was refused or its entry cancelled.
    const std::array<QAction *, 3> lamps{ui->actionMainsLamp, ui->actionLedLamp,
                                         ui->actionFixedRateLamp};
    auto *lampGroup = new QActionGroup(this);
    const QStringList lampTexts = strobe::lampChoiceTexts();
    for (std::size_t i = 0; i < lamps.size(); ++i) {
        lamps[i]->setText(lampTexts.value(qsizetype(i)));
        lampGroup->addAction(lamps[i]);
    }
    lamps[std::size_t(lamp().kind)]->setChecked(true);
    for (QAction *lamp : lamps) // a new choice ends what was said of the last one
        connect(lamp, &QAction::triggered, this, [this] { showStatus(m_said); });
    connect(ui->actionMainsLamp, &QAction::triggered, this, &TForm1::setMainsLamp);
    connect(ui->actionLedLamp, &QAction::triggered, this, &TForm1::setLedLamp);
    connect(ui->actionFixedRateLamp, &QAction::triggered, this,
            [this] { guarded(this, kRateCaption, [this] { chooseFixedRateLamp(); }); });
    connect(this, &TForm1::lampChanged, this,
            [lamps](const strobe::Lamp &lamp) { lamps[std::size_t(lamp.kind)]->setChecked(true); });
    // Disc > Pattern: bars, as the disc has always been drawn, or dots.
    auto *patterns = new QActionGroup(this);
    for (QAction *pattern : {ui->actionBars, ui->actionDots})
        patterns->addAction(pattern);
    ui->actionBars->setChecked(true);
    connect(ui->actionBars, &QAction::triggered, this,
            [this] { setPattern(strobe::Pattern::Bars); });
    connect(ui->actionDots, &QAction::triggered, this,
            [this] { setPattern(strobe::Pattern::Dots); });
    ui->actionFineRings->setText(strobe::fineRingsText());
    ui->actionFineRings->setChecked(fineRings());
    connect(ui->actionFineRings, &QAction::triggered, this, &TForm1::setFineRings);
    connect(this, &TForm1::statusMessage, this, &TForm1::showStatus);
    connect(ui->actionStrobeSimulator, &QAction::triggered, this,
            [this] { guarded(this, kSimulatorTitle, [this] { showSimulator(); }); });
    connect(ui->actionCheckRings, &QAction::triggered, this, [this] {
        guarded(this, QStringLiteral("Speed-check rings"), [this] { chooseCheckRings(); });
    });
    connect(ui->actionSeveralSpeeds, &QAction::triggered, this, [this] {
        guarded(this, QStringLiteral("Several speeds"), [this] { chooseSpeeds(); });
    });
    connect(ui->actionLampTest, &QAction::triggered, this, &TForm1::setLampTest);
    connect(ui->actionSpeedLibrary, &QAction::triggered, this, [this] {
        guarded(this, QStringLiteral("Speed library"), [this] { chooseLibrarySpeed(); });
    });
    connect(ui->actionSpeedFromDrift, &QAction::triggered, this, [this] {
        guarded(this, QStringLiteral("Speed from drift"), [this] { showDriftMeter(); });
    });
    connect(ui->actionSpeedAndFlutterMeter, &QAction::triggered, this, [this] {
        guarded(this, QStringLiteral("Speed and flutter meter"), [this] { showMeter(); });
    });
    ui->menuTools->addAction(tr("Sound-&card strobe…"), this, [this] {
        guarded(this, tr("Sound-card strobe"), [this] {
            StrobeDialog::showFor(this, double(strobe::flashesPerSecond(m_disc.selection)));
        });
    });

    // Scrolling over the lists changes them only once they have the focus.
    guardWheel(ui->cbType);
    guardWheel(ui->cbHz);
}

void TForm1::exportClick()
{
    guarded(this, kExportTitle, [this] {
        // One dialog serves the window's whole life, which is how its fields can keep what the
        // user entered between openings.
        if (!m_export) {
            m_export = new ExportDialog(this);
            connect(this, &TForm1::discChanged, m_export,
                    [this] { m_export->setDisc(description()); });
        }
        // Needed for the first opening, when no discChanged has reached the new dialog yet.
        m_export->setDisc(description());
        m_export->exec();
    });
}

void TForm1::showStatus(const QString &text)
{
    // A label, not a status message: hovering a menu item clears the bar's message.
    if (!m_status) {
        // The label is made with the first text, and an empty text hides the whole bar, so the
        // window has no empty strip when there is nothing to say.
        m_status = new QLabel(statusBar());
        m_status->setObjectName(QStringLiteral("lblStatus"));
        statusBar()->addWidget(m_status, 1);
    }
    m_status->setText(text);
    statusBar()->setVisible(!text.isEmpty());
}

// Each change to the disc ends here. The type, mains and dual ring are taken from the controls,
// and the other choices from m_disc as the caller left them, so a caller must finish its changes
// before the call.
void TForm1::redrawDisc()
{
    strobe::Selection &chosen = m_disc.selection;
    chosen.type = ui->cbType->currentIndex();
    chosen.mainsHz = mainsHz();
    chosen.dualRing = ui->cbDoubleRing->isChecked();
    // `chosen` refers to the member, so after this assignment it reads the selection of the new
    // description.
    m_disc = strobe::describe(chosen, m_disc.customRpm, m_disc.typeTitle);

    // Without a type there are no rings to judge, so an empty disc is not refused and causes no
    // beep.
    const std::optional<strobe::RingPlan> bad =
        chosen.hasType() ? strobe::outOfRangeRing(chosen, m_disc.customRpm) : std::nullopt;
    // The labels are measured only when no ring is out of range, so there is one reason at most.
    const QString unfit = chosen.hasType() && !bad ? labelledRingsRefusal(m_disc) : QString();
    if (bad || !unfit.isEmpty()) {
        // As for a refused entry: a beep, no disc and no commands, and here the reason.
        m_refusal = bad ? strobe::outOfRangeText(*bad, chosen, m_disc.title) : unfit;
        QApplication::beep();
        m_discCommands = false;
        m_said = m_refusal;
        emit statusMessage(m_refusal);
    } else if (const QString warning =
                   strobe::fineRingsWarning(chosen, strobe::planDisc(chosen, m_disc.customRpm));
               !m_refusal.isEmpty() || warning != m_said) {
        // A disc that can be drawn: what was said of the last one ends, and what may be
        // said of this one is said.
        if (!m_refusal.isEmpty()) {
            // An example: a refused disc sets m_refusal and m_said to the reason. The next disc
            // that can be drawn comes here because m_refusal is set, clears it, gets the commands
            // back if it has a type, and its empty warning hides the status bar. Another redraw
            // then finds m_refusal empty and the warning equal to m_said, and says nothing.
            m_refusal.clear();
            m_discCommands = chosen.hasType();
        }
        m_said = warning;
        emit statusMessage(warning);
    }
    updateCommands();
    // repaint paints before it returns, so the window shows the new disc, or the empty area,
    // before the followers are told.
    ui->PaintBox1->repaint();
    // Last, because the drift meter and the simulator read m_disc and m_refusal in their handlers
    // and need both settled.
    emit discChanged();
}

void TForm1::updateCommands()
{
    // The disc's commands, and the buttons that run two of them.
    for (QAction *command :
         {ui->actionSave, ui->actionExport, ui->actionPrint, ui->actionPrintPreview})
        command->setEnabled(m_discCommands);
    ui->actionSavePreset->setEnabled(m_discCommands);
    ui->btnSave->setEnabled(ui->actionSave->isEnabled());
    ui->btnPrint->setEnabled(ui->actionPrint->isEnabled());
    ui->actionCheckRings->setEnabled(strobe::offersCheckRings(m_disc.selection.type));
    ui->actionSeveralSpeeds->setEnabled(m_disc.selection.hasType());
    // These three depend on the type and not on m_discCommands, so they stay available for a disc
    // that was refused and let the user choose other rings.
    ui->actionLampTest->setEnabled(strobe::hasOneSpeed(m_disc.selection.type));
    // Taken from the selection, so the tick goes when setCheckRings or setSpeeds has ended the
    // lamp test. setChecked does not emit triggered, so setLampTest is not called back.
    ui->actionLampTest->setChecked(m_disc.selection.lampTest);
}

// Unlike the drift meter and the simulator, this window is not connected to discChanged.
void TForm1::showMeter()
{
    if (!m_meter)
        m_meter = new MeterWindow(this);
    m_meter->show();
    m_meter->raise();
    m_meter->activateWindow();
}

void TForm1::showSimulator()
{
    if (!m_simulator) {
        m_simulator = new SimulatorWindow(this);
        // The refusal goes along with the disc, so the simulator learns that a description cannot
        // be drawn and why.
        const auto follow = [this] { m_simulator->setDisc(description(), m_refusal); };
        connect(this, &TForm1::discChanged, m_simulator, follow);
        follow();
    }
    m_simulator->show();
    m_simulator->raise();
    m_simulator->activateWindow();
}

void TForm1::PaintBox1Paint(QPainter &painter)
{
    // The disc is drawn on a picture of the area's own pixels, which is then shown.
    surface::prepareFrame(m_frame, *ui->PaintBox1, ui->PaintBox1->palette().window().color());
    if (m_refusal.isEmpty()) { // otherwise the area stays empty
        surface::RasterSurface canvas(m_frame, ui->PaintBox1->font());
        strobe::drawDisc(canvas, discSize(), 0, m_disc);
    }
    painter.drawImage(0, 0, m_frame);
}

// Reads the selection as the last redraw left it. The speed and title are stored for custom types
// alone, since applyPreset sets the speed to 0 and takes the title from the list for the others.
Preset TForm1::currentPreset() const
{
    const strobe::Selection &chosen = m_disc.selection;
    Preset preset;
    preset.selection.type = chosen.type;
    preset.selection.mainsHz = chosen.mainsHz;
    preset.selection.dualRing = chosen.dualRing;
    preset.selection.lamp = chosen.lamp;
    preset.selection.fineRings = chosen.fineRings;
    preset.selection.pattern = chosen.pattern;
    preset.selection.checkRings = chosen.checkRings;
    if (strobe::isCustom(chosen.type)) {
        preset.customRpm = m_disc.customRpm;
        preset.typeTitle = m_disc.typeTitle;
    }
    preset.print = m_printOptions;
    return preset;
}

void TForm1::applyPreset(const Preset &preset)
{
    const strobe::Selection &chosen = preset.selection;
    ui->cbType->setCurrentIndex(chosen.type);
    // A frequency that is not in the list gives -1 and selects nothing; mainsHz() then falls back
    // to the first one.
    ui->cbHz->setCurrentIndex(int(strobe::mainsFrequencies().indexOf(chosen.mainsHz)));
    ui->cbDoubleRing->setChecked(chosen.dualRing);
    // The controls' own fields are taken from them as the disc is drawn.
    m_disc.selection.lamp = chosen.lamp;
    m_disc.selection.fineRings = chosen.fineRings;
    m_disc.selection.pattern = chosen.pattern;
    (chosen.pattern == strobe::Pattern::Dots ? ui->actionDots : ui->actionBars)->setChecked(true);
    m_disc.selection.checkRings = chosen.checkRings;
    // The check-ring dialog will open with the preset's list. A preset without check rings leaves
    // the text last typed.
    if (!chosen.checkRings.empty())
        m_checkListText = strobe::checkListText(chosen.checkRings);
    const bool custom = strobe::isCustom(chosen.type);
    m_disc.customRpm = custom ? preset.customRpm : 0;
    m_disc.typeTitle = custom ? preset.typeTitle : ui->cbType->currentText();
    m_printOptions = preset.print;
    ui->actionFineRings->setChecked(chosen.fineRings);
    m_discCommands = true;
    // After the lamp is stored, so that a preset with a fixed-rate lamp still greys the mains
    // list.
    enableMains(true);
    updateCommands();
    redrawDisc();
    // The lamp was written straight into m_disc, so the radio items are told here, as setLamp
    // would do.
    emit lampChanged(lamp());
}

void TForm1::savePresetClick()
{
    const std::unique_ptr<settings::File> file = settings::open();
    if (const QString &problem = file->problem(); !problem.isEmpty()) {
        QMessageBox::critical(this, kPresetTitle, problem);
        return;
    }
    std::vector<NamedPreset> presets = readPresets(file->values()).presets;
    const std::optional<QString> typed = askText(
        this, kPresetTitle, QStringLiteral("Name:"), m_disc.title,
        QStringLiteral("Up to %1 characters; a name in use is replaced").arg(kMaxPresetName));
    if (!typed)
        return;
    const std::optional<QString> name = presetName(*typed);
    if (!name) {
        QMessageBox::warning(
            this, kPresetTitle,
            QStringLiteral("A preset's name has 1 to %1 characters.").arg(kMaxPresetName));
        return;
    }
    const auto same = std::find_if(presets.begin(), presets.end(),
                                   [&](const NamedPreset &known) { return known.name == *name; });
    if (same != presets.end()) {
        if (QMessageBox::question(
                this, kPresetTitle,
                QStringLiteral("Replace the preset \u201c%1\u201d?").arg(*name)) !=
            QMessageBox::Yes)
            return;
        same->preset = currentPreset();
    } else if (int(presets.size()) >= kMaxPresets) {
        QMessageBox::warning(this, kPresetTitle,
                             QStringLiteral("There are %1 presets, as many as are kept: delete "
                                            "one in Manage presets first.")
                                 .arg(kMaxPresets));
        return;
    } else {
        presets.push_back({*name, currentPreset()});
    }
    if (const QString failure = storePresets(presets); !failure.isEmpty())
        QMessageBox::critical(this, kPresetTitle, failure);
}

void TForm1::managePresetsClick()
{
    const std::unique_ptr<settings::File> file = settings::open();
    if (const QString &problem = file->problem(); !problem.isEmpty()) {
        QMessageBox::critical(this, QStringLiteral("Manage presets"), problem);
        return;
    }
    PresetsDialog dialog(
        this, readPresets(file->values()).presets,
        [this](const std::vector<NamedPreset> &presets) { return storePresets(presets); });
    dialog.exec();
}

QString TForm1::storePresets(const std::vector<NamedPreset> &presets)
{
    const std::unique_ptr<settings::File> file = settings::open();
    if (const QString &problem = file->problem(); !problem.isEmpty())
        return problem;
    writePresets(file->values(), presets);
    if (QString failure = file->save(); !failure.isEmpty())
        return failure;
    listPresets(presets);
    return {};
}

void TForm1::listPresets(const std::vector<NamedPreset> &presets)
{
    // Clearing removes the old items together with their connections, so the menu can be rebuilt
    // as often as the list changes.
    ui->menuPresets->clear();
    if (presets.empty())
        ui->menuPresets->addAction(QStringLiteral("No presets saved"))->setEnabled(false);
    for (const NamedPreset &named : presets) {
        QAction *item = ui->menuPresets->addAction(named.name);
        // Each item holds its own copy, since the list passed in may be gone by the time the item
        // is chosen.
        const Preset preset = named.preset;
        connect(item, &QAction::triggered, this, [this, preset] {
            guarded(this, QStringLiteral("Presets"), [&] { applyPreset(preset); });
        });
    }
}

void TForm1::recallSettings()
{
    const std::unique_ptr<settings::File> file = settings::open();
    if (const QString &problem = file->problem(); !problem.isEmpty()) {
        listPresets({});
        if (settings::firstTelling(problem))
            showStatus(problem);
        return;
    }
    const PresetList presets = readPresets(file->values());
    listPresets(presets.presets);
    bool unreadable = false;
    if (const auto options = readPrintOptions(file->values(), &unreadable))
        m_printOptions = *options;
    QStringList left = presets.problems;
    if (unreadable)
        left.append(QStringLiteral("the print preview's choices"));
    if (!left.isEmpty())
        showStatus(QStringLiteral("Left out of the settings file %1, which this program did "
                                  "not write so: %2.")
                       .arg(QDir::toNativeSeparators(file->fileName()), left.join(", ")));
}
