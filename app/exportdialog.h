#pragma once

#include "exportrequest.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QDoubleSpinBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// File > Export...: writes the window's disc in any format, size and resolution that
// ringlume-export offers, through the writeExport the exporter uses. A failed write is
// explained in a message box and the dialog stays open for another try.
class ExportDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ExportDialog(QWidget *parent = nullptr);

    // The disc to write, the window's, followed while the dialog is open; the file settings
    // stay as the user left them, and so do the lamp and fine-ring fields while the window's
    // lamp and fine-ring choices stay as they were.
    void setDisc(const strobe::DiscDescription &disc);
    // The request the fields make now, or the refusal of a typed flash rate that is not one.
    strobe::Result<output::ExportRequest> request() const;

private:
    void formatChosen();
    void fileEdited(const QString &text);
    void browse();
    void sizeChanged();
    void lampChosen();
    // A record size picked, or a diameter typed in millimetres or inches: the diameter field
    // takes it.
    void trueSizeChosen();
    void exportClicked();

    // The list's format that has `suffix` among its extensions; -1 when none has.
    int formatIndex(const QString &suffix) const;
    // The extension of the chosen format, without its dot.
    QString chosenSuffix() const;
    // The path the file name asks for, in the default folder when it names none, ending in
    // the chosen format's extension.
    QString targetPath() const;
    int sizeInPixels() const;

    QComboBox *cbFormat;
    QLineEdit *edFile;
    QPushButton *btnBrowse;
    QRadioButton *rbPixels;
    QSpinBox *sePixels;
    QRadioButton *rbDiameter;
    QDoubleSpinBox *seDiameter;
    QSpinBox *seDpi;
    QComboBox *cbLamp;
    QLineEdit *edRate;
    QCheckBox *cbFine;
    QLabel *lbCheckRings; // the window's speed-check rings, which the file has too
    QComboBox *cbTrueSize;
    QCheckBox *cbGuides;
    QCheckBox *cbLegend;
    QDialogButtonBox *buttons;
    QFileDialog *sdExport;
    QString m_folder; // where a bare file name goes
    strobe::DiscDescription m_disc;
};
