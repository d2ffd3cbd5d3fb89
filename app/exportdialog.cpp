#include "exportdialog.h"

#include "checkrings.h"
#include "discsize.h"
#include "guarded.h"
#include "lamp.h"
#include "ringplan.h"
#include "savefiledialog.h"
#include "titles.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <array>
#include <cmath>

namespace {

const QString kTitle = QStringLiteral("Export");
const QString kDefaultName = QStringLiteral("strobe-disc");
constexpr int kDiameterDecimals = 1;

// The default user role of an item holds the extension for new names, so the full list needs a
// role of its own.
constexpr int kSuffixesRole = Qt::UserRole + 1; // every extension of a format

// One format of the list: its extensions, the first the one a new name gets, and its text.
struct ExportFormat
{
    QStringList suffixes;
    QString text;
};

// Extensions that name one format, and the format's name.
struct FormatAliases
{
    QStringList suffixes;
    const char *name;
};
// Image writers can offer one format under several extensions; this table makes them a single
// entry of the list.
const std::array<FormatAliases, 2> kAliases{{
    {{"jpeg", "jpg"}, "JPEG"},
    {{"tif", "tiff"}, "TIFF"},
}};

// The formats the file writer takes, the vector ones and the 1-bit bitmap first, each once
// with all its extensions, and the text the list shows.
QList<ExportFormat> exportFormats()
{
    // BMP must stay first: the constructor's default file name ends in .bmp and relies on the
    // first entry being the current one.
    QList<ExportFormat> formats{
        {{"bmp"}, "BMP image, 1 bit per pixel (*.bmp)"},
        {{"png"}, "PNG image (*.png)"},
        {{"pdf"}, "PDF document at the true size (*.pdf)"},
        {{"svg"}, "SVG drawing at the true size (*.svg)"},
    };
    // Keeps the loop from adding these four again when the image plugins offer them too.
    QStringList known{"bmp", "png", "pdf", "svg"};
    for (const QByteArray &name : QImageWriter::supportedImageFormats()) {
        const QString suffix = QString::fromLatin1(name).toLower();
        // The made-up file name is there to ask the exporter about the extension; one it has no
        // file kind for is left out.
        if (known.contains(suffix) || !output::fileKindFor(QStringLiteral("disc.") + suffix))
            continue;
        ExportFormat format{{suffix}, suffix.toUpper()};
        for (const FormatAliases &alias : kAliases)
            if (alias.suffixes.contains(suffix)) {
                // When the writer offers \"jpeg\" before \"jpg\", the entry becomes \"JPEG image
                // (*.jpeg *.jpg)\" and new names get .jpeg.
                format = {alias.suffixes, QString::fromLatin1(alias.name)};
                // The first extension the writer offers leads: the one it has always been.
                format.suffixes.move(format.suffixes.indexOf(suffix), 0);
            }
        // With all the aliases noted, a later \"jpg\" from the writer is passed over and makes no
        // second entry.
        known.append(format.suffixes);
        // The patterns stand in brackets at the end because browse() passes these texts to the
        // file dialog as its name filters.
        QStringList patterns;
        for (const QString &each : format.suffixes)
            patterns.append(QStringLiteral("*.") + each);
        formats.append({format.suffixes,
                        QStringLiteral("%1 image (%2)").arg(format.text, patterns.join(u' '))});
    }
    return formats;
}

// Used for the lower limit of the diameter, as roundedDown is for the upper one: with one decimal
// 12.34 becomes 12.4 here and 12.3 there, so rounding does not widen the range.
double roundedUp(double value)
{
    const double scale = std::pow(10.0, kDiameterDecimals);
    return std::ceil(value * scale) / scale;
}

double roundedDown(double value)
{
    const double scale = std::pow(10.0, kDiameterDecimals);
    return std::floor(value * scale) / scale;
}

} // namespace

ExportDialog::ExportDialog(QWidget *parent)
    : QDialog(parent), cbFormat(new QComboBox(this)), edFile(new QLineEdit(this)),
      btnBrowse(new QPushButton(QStringLiteral("&Browse..."), this)),
      rbPixels(new QRadioButton(QStringLiteral("Size in &pixels:"), this)),
      sePixels(new QSpinBox(this)),
      rbDiameter(new QRadioButton(QStringLiteral("&Diameter in mm:"), this)),
      seDiameter(new QDoubleSpinBox(this)), seDpi(new QSpinBox(this)), cbLamp(new QComboBox(this)),
      edRate(new QLineEdit(QStringLiteral("100"), this)),
      cbFine(new QCheckBox(strobe::fineRingsText(), this)), lbCheckRings(new QLabel(this)),
      cbTrueSize(new QComboBox(this)),
      cbGuides(new QCheckBox(
          QStringLiteral("&Guides: centre cross, hole circles, cutting rim, rulers"), this)),
      cbLegend(
          new QCheckBox(QStringLiteral("&Legend: the lamp and the rings under the centre"), this)),
      buttons(new QDialogButtonBox(QDialogButtonBox::Cancel, this)),
      sdExport(new SaveFileDialog(this, QStringLiteral("Export to file")))
{
    setObjectName(QStringLiteral("ExportDialog"));
    setWindowTitle(kTitle);
    cbFormat->setObjectName(QStringLiteral("cbFormat"));
    edFile->setObjectName(QStringLiteral("edFile"));
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    rbPixels->setObjectName(QStringLiteral("rbPixels"));
    sePixels->setObjectName(QStringLiteral("sePixels"));
    rbDiameter->setObjectName(QStringLiteral("rbDiameter"));
    seDiameter->setObjectName(QStringLiteral("seDiameter"));
    seDpi->setObjectName(QStringLiteral("seDpi"));
    sdExport->setObjectName(QStringLiteral("sdExport"));
    cbLamp->setObjectName(QStringLiteral("cbLamp"));
    edRate->setObjectName(QStringLiteral("edRate"));
    cbFine->setObjectName(QStringLiteral("cbFine"));
    lbCheckRings->setObjectName(QStringLiteral("lbCheckRings"));
    cbTrueSize->setObjectName(QStringLiteral("cbTrueSize"));
    cbGuides->setObjectName(QStringLiteral("cbGuides"));
    cbLegend->setObjectName(QStringLiteral("cbLegend"));
    cbTrueSize->setEditable(true);
    cbTrueSize->setInsertPolicy(QComboBox::NoInsert);
    for (const strobe::RecordSize &record : strobe::kRecordSizes)
        cbTrueSize->addItem(QString::fromLatin1(record.text), record.millimetres);
    cbTrueSize->setCurrentIndex(-1);
    cbTrueSize->lineEdit()->setPlaceholderText(QStringLiteral("a record size, 180 or 7in"));
    cbLamp->addItems(strobe::lampChoiceTexts());
    edRate->setToolTip(QStringLiteral("%1 to %2, with a point as the decimal separator")
                           .arg(strobe::kMinFlashRate)
                           .arg(strobe::kMaxFlashRate));

    for (const ExportFormat &format : exportFormats()) {
        cbFormat->addItem(format.text, format.suffixes.constFirst());
        cbFormat->setItemData(cbFormat->count() - 1, format.suffixes, kSuffixesRole);
    }
    m_folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (m_folder.isEmpty() || !QDir(m_folder).exists())
        m_folder = QDir::homePath();
    edFile->setText(QDir(m_folder).filePath(kDefaultName + QStringLiteral(".bmp")));
    edFile->setMinimumWidth(edFile->fontMetrics().horizontalAdvance(QLatin1Char('x')) * 40);

    sePixels->setRange(output::kMinExportSize, output::kMaxExportSize);
    sePixels->setValue(output::kFileSize);
    seDiameter->setDecimals(kDiameterDecimals);
    seDpi->setRange(output::kMinExportDpi, output::kMaxExportDpi);
    seDpi->setValue(output::kFileDpi);
    seDpi->setSuffix(QStringLiteral(" dpi"));
    rbPixels->setChecked(true);

    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(edFile, 1);
    fileRow->addWidget(btnBrowse);
    // A label beside a row of fields takes its key only with a buddy; without one it would
    // show the ampersand.
    auto *fileLabel = new QLabel(QStringLiteral("F&ile:"), this);
    fileLabel->setBuddy(edFile);
    // The size is given one way: in pixels, or as a diameter, typed or picked from the
    // record sizes beside it, which only fill in the diameter.
    auto *diameterRow = new QHBoxLayout;
    diameterRow->addWidget(seDiameter, 1);
    auto *trueSizeLabel = new QLabel(QStringLiteral("or true si&ze:"), this);
    trueSizeLabel->setBuddy(cbTrueSize);
    diameterRow->addWidget(trueSizeLabel);
    diameterRow->addWidget(cbTrueSize, 2);
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("&Format:"), cbFormat);
    form->addRow(fileLabel, fileRow);
    form->addRow(rbPixels, sePixels);
    form->addRow(rbDiameter, diameterRow);
    form->addRow(QStringLiteral("&Resolution:"), seDpi);
    form->addRow(QStringLiteral("La&mp:"), cbLamp);
    form->addRow(QStringLiteral("Flashes per &second:"), edRate);
    form->addRow(cbFine);
    form->addRow(QStringLiteral("Speed-check rings:"), lbCheckRings);
    form->addRow(cbGuides);
    form->addRow(cbLegend);
    form->addRow(buttons);
    QPushButton *exportButton = buttons->addButton(kTitle, QDialogButtonBox::AcceptRole);
    exportButton->setObjectName(QStringLiteral("btnExport"));
    exportButton->setDefault(true);

    sdExport->setAcceptMode(QFileDialog::AcceptSave);
    sdExport->setFileMode(QFileDialog::AnyFile);

    connect(cbFormat, &QComboBox::activated, this, &ExportDialog::formatChosen);
    connect(edFile, &QLineEdit::textEdited, this, &ExportDialog::fileEdited);
    connect(edFile, &QLineEdit::textChanged, exportButton,
            [exportButton](const QString &text) { exportButton->setEnabled(!text.isEmpty()); });
    connect(btnBrowse, &QPushButton::clicked, this, &ExportDialog::browse);
    connect(rbPixels, &QRadioButton::toggled, this, &ExportDialog::sizeChanged);
    connect(sePixels, &QSpinBox::valueChanged, this, &ExportDialog::sizeChanged);
    connect(seDiameter, &QDoubleSpinBox::valueChanged, this, &ExportDialog::sizeChanged);
    connect(seDpi, &QSpinBox::valueChanged, this, &ExportDialog::sizeChanged);
    connect(cbLamp, &QComboBox::currentIndexChanged, this, &ExportDialog::lampChosen);
    connect(cbTrueSize, &QComboBox::activated, this, &ExportDialog::trueSizeChosen);
    connect(cbTrueSize->lineEdit(), &QLineEdit::editingFinished, this,
            &ExportDialog::trueSizeChosen);
    connect(buttons, &QDialogButtonBox::accepted, this, &ExportDialog::exportClicked);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    sizeChanged();
    lampChosen();
}

void ExportDialog::setDisc(const strobe::DiscDescription &disc)
{
    // The lamp and fine-ring fields are the dialog's own: a choice made in them stays, also
    // from one opening to the next, until the window's own choice of that field changes.
    const strobe::Selection &was = m_disc.selection;
    const strobe::Lamp &lamp = disc.selection.lamp;
    if (lamp != was.lamp) {
        cbLamp->setCurrentIndex(int(lamp.kind));
        // Seventeen significant digits are enough to read back exactly the same double, and
        // QString::number writes a point whatever the system's locale.
        if (lamp.kind == strobe::LampKind::FixedRate)
            edRate->setText(QString::number(lamp.rate, 'g', 17));
    }
    if (disc.selection.fineRings != was.fineRings)
        cbFine->setChecked(disc.selection.fineRings);
    m_disc = disc;
    // The window's rings go into the file as they are: say so, as no field changes them.
    const std::vector<double> &rings = strobe::checkRingsOf(disc.selection);
    lbCheckRings->setText(
        rings.empty() ? QStringLiteral("none, as in the window")
                      : QStringLiteral("%1 %, as in the window").arg(strobe::checkListText(rings)));
}

void ExportDialog::trueSizeChosen()
{
    const QString text = cbTrueSize->currentText().trimmed();
    if (text.isEmpty())
        return;
    // A record name picked or typed in full gives the millimetres stored with it; other text is
    // read as a diameter.
    const int record = cbTrueSize->findText(text);
    const std::optional<double> millimetres =
        record >= 0 ? cbTrueSize->itemData(record).toDouble() : strobe::parseDiameter(text);
    // With the text cleared, the editingFinished that follows when the focus leaves finds nothing
    // and returns, so the user is not warned twice.
    if (!millimetres) {
        QApplication::beep();
        cbTrueSize->clearEditText();
        return;
    }
    // The button must be switched first. While the size goes by pixels, a new diameter would make
    // sizeChanged overwrite it at once with the one worked out from the pixels. A value outside
    // the field's range is then set to the nearest limit.
    rbDiameter->setChecked(true);
    seDiameter->setValue(*millimetres);
}

void ExportDialog::lampChosen()
{
    // The typed rate is kept while the field is disabled, so it is there again when the fixed-rate
    // lamp is chosen once more.
    edRate->setEnabled(cbLamp->currentIndex() == int(strobe::LampKind::FixedRate));
}

std::optional<ExportRequest> ExportDialog::request() const
{
    ExportRequest request;
    // Starts from the window's selection, so whatever this dialog has no field for goes into the
    // file unchanged.
    request.selection = m_disc.selection;
    request.selection.lamp.kind = strobe::LampKind(cbLamp->currentIndex());
    // The rate is reset for a lamp without a fixed rate, so neither the window's rate nor text
    // left in the disabled field gets through.
    request.selection.lamp.rate = 0;
    if (request.selection.lamp.kind == strobe::LampKind::FixedRate) {
        const std::optional<double> rate = strobe::parseFlashRate(edRate->text());
        // A rate that does not parse is the one case without a request; exportClicked relies on
        // this for its message.
        if (!rate)
            return std::nullopt;
        request.selection.lamp.rate = *rate;
    }
    request.selection.fineRings = cbFine->isChecked();
    request.customRpm = m_disc.customRpm;
    // Titled as the window would title the disc under the lamp chosen here.
    request.title = strobe::describe(request.selection, m_disc.customRpm, m_disc.typeTitle).title;
    request.file = targetPath();
    request.options.size = sizeInPixels();
    request.options.dpi = seDpi->value();
    // A vector file is drawn at the diameter itself, not at the side's rounding of it.
    if (rbDiameter->isChecked() && pixelsForDiameter(seDiameter->value(), seDpi->value()))
        request.options.diameterMm = seDiameter->value();
    request.options.extras = {cbGuides->isChecked(), cbLegend->isChecked()};
    // Decided by the final path, after targetPath has added an extension where needed.
    request.options.vector = output::isVectorFile(request.file);
    return request;
}

// Upper case is accepted, so \"JPG\" finds the JPEG entry. A name without an extension, or with an
// unknown one, gives -1.
int ExportDialog::formatIndex(const QString &suffix) const
{
    for (int i = 0; i < cbFormat->count(); ++i)
        if (cbFormat->itemData(i, kSuffixesRole).toStringList().contains(suffix.toLower()))
            return i;
    return -1;
}

QString ExportDialog::chosenSuffix() const
{
    return cbFormat->currentData().toString();
}

QString ExportDialog::targetPath() const
{
    // A bare name or relative path is taken from m_folder; an absolute path stays as typed.
    QString path = QDir(m_folder).absoluteFilePath(edFile->text());
    // An extension is added unless the name already has one of the chosen format: with BMP chosen,
    // \"disc\" becomes \"disc.bmp\" and \"disc.v2\" becomes \"disc.v2.bmp\".
    if (formatIndex(QFileInfo(path).suffix()) != cbFormat->currentIndex())
        path += QLatin1Char('.') + chosenSuffix();
    return path;
}

int ExportDialog::sizeInPixels() const
{
    if (rbPixels->isChecked())
        return sePixels->value();
    // The field's range keeps the diameter within the sizes a file can have.
    const double mm = seDiameter->value();
    const int dpi = seDpi->value();
    // If the conversion still gives no size, the nearer end is used: the smallest size for a
    // diameter below the minimum, otherwise the largest.
    return pixelsForDiameter(mm, dpi).value_or(mm < diameterForPixels(output::kMinExportSize, dpi)
                                                   ? output::kMinExportSize
                                                   : output::kMaxExportSize);
}

// A new format replaces the extension of the file name, when it has one the list knows.
void ExportDialog::formatChosen()
{
    const QString text = edFile->text();
    const QFileInfo name(text);
    QString stem = text;
    // The extra one is the dot. Choosing PNG turns \"disc.bmp\" into \"disc.png\", but \"disc.v2\"
    // into \"disc.v2.png\", as an unknown ending is part of the name.
    if (formatIndex(name.suffix()) >= 0)
        stem.chop(name.suffix().size() + 1);
    edFile->setText(stem + QLatin1Char('.') + chosenSuffix());
}

// A typed extension that the list knows picks its format.
void ExportDialog::fileEdited(const QString &text)
{
    const int index = formatIndex(QFileInfo(text).suffix());
    // An unknown or half-typed extension leaves the format alone; targetPath adds the right one
    // later.
    if (index >= 0 && index != cbFormat->currentIndex())
        cbFormat->setCurrentIndex(index);
}

void ExportDialog::browse()
{
    // Built in the order of the format list, so that a filter's position is also the index of its
    // format.
    QStringList filters;
    for (int i = 0; i < cbFormat->count(); ++i)
        filters.append(cbFormat->itemText(i));
    sdExport->setNameFilters(filters);
    sdExport->selectNameFilter(cbFormat->currentText());
    sdExport->setDefaultSuffix(chosenSuffix());
    sdExport->setDirectory(QFileInfo(targetPath()).absolutePath());
    sdExport->selectFile(QFileInfo(targetPath()).fileName());
    // After a cancel the name and the format stay as they were.
    if (sdExport->exec() != QDialog::Accepted || sdExport->selectedFiles().isEmpty())
        return;
    // A filter that is not found gives -1, which becomes the first format.
    cbFormat->setCurrentIndex(
        int(std::max<qsizetype>(0, filters.indexOf(sdExport->selectedNameFilter()))));
    const QString chosen = QDir::toNativeSeparators(sdExport->selectedFiles().constFirst());
    edFile->setText(chosen);
    // Called after the filter has been applied, so a known extension in the chosen name wins over
    // the filter picked in the file dialog.
    fileEdited(chosen);
}

// The field not in use shows what the one in use comes to; the diameter stays within the
// sizes a file can have at the chosen resolution.
void ExportDialog::sizeChanged()
{
    const int dpi = seDpi->value();
    // Both fields are connected to this method, so without the blockers each setValue or setRange
    // here could start it again.
    const QSignalBlocker pixelsQuiet(sePixels);
    const QSignalBlocker diameterQuiet(seDiameter);
    // The limits in millimetres depend on the resolution and must be set before the diameter. If
    // the diameter is the field in use and no longer fits, the spin box moves it to the nearest
    // limit, and the pixels are worked out from that.
    seDiameter->setRange(roundedUp(diameterForPixels(output::kMinExportSize, dpi)),
                         roundedDown(diameterForPixels(output::kMaxExportSize, dpi)));
    const bool byPixels = rbPixels->isChecked();
    sePixels->setEnabled(byPixels);
    seDiameter->setEnabled(!byPixels);
    // A change of resolution thus keeps the side the user gave and works out the other: with
    // pixels in use the diameter changes, with the diameter in use the pixels do.
    if (byPixels)
        seDiameter->setValue(diameterForPixels(sePixels->value(), dpi));
    else
        sePixels->setValue(sizeInPixels());
}

void ExportDialog::exportClicked()
{
    guarded(this, kTitle, [this] {
        // The local variable hides the method of the same name, hence the call through this.
        const std::optional<ExportRequest> request = this->request();
        if (!request) {
            QMessageBox::critical(this, kTitle,
                                  QStringLiteral("\u201c%1\u201d is not a flash rate; use %2 to "
                                                 "%3 flashes a second.")
                                      .arg(edRate->text())
                                      .arg(strobe::kMinFlashRate)
                                      .arg(strobe::kMaxFlashRate));
            return;
        }
        // The exporter's refusal, in its words: what ringlume-export says of the same request.
        QString error;
        // The refusal is asked for before writing, so a refused disc does not reach writeExport.
        if (const std::optional<output::DiscRefusal> refusal =
                output::discRefusal(request->disc(), request->options))
            error = refusal->sentence();
        else if (writeExport(*request, &error)) {
            // The dialog closes just after a successful write. A refusal or a failed write goes on
            // to the message below with its reason in error.
            accept();
            return;
        }
        QMessageBox::critical(this, kTitle, error);
    });
}
