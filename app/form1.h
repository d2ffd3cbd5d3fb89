#pragma once

#include "discdrawing.h"
#include "discsession.h"
#include "pagelayout.h"
#include "presets.h"

#include <QImage>
#include <QMainWindow>
#include <functional>
#include <memory>

namespace Ui {
class TForm1;
}
class DriftMeter;
class MeterWindow;
class ExportDialog;
class QLabel;
class QFileDialog;
class QPainter;
class QPrinter;
class SimulatorWindow;

// The main window: the user's selection in its controls, the disc in its drawing area, the
// commands in its menu bar.
class TForm1 : public QMainWindow
{
    Q_OBJECT

public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // The working fields of the disc shown, as a view of its value.
    strobe::DiscFields disc() const { return strobe::fieldsOf(description()); }
    // The selection as the controls, the lamp and the fine-ring option hold it now.
    const strobe::Selection &selection() const { return m_session.selection(); }
    // The disc as the window shows it, for the targets that only read it.
    const strobe::DiscDescription &description() const { return m_session.disc(); }

    // The lamp the disc is drawn for: the mains lamp at start-up.
    strobe::Lamp lamp() const { return selection().lamp; }
    // Whether inexact rings are drawn as exact fine rings: off at start-up.
    bool fineRings() const { return selection().fineRings; }
    // Deviations of the speed-check rings in percent; empty while they are off, as at start-up.
    const std::vector<double> &checkRings() const;
    // Why the selection cannot be drawn under the lamp; empty while the disc can be.
    const strobe::Outcome &refusal() const { return m_refusal; }
    // The choices a preset keeps, as the window holds them now.
    Preset currentPreset() const;
    // The page Print draws, as the print preview last left it.
    const output::PrintOptions &printOptions() const { return m_printOptions; }

public slots:
    // The lamp: rewrites the title's end for it (as a mains change does) and redraws.
    // cbHz stays disabled while a fixed-rate lamp holds.
    void setLamp(const strobe::Lamp &lamp);
    void setMainsLamp();
    void setLedLamp();
    // Asks for the flash rate of a fixed-rate strobe and sets that lamp. A cancelled or
    // refused rate keeps the lamp as it was and answers false.
    bool chooseFixedRateLamp();
    // Draws the bands as bars or dots, and redraws.
    void setPattern(strobe::Pattern pattern);
    // Draws inexact rings as exact fine rings where one exists, and redraws.
    void setFineRings(bool on);
    // Shows the strobe simulator's window, which follows the disc shown here.
    void showSimulator();
    // Draws speed-check rings for these deviations instead of the speed's own rings (none:
    // off), and redraws.
    void setCheckRings(const std::vector<double> &deviations);
    // Asks for the speed-check rings in their dialog; false when it is cancelled.
    bool chooseCheckRings();
    // Draws one labelled ring for each speed instead of the type's own rings (none: off), the
    // bands `ringWidth` inches wide, and redraws. Other labelled rings go.
    void setSpeeds(const std::vector<double> &speeds, double ringWidth);
    // Asks for several speeds in their dialog; false when it is cancelled.
    bool chooseSpeeds();
    // Draws lamp test rings for the type's speed instead of its own rings, and redraws. Other
    // labelled rings go.
    void setLampTest(bool on);
    // Draws the library's speed `index` as a custom speed, titled with it, and redraws.
    void setLibrarySpeed(int index);
    // Asks for a speed of the library in its dialog; false when it is cancelled.
    bool chooseLibrarySpeed();
    // Shows the drift meter, a tool window of its own, fed with the disc shown.
    void showDriftMeter();
    // Shows the speed and flutter meter's window.
    void showMeter();

signals:
    // A typed custom value was refused: the window beeped and shows no disc.
    void customEntryRejected();
    // A line for the status bar: why the disc cannot be drawn, or why a typed rate was
    // refused. An empty text clears it.
    void statusMessage(const QString &text);
    // The lamp has changed (or stayed as it was after a cancelled rate).
    void lampChanged(const strobe::Lamp &lamp);
    // The disc shown has been drawn anew, or the area emptied.
    void discChanged();

private:
    void FormCreate();
    void cbTypeChange();
    void cbHzChange();
    void cbDoubleRingClick();
    void PaintBox1Paint(QPainter &painter);
    // The disc shown, drawn into the square (0, 0)-(size, size) of `surface`; dpi 0 takes the
    // surface's own resolution.
    void DrawDisc(strobe::DrawSurface &surface, int size, int dpi);

    void btnPrintClick();
    void btnSaveClick();
    // File > Print Preview...: the page Print draws, with the disc's size, guides and legend.
    void printPreviewClick();
    // Shows the print dialog over `over` and prints the page as the print options lay it
    // out, telling the user what went wrong; false when cancelled or nothing was printed.
    bool printWith(QPrinter &printer, QWidget *over);

    // The menu bar's commands, each one action; the buttons Save and Print run theirs.
    void setUpMenus();
    // Sets every command's enabled state (and its button's) from the window's state.
    void updateCommands();
    void exportClick();
    // Shows `text` in the status bar, which is hidden while there is nothing to say.
    void showStatus(const QString &text);

    // File > Save as preset…: asks for a name and keeps the window's choices under it.
    void savePresetClick();
    // File > Manage presets…: renames and deletes presets.
    void managePresetsClick();
    // Sets the window's choices to a preset's and draws its disc.
    void applyPreset(const Preset &preset);
    // Writes `presets` as the whole list and lists them in File > Presets; why it could not,
    // or empty.
    QString storePresets(const std::vector<NamedPreset> &presets);
    // File > Presets: an item for each preset, or a note that there are none.
    void listPresets(const std::vector<NamedPreset> &presets);
    // Reads the presets and the print preview's choices at start; a file that does not read
    // is left alone and named in the status bar.
    void recallSettings();

    // Asks for the value of a custom type; sets the speed and title when it is accepted.
    bool CustomEntry(int type, int mainsHz);
    // Leaves the window with no type selected, no disc and the buttons disabled.
    void rejectEntry();

    // Takes the controls into the disc's value, works out its title, and draws it onto the
    // drawing area at once.
    void redrawDisc();
    int discSize() const;
    int mainsHz() const;
    // The session with these check rings or speeds chosen (none: that list off), as the
    // dialogs judge them before they are taken.
    strobe::DiscSession withCheckRings(const std::vector<double> &deviations) const;
    strobe::DiscSession withSpeeds(const std::vector<double> &speeds, double ringWidth) const;
    // Runs `work` on a surface that measures text as the drawing area draws it.
    void measureOnArea(const std::function<void(strobe::DrawSurface &)> &work) const;
    // The session's disc planned for the drawing area, or why it cannot be drawn there.
    strobe::Result<strobe::DiscPlan> planOnArea(const strobe::DiscSession &session) const;
    // cbHz as the handlers leave it, and disabled while a fixed-rate lamp holds.
    void enableMains(bool enabled);

    std::unique_ptr<Ui::TForm1> ui;
    QFileDialog *sdMain = nullptr;
    ExportDialog *m_export = nullptr;       // made when first asked for; keeps the user's settings
    QLabel *m_status = nullptr;             // the status bar's line
    SimulatorWindow *m_simulator = nullptr; // made when first asked for
    // The disc shown: every handler hands its choice to it, and every target reads its disc.
    strobe::DiscSession m_session;
    bool m_mainsEnabled = false; // what the handlers asked of cbHz
    bool m_discCommands = false; // Save, Export, Print, Print Preview: a disc can be put out
    strobe::Outcome m_refusal;
    QString m_said; // what the status line says of the disc: the refusal, a warning or a note
    QString m_checkListText;    // the list as last typed, offered again
    QString m_speedListText;    // likewise for several speeds
    bool m_narrowRings = false; // as the Several speeds dialog last left its box
    DriftMeter *m_driftMeter = nullptr;
    MeterWindow *m_meter = nullptr;      // made when first asked for
    QImage m_frame;                      // the drawing area's picture, kept between paints
    output::PrintOptions m_printOptions; // the page Print draws: filled, without extras at first
};
