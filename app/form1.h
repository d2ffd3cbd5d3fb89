#pragma once

#include "strobedisc.h"

#include <QMainWindow>
#include <memory>

namespace Ui {
class TForm1;
}
class ExportDialog;
class QFileDialog;
class QPainter;

// The main window: the user's selection in its controls, the disc in its drawing area, the
// commands in its menu bar.
class TForm1 : public QMainWindow
{
    Q_OBJECT

public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // The working values of the disc shown last.
    const strobe::StrobeDisc &disc() const { return m_disc; }
    // The selection as the controls hold it now.
    strobe::Selection selection() const;

signals:
    // A typed custom value was refused: the window beeped and shows no disc.
    void customEntryRejected();

private:
    void FormCreate();
    void cbTypeChange();
    void cbHzChange();
    void cbDoubleRingClick();
    void PaintBox1Paint(QPainter *painter);

    void btnPrintClick();
    void btnSaveClick();

    // The menu bar's commands; Save and Print run the buttons.
    void setUpMenus();
    void exportClick();
    // Shows `text` in the status bar, which is hidden while there is nothing to say.
    void showStatus(const QString &text);

    // Asks for the value of a custom type; sets the speed and title when it is accepted.
    bool CustomEntry(int type, int mainsHz);
    // Leaves the window with no type selected, no disc and the buttons disabled.
    void rejectEntry();

    // Draws the disc onto the drawing area at once.
    void redrawDisc();
    int discSize() const;
    int mainsHz() const;

    std::unique_ptr<Ui::TForm1> ui;
    QFileDialog *sdMain = nullptr;
    ExportDialog *m_export = nullptr; // made when first asked for; keeps the user's settings
    strobe::StrobeDisc m_disc;
};
