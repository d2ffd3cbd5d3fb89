#include "meterwindow.h"

#include "atomicwrite.h"
#include "guarded.h"
#include "liveinput.h"
#include "meterlimits.h"
#include "meterreport.h"
#include "meterworker.h"
#include "plots/polarplot.h"
#include "plots/spectrumplot.h"
#include "plots/speedchart.h"
#include "plots/stripchart.h"
#include "report.h"
#include "savefiledialog.h"
#include "settingsfile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <sys/stat.h>

namespace {

const QString kTitle = QStringLiteral("Speed and flutter meter");
constexpr double kLevelFloorDb = -60; // the level meter's left end
constexpr double kQuietDb = -40;      // below this the input is too quiet to measure well
constexpr QSize kStartSize(980, 760); // room for the plots at a readable size
constexpr int kCloseWaitMs = 100;     // the longest a closing window waits for its worker
const QColor kWithinColor(0, 130, 40);
const QColor kOutsideColor(200, 70, 0);

// One row of a choice list. Rows are added to their combo box in table order, so the box's index
// is the index into the table.
struct Nominal
{
    const char *text;
    double value; // 0: the user's own, from the spin box
};
// The settings file remembers a row by its position, so reordering or inserting rows changes what
// a remembered choice means.
constexpr Nominal kTones[] = {
    {"3150 Hz (AES6, IEC, DIN)", 3150}, {"3000 Hz (NAB, JIS)", 3000}, {"other", 0}};
constexpr Nominal kSpeeds[] = {
    {"33⅓ rpm", 100.0 / 3}, {"45 rpm", 45}, {"78 rpm", 78}, {"other", 0}};

// Makes a label for one value, owned by its parent. It starts as a dash, the same sign
// showReadings puts back when there is no value, and its text can be selected for copying.
QLabel *reading(QWidget *parent, const char *name, const QString &tip)
{
    auto *label = new QLabel(QStringLiteral("–"), parent);
    label->setObjectName(QLatin1String(name));
    label->setToolTip(tip);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Four decimals without a sign, as these are magnitudes: 0.0345 becomes "0.0345 %". Signed values
// are formatted where they are shown.
QString percentText(double value)
{
    return QStringLiteral("%1 %").arg(value, 0, 'f', 4);
}

} // namespace

MeterWindow::MeterWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("meterWindow"));
    setWindowTitle(kTitle);
    buildControls();
    resize(kStartSize);

    m_thread = new QThread; // no parent: it may outlive the window by a chunk's time
    m_worker = new MeterWorker;
    m_worker->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    connect(this, &MeterWindow::startLiveRequested, m_worker, &MeterWorker::startLive);
    connect(this, &MeterWindow::startFileRequested, m_worker, &MeterWorker::startFile);
    connect(this, &MeterWindow::stopRequested, m_worker, &MeterWorker::stop);
    connect(this, &MeterWindow::resetRequested, m_worker, &MeterWorker::reset);
    connect(this, &MeterWindow::resumeRequested, m_worker, &MeterWorker::resume);
    connect(this, &MeterWindow::toleranceChanged, m_worker, &MeterWorker::setTolerance);
    connect(this, &MeterWindow::nominalChanged, m_worker, &MeterWorker::setNominal);
    connect(m_worker, &MeterWorker::measured, this, &MeterWindow::showMeasurement);
    connect(m_worker, &MeterWorker::level, this, &MeterWindow::showLevel);
    connect(m_worker, &MeterWorker::progress, this, [this](double share) {
        if (m_reading && !m_live)
            showMessage(tr("Reading %1… %2 %")
                            .arg(QFileInfo(m_sourceName).fileName())
                            .arg(int(share * 100)));
    });
    connect(m_worker, &MeterWorker::wasReset, this, [this] { m_stale = false; });
    connect(m_worker, &MeterWorker::started, this, [this](const QString &source, int rate) {
        m_stale = false;
        m_sourceName = source;
        m_sampleRate = rate;
        m_source->setText(
            m_live ? tr("Live from %1 at %2 Hz").arg(source).arg(rate)
                   : tr("Recording %1 at %2 Hz").arg(QFileInfo(source).fileName()).arg(rate));
    });
    connect(m_worker, &MeterWorker::failed, this, [this](const QString &message) {
        m_stale = false;
        setRunning(false);
        if (!m_shown)
            clearReadings(); // a refusal leaves nothing of an earlier source
        showMessage(message);
    });
    connect(m_worker, &MeterWorker::ended, this, [this] { setRunning(false); });
    connect(m_worker, &MeterWorker::interrupted, this, [this](const QString &message) {
        m_interrupted = true;
        m_lostMessage =
            tr("%1. The readings up to then are kept; they go on by themselves when the input "
               "is back, or press Resume.")
                .arg(message.endsWith(QLatin1Char('.')) ? message.chopped(1) : message);
        setRunning(true); // watching for the input's return
        showMessage(m_lostMessage);
    });
    connect(m_worker, &MeterWorker::resumed, this, [this] {
        m_interrupted = false;
        m_lostMessage.clear();
        setRunning(true);
        showMessage(tr("The input is back: the readings go on."));
    });
    m_thread->setObjectName(QStringLiteral("meter"));
    m_thread->start();
}

MeterWindow::~MeterWindow()
{
    // The worker stops at its next chunk; one still inside a call to the sound system
    // finishes on its own and its thread then deletes both.
    m_worker->cancel();
    emit stopRequested();
    m_thread->quit();
    if (m_thread->wait(QDeadlineTimer(kCloseWaitMs)))
        delete m_thread;
}

void MeterWindow::buildControls()
{
    auto *layout = new QVBoxLayout(this);

    auto *source = new QHBoxLayout;
    m_inputs = new QComboBox(this);
    m_inputs->setObjectName(QStringLiteral("inputs"));
    m_inputs->setMinimumContentsLength(24);
    m_inputs->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_start = new QPushButton(tr("&Start"), this);
    m_start->setObjectName(QStringLiteral("start"));
    m_openFile = new QPushButton(tr("Open &recording…"), this);
    m_openFile->setObjectName(QStringLiteral("openRecording"));
    auto *inputLabel = new QLabel(tr("&Input:"), this);
    inputLabel->setBuddy(m_inputs);
    source->addWidget(inputLabel);
    source->addWidget(m_inputs, 1);
    source->addWidget(m_start);
    source->addWidget(m_openFile);
    layout->addLayout(source);

    auto *levelRow = new QHBoxLayout;
    m_level = new QProgressBar(this);
    m_level->setObjectName(QStringLiteral("level"));
    m_level->setRange(int(kLevelFloorDb), 0);
    m_level->setValue(int(kLevelFloorDb));
    m_level->setFormat(tr("–"));
    m_level->setToolTip(tr("The input's peak level in dB of full scale"));
    m_clipping = new QLabel(this);
    m_clipping->setObjectName(QStringLiteral("clipping"));
    m_clipping->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold"));
    levelRow->addWidget(new QLabel(tr("Level:"), this));
    levelRow->addWidget(m_level, 1);
    levelRow->addWidget(m_clipping);
    layout->addLayout(levelRow);

    auto *nominal = new QHBoxLayout;
    m_tone = new QComboBox(this);
    m_tone->setObjectName(QStringLiteral("tone"));
    for (const Nominal &tone : kTones)
        m_tone->addItem(tr(tone.text));
    m_otherTone = new QDoubleSpinBox(this);
    m_otherTone->setObjectName(QStringLiteral("otherTone"));
    m_otherTone->setRange(meter::kLowestToneHz, meter::kHighestToneHz);
    m_otherTone->setDecimals(1);
    m_otherTone->setValue(1000);
    m_otherTone->setSuffix(QStringLiteral(" Hz"));
    m_otherTone->setEnabled(false);
    m_speed = new QComboBox(this);
    m_speed->setObjectName(QStringLiteral("platterSpeed"));
    for (const Nominal &speed : kSpeeds)
        m_speed->addItem(QString::fromUtf8(speed.text));
    m_otherSpeed = new QDoubleSpinBox(this);
    m_otherSpeed->setObjectName(QStringLiteral("otherSpeed"));
    m_otherSpeed->setRange(meter::kLowestRpm, meter::kHighestRpm);
    m_otherSpeed->setDecimals(2);
    m_otherSpeed->setValue(16.67);
    m_otherSpeed->setSuffix(QStringLiteral(" rpm"));
    m_otherSpeed->setEnabled(false);
    auto *toneLabel = new QLabel(tr("&Tone:"), this);
    toneLabel->setBuddy(m_tone);
    auto *speedLabel = new QLabel(tr("P&latter:"), this);
    speedLabel->setBuddy(m_speed);
    nominal->addWidget(toneLabel);
    nominal->addWidget(m_tone);
    nominal->addWidget(m_otherTone);
    nominal->addSpacing(12);
    nominal->addWidget(speedLabel);
    nominal->addWidget(m_speed);
    nominal->addWidget(m_otherSpeed);
    m_tolerance = new QDoubleSpinBox(this);
    m_tolerance->setObjectName(QStringLiteral("tolerance"));
    m_tolerance->setRange(meter::kLowestTolerancePercent, meter::kHighestTolerancePercent);
    m_tolerance->setDecimals(3);
    m_tolerance->setSingleStep(0.01);
    m_tolerance->setValue(meter::kDefaultTolerancePercent);
    m_tolerance->setPrefix(QStringLiteral("±"));
    m_tolerance->setSuffix(QStringLiteral(" %"));
    m_tolerance->setToolTip(tr("A speed error within this reads as on speed; a change of speed "
                               "larger than it is a turn of the pitch control"));
    auto *toleranceLabel = new QLabel(tr("T&olerance:"), this);
    toleranceLabel->setBuddy(m_tolerance);
    nominal->addSpacing(12);
    nominal->addWidget(toleranceLabel);
    nominal->addWidget(m_tolerance);
    nominal->addStretch(1);
    layout->addLayout(nominal);

    auto *readings = new QGroupBox(tr("Readings"), this);
    auto *grid = new QGridLayout(readings);
    m_speedError = reading(readings, "speedError",
                           tr("Live: the speed error over the last whole turn of the platter, "
                              "which once-a-turn wow does not swing. From a recording: the "
                              "mean over its whole turns"));
    QFont huge = m_speedError->font();
    huge.setPointSizeF(huge.pointSizeF() * 3);
    huge.setBold(true);
    m_speedError->setFont(huge);
    m_speedError->setMinimumWidth(QFontMetrics(huge).horizontalAdvance(QStringLiteral("+0.000 %")));
    m_advice = reading(readings, "advice",
                       tr("The speed error against the tolerance, and which way to turn the "
                          "pitch control"));
    QFont big = m_advice->font();
    big.setPointSizeF(big.pointSizeF() * 1.8);
    big.setBold(true);
    m_advice->setFont(big);
    m_pitchChange = reading(readings, "pitchChange",
                            tr("A change of speed larger than the tolerance: the statistics "
                               "start again from it"));
    m_rpm = reading(readings, "rpm",
                    tr("The platter's speed, and the speed error averaged over whole turns"));
    m_weighted = reading(readings, "weighted2Sigma",
                         tr("AES6-2008 / IEC 60386 weighted, 2σ: the level the weighted "
                            "deviation exceeds 5 % of the time"));
    m_unweighted = reading(readings, "unweighted2Sigma", tr("Unweighted 0.1–200 Hz, 2σ"));
    m_wrms = reading(readings, "weightedRms", tr("RMS of the weighted deviation (JIS, NAB)"));
    m_wow = reading(readings, "wow", tr("RMS of the unweighted deviation below the split"));
    m_flutter = reading(readings, "flutter", tr("RMS of the unweighted deviation above it"));
    m_drift = reading(readings, "drift", tr("Change of the mean speed over the measurement"));
    m_pitchChange->setText(QString());
    grid->addWidget(m_speedError, 0, 0, 2, 1);
    grid->addWidget(m_advice, 0, 1, 1, 3);
    grid->addWidget(m_pitchChange, 1, 1, 1, 3);
    grid->addWidget(m_rpm, 2, 0, 1, 4);
    const std::pair<QString, QLabel *> cells[] = {
        {tr("Weighted 2σ:"), m_weighted}, {tr("Unweighted 2σ:"), m_unweighted},
        {tr("Weighted RMS:"), m_wrms},    {tr("Drift:"), m_drift},
        {tr("Wow RMS:"), m_wow},          {tr("Flutter RMS:"), m_flutter},
    };
    for (int i = 0; i < int(std::size(cells)); ++i) {
        grid->addWidget(new QLabel(cells[i].first, readings), 3 + i / 2, (i % 2) * 2);
        grid->addWidget(cells[i].second, 3 + i / 2, (i % 2) * 2 + 1);
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    layout->addWidget(readings);

    auto *buttons = new QHBoxLayout;
    m_hold = new QCheckBox(tr("&Hold"), this);
    m_hold->setObjectName(QStringLiteral("hold"));
    m_hold->setToolTip(tr("Freezes the readings and plots; measuring goes on"));
    m_reset = new QPushButton(tr("R&eset"), this);
    m_reset->setObjectName(QStringLiteral("reset"));
    m_save = new QPushButton(tr("Save re&port…"), this);
    m_save->setObjectName(QStringLiteral("saveReport"));
    m_save->setEnabled(false);
    m_span = new QComboBox(this);
    m_span->setObjectName(QStringLiteral("span"));
    for (int s : {10, 20, 30, 60})
        m_span->addItem(tr("last %1 s").arg(s), s);
    m_span->setCurrentIndex(1);
    buttons->addWidget(m_hold);
    buttons->addWidget(m_reset);
    buttons->addWidget(m_save);
    buttons->addStretch(1);
    buttons->addWidget(new QLabel(tr("Chart:"), this));
    buttons->addWidget(m_span);
    layout->addLayout(buttons);

    auto *plots = new QGridLayout;
    m_strip = new StripChart(this);
    m_strip->setObjectName(QStringLiteral("stripChart"));
    m_speedChart = new SpeedChart(this);
    m_speedChart->setObjectName(QStringLiteral("speedChart"));
    m_spectrum = new SpectrumPlot(this);
    m_spectrum->setObjectName(QStringLiteral("spectrumPlot"));
    m_lines = new QLabel(this);
    m_lines->setObjectName(QStringLiteral("spectrumLines"));
    m_lines->setWordWrap(true);
    m_lines->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_lines->setToolTip(tr("The spectrum's strongest lines, their peak deviation, and what "
                           "turns at their frequency"));
    m_polar = new PolarPlot(this);
    m_polar->setObjectName(QStringLiteral("polarPlot"));
    plots->addWidget(m_strip, 0, 0);
    plots->addWidget(m_speedChart, 0, 1);
    plots->addWidget(m_spectrum, 1, 0);
    plots->addWidget(m_lines, 2, 0);
    plots->addWidget(m_polar, 1, 1, 2, 1);
    plots->setColumnStretch(0, 3);
    plots->setColumnStretch(1, 2);
    plots->setRowStretch(0, 1);
    plots->setRowStretch(1, 1);
    layout->addLayout(plots, 1);

    m_source = new QLabel(this);
    m_source->setObjectName(QStringLiteral("source"));
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setWordWrap(true);
    layout->addWidget(m_source);
    layout->addWidget(m_message);

    m_saveDialog = new SaveFileDialog(this, tr("Save report"));
    m_saveDialog->setObjectName(QStringLiteral("saveDialog"));
    m_saveDialog->setAcceptMode(QFileDialog::AcceptSave);
    m_saveDialog->setFileMode(QFileDialog::AnyFile);
    m_saveDialog->setNameFilters({tr("PNG picture (*.png)"), tr("PDF document (*.pdf)"),
                                  tr("CSV of the deviation (*.csv)"),
                                  tr("JSON readings (*.json)")});
    m_saveDialog->setDefaultSuffix(QStringLiteral("png"));

    fillInputs();
    restoreChoices();
    connect(m_start, &QPushButton::clicked, this, [this] {
        guarded(this, kTitle, [this] {
            if (m_interrupted)
                emit resumeRequested();
            else if (m_live && m_reading)
                stop();
            else
                startLive();
        });
    });
    connect(m_openFile, &QPushButton::clicked, this,
            [this] { guarded(this, kTitle, [this] { chooseRecording(); }); });
    connect(m_save, &QPushButton::clicked, this,
            [this] { guarded(this, kTitle, [this] { saveReport(); }); });
    connect(m_reset, &QPushButton::clicked, this, &MeterWindow::resetReadings);
    connect(m_hold, &QCheckBox::toggled, this, [this](bool held) {
        if (!held)
            showReadings();
    });
    connect(m_tone, &QComboBox::currentIndexChanged, this, &MeterWindow::nominalEdited);
    connect(m_speed, &QComboBox::currentIndexChanged, this, &MeterWindow::nominalEdited);
    connect(m_otherTone, &QDoubleSpinBox::editingFinished, this, &MeterWindow::nominalEdited);
    connect(m_otherSpeed, &QDoubleSpinBox::editingFinished, this, &MeterWindow::nominalEdited);
    connect(m_tolerance, &QDoubleSpinBox::editingFinished, this, [this] {
        if (tolerancePercent() == m_speedChart->tolerance())
            return; // the box merely lost the focus
        m_speedChart->setTolerance(tolerancePercent());
        rememberChoices();
        if (m_live || m_sourceName.isEmpty()) { // live, the readings go on
            emit toleranceChanged(tolerancePercent());
            showReadings();
        } else { // a recording's turns of the pitch are found again
            openRecording(m_sourceName);
        }
    });
    connect(m_span, &QComboBox::currentIndexChanged, this, [this] {
        m_strip->setSeconds(m_span->currentData().toInt());
        m_speedChart->setSeconds(m_span->currentData().toInt());
        rememberChoices();
    });
    connect(m_inputs, &QComboBox::currentIndexChanged, this, [this] {
        if (m_interrupted) // another input is chosen: the lost one is no longer waited for
            stop();
        rememberChoices();
    });
}

namespace {
const QString kToneKey = QStringLiteral("meter/tone");
const QString kOtherToneKey = QStringLiteral("meter/otherToneHz");
const QString kPlatterKey = QStringLiteral("meter/platter");
const QString kOtherRpmKey = QStringLiteral("meter/otherRpm");
const QString kChartKey = QStringLiteral("meter/chartSeconds");
const QString kInputKey = QStringLiteral("meter/input");
const QString kToleranceKey = QStringLiteral("meter/tolerancePercent");

// A remembered list position, or -1 when the file holds something the window never wrote.
int storedIndex(const QSettings &file, const QString &key, int count)
{
    const std::optional<int> index = settings::readInt(file, key);
    return index && *index >= 0 && *index < count ? *index : -1;
}

void restoreValue(const QSettings &file, const QString &key, QDoubleSpinBox *box)
{
    const std::optional<double> value = settings::readNumber(file, key);
    if (value && *value >= box->minimum() && *value <= box->maximum())
        box->setValue(*value);
}
} // namespace

void MeterWindow::restoreChoices()
{
    const std::unique_ptr<settings::File> opened = settings::open();
    if (!opened->problem().isEmpty())
        return; // said at the start, or by the first choice remembered
    const QSettings &file = opened->values();
    if (const int tone = storedIndex(file, kToneKey, m_tone->count()); tone >= 0)
        m_tone->setCurrentIndex(tone);
    if (const int speed = storedIndex(file, kPlatterKey, m_speed->count()); speed >= 0)
        m_speed->setCurrentIndex(speed);
    restoreValue(file, kOtherToneKey, m_otherTone);
    restoreValue(file, kOtherRpmKey, m_otherSpeed);
    restoreValue(file, kToleranceKey, m_tolerance);
    m_speedChart->setTolerance(tolerancePercent());
    if (const int span = m_span->findData(file.value(kChartKey).toInt()); span >= 0) {
        m_span->setCurrentIndex(span);
        m_strip->setSeconds(m_span->currentData().toInt());
        m_speedChart->setSeconds(m_span->currentData().toInt());
    }
    if (const int input = m_inputs->findData(file.value(kInputKey).toString()); input >= 0)
        m_inputs->setCurrentIndex(input);
    m_otherTone->setEnabled(kTones[std::size_t(m_tone->currentIndex())].value == 0);
    m_otherSpeed->setEnabled(kSpeeds[std::size_t(m_speed->currentIndex())].value == 0);
}

void MeterWindow::rememberChoices() const
{
    const std::unique_ptr<settings::File> opened = settings::open();
    QSettings &file = opened->values();
    if (opened->problem().isEmpty()) { // a file that does not read as ours is left as it is
        file.setValue(kToneKey, m_tone->currentIndex());
        file.setValue(kOtherToneKey, m_otherTone->value());
        file.setValue(kPlatterKey, m_speed->currentIndex());
        file.setValue(kOtherRpmKey, m_otherSpeed->value());
        file.setValue(kToleranceKey, m_tolerance->value());
        file.setValue(kChartKey, m_span->currentData().toInt());
        if (m_inputs->currentIndex() >= 0)
            file.setValue(kInputKey, m_inputs->currentData().toString());
    }
    if (const QString failure = opened->save();
        !failure.isEmpty() && settings::firstTelling(failure))
        m_message->setText(failure);
}

// Each item shows a readable text and carries the device's name as its data; startLive sends that
// name to the worker.
void MeterWindow::fillInputs()
{
    m_inputs->clear();
    const QList<audio::InputDevice> inputs = audio::audioInputs();
    // The name stands in brackets after the description, unless there is no description or it only
    // repeats the name.
    for (const audio::InputDevice &input : inputs)
        m_inputs->addItem(input.description.isEmpty() || input.description == input.name
                              ? input.name
                              : QStringLiteral("%1 (%2)").arg(input.description, input.name),
                          input.name);
    m_start->setEnabled(!inputs.isEmpty());
    if (inputs.isEmpty())
        showMessage(audio::noInputText());
}

// The nominal tone in force: the chosen row's value, or the spin box's where the row holds 0. An
// index of -1, no row chosen, is taken as the first row so the table is not read out of bounds.
double MeterWindow::toneHz() const
{
    const double chosen = kTones[std::size_t(std::max(0, m_tone->currentIndex()))].value;
    return chosen > 0 ? chosen : m_otherTone->value();
}

// Works as toneHz does: "45 rpm" gives 45, and "other" gives what the spin box holds, 16.67 at
// first.
double MeterWindow::rpm() const
{
    const double chosen = kSpeeds[std::size_t(std::max(0, m_speed->currentIndex()))].value;
    return chosen > 0 ? chosen : m_otherSpeed->value();
}

double MeterWindow::tolerancePercent() const
{
    return m_tolerance->value();
}

meter::Settings MeterWindow::wanted() const
{
    meter::Settings settings;
    settings.toneHz = toneHz();
    settings.rpm = rpm();
    settings.tolerancePercent = tolerancePercent();
    return settings;
}

std::optional<QString> MeterWindow::refusalOf(const QString &path)
{
    // Looked at without opening it: opening a pipe with no writer waits for one for ever.
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt; // the reader says what is wrong with a path that is not there
    const QString name = QFileInfo(path).fileName();
    if (S_ISDIR(info.st_mode))
        return tr("%1 is a folder, not a recording: choose a sound file in it.").arg(name);
    if (S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode))
        return tr("%1 is a pipe, not a recording: the meter window reads sound files. "
                  "ringlume-measure reads a pipe.")
            .arg(name);
    if (!S_ISREG(info.st_mode))
        return tr("%1 is a device, not a recording: the meter window reads sound files; "
                  "choose a live input in the list to measure one.")
            .arg(name);
    return std::nullopt;
}

void MeterWindow::nominalEdited()
{
    m_otherTone->setEnabled(kTones[std::size_t(m_tone->currentIndex())].value == 0);
    m_otherSpeed->setEnabled(kSpeeds[std::size_t(m_speed->currentIndex())].value == 0);
    rememberChoices();
    if (m_live || m_sourceName.isEmpty())
        emit nominalChanged(wanted());
    else // a recording is read again for the new tone, speed or tolerance
        openRecording(m_sourceName);
}

void MeterWindow::closeEvent(QCloseEvent *event)
{
    // Out of sight nothing goes on being read: neither the input nor a long recording.
    if (m_reading)
        stop();
    QWidget::closeEvent(event);
}

void MeterWindow::startLive()
{
    if (m_inputs->count() == 0)
        fillInputs();
    if (m_inputs->count() == 0)
        return;
    m_live = true;
    m_interrupted = false;
    clearReadings();
    m_lostMessage.clear();
    showMessage(tr("Listening… the first samples take about a second to arrive."));
    setRunning(true);
    emit startLiveRequested(m_inputs->currentData().toString(), wanted());
}

void MeterWindow::openRecording(const QString &path)
{
    m_live = false;
    m_sourceName = path;
    clearReadings();
    m_lostMessage.clear();
    if (const std::optional<QString> refused = refusalOf(path)) {
        emit stopRequested(); // nor is an earlier recording read on behind the refusal
        setRunning(false);
        showMessage(*refused);
        return;
    }
    showMessage(tr("Reading %1…").arg(QFileInfo(path).fileName()));
    setRunning(true);
    emit startFileRequested(path, wanted());
}

void MeterWindow::stop()
{
    m_interrupted = false;
    emit stopRequested();
    setRunning(false);
}

void MeterWindow::resetReadings()
{
    // The same source goes on: its name and level stay.
    m_shown.reset();
    m_stale = true;
    clearPlots();
    m_clipping->clear();
    m_lostMessage.clear();
    emit resetRequested();
}

void MeterWindow::clearReadings()
{
    m_shown.reset();
    m_stale = true;
    clearPlots();
    m_clipping->clear();
    m_level->setValue(int(kLevelFloorDb));
    m_level->setFormat(tr("–"));
    m_levelDb = kLevelFloorDb;
    m_source->clear();
}

void MeterWindow::clearPlots()
{
    for (QLabel *label : {m_speedError, m_advice, m_rpm, m_weighted, m_unweighted, m_wrms, m_wow,
                          m_flutter, m_drift})
        label->setText(QStringLiteral("–"));
    m_advice->setStyleSheet(QString());
    m_pitchChange->clear();
    m_lines->clear();
    m_strip->setHistory({}, 0);
    m_speedChart->setHistory({}, 0);
    m_spectrum->setSpectrum({}, {}, rpm());
    m_polar->setProfile({});
    m_save->setEnabled(false);
}

void MeterWindow::setRunning(bool running)
{
    m_reading = running;
    if (!running)
        m_interrupted = false;
    m_start->setText(m_interrupted       ? tr("&Resume")
                     : running && m_live ? tr("&Stop")
                                         : tr("&Start"));
    m_inputs->setEnabled(!running || !m_live || m_interrupted);
    m_openFile->setEnabled(!running || m_live);
}

void MeterWindow::chooseRecording()
{
    // A dialog of its own each time, as a fresh one is brought to the front; it opens in the
    // folder of the last recording.
    QFileDialog dialog(this, tr("Open recording"));
    dialog.setObjectName(QStringLiteral("openDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(
        {tr("Recordings (*.wav *.flac *.aif *.aiff *.ogg)"), tr("All files (*)")});
    if (!m_sourceName.isEmpty() && !m_live)
        dialog.setDirectory(QFileInfo(m_sourceName).absolutePath());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    if (m_live)
        stop();
    openRecording(dialog.selectedFiles().constFirst());
}

void MeterWindow::showLevel(double peak)
{
    const double db = peak > 0 ? 20 * std::log10(peak) : kLevelFloorDb;
    m_levelDb = db;
    m_level->setValue(int(std::lround(std::max(db, kLevelFloorDb))));
    m_level->setFormat(peak > 0 ? tr("%1 dBFS").arg(db, 0, 'f', 1) : tr("silence"));
}

void MeterWindow::showMeasurement(const meter::Measurement &measurement)
{
    if (m_stale)
        return;
    // Stored before Hold is looked at, so holding freezes the display and not the measurement.
    m_shown = measurement;
    if (!m_hold->isChecked())
        showReadings();
}

QString MeterWindow::statusOf(const meter::Measurement &m) const
{
    QStringList said;
    if (m_live && m.status == meter::Status::NoToneYet && m.warnings.nonFiniteSamples == 0)
        said.append(m.peakLevel > 0
                        ? tr("Looking for the tone near %1 Hz…").arg(m.toneHz, 0, 'g', 6)
                        : tr("Silence at the input: is the record playing, and the input the "
                             "one it is plugged into?"));
    else if (m_live && m.status == meter::Status::TooShort)
        // The normal warm-up, not a fault: the speed is good already.
        said.append(tr("Warming up: 2σ after %1 s of steady tone (%2 s so far)")
                        .arg(meter::kMinimumSeconds, 0, 'f', 0)
                        .arg(std::max(0.0, m.seconds), 0, 'f', 1));
    else if (const std::optional<std::string> why = meter::failure(m))
        said.append(QString::fromStdString(*why));
    for (const std::string &warning : meter::warnings(m))
        said.append(QString::fromStdString(warning));
    if (m_live && m_levelDb > kLevelFloorDb && m_levelDb < kQuietDb)
        said.append(
            tr("the input is quiet (%1 dBFS): turn its level up").arg(m_levelDb, 0, 'f', 1));
    QString status = said.join(QStringLiteral("; "));
    if (!m_lostMessage.isEmpty())
        status = m_lostMessage + (status.isEmpty() ? QString() : QStringLiteral("; ") + status);
    return status;
}

void MeterWindow::showHeadline(const meter::Measurement &m)
{
    // Live, the big number is the last whole turn, to set the pitch by; from a recording the
    // mean over all its whole turns.
    const std::optional<double> now =
        m_live ? m.turnSpeedErrorPercent : std::optional<double>(m.speedErrorPercent);
    m_speedError->setText(now ? QString::asprintf("%+.3f %%", *now) : tr("listening…"));
    m_advice->setText(meterreport::verdictText(now, tolerancePercent()));
    const meter::Verdict verdict = meter::verdict(now, tolerancePercent());
    m_advice->setStyleSheet(
        verdict == meter::Verdict::Listening
            ? QString()
            : QStringLiteral("color: %1")
                  .arg((verdict == meter::Verdict::OnSpeed ? kWithinColor : kOutsideColor).name()));
    if (m.pitchChanges.empty()) {
        m_pitchChange->clear();
    } else {
        const meter::PitchChange &change = m.pitchChanges.back();
        m_pitchChange->setText(
            tr("Pitch changed at %1 s, from %2 to %3: the readings start again from there")
                .arg(change.atSeconds, 0, 'f', 1)
                .arg(QString::asprintf("%+.3f %%", change.fromPercent),
                     QString::asprintf("%+.3f %%", change.toPercent)));
    }
}

void MeterWindow::showReadings()
{
    if (!m_shown)
        return;
    const meter::Measurement &m = *m_shown;
    // Live, the speed is worth showing before the 5 s that 2σ needs; a recording too short
    // for 2σ is too short for the rest too.
    const bool measuring =
        m.status == meter::Status::Measuring || (m_live && m.status == meter::Status::TooShort);
    showMessage(statusOf(m));
    m_clipping->setText(m.warnings.clipped ? tr("CLIPPING: turn the input level down") : QString());

    if (!measuring) {
        clearPlots();
        return;
    }
    showHeadline(m);
    m_rpm->setText(tr("%1 rpm (nominal %2); over whole turns %3")
                       .arg(m.rpm, 0, 'f', 3)
                       .arg(m.nominalRpm, 0, 'f', 2)
                       .arg(QString::asprintf("%+.4f %%", m.speedErrorPercent)));
    const bool full = m.status == meter::Status::Measuring;
    m_weighted->setText(full ? percentText(m.weighted2Sigma) : QStringLiteral("–"));
    m_unweighted->setText(full ? percentText(m.unweighted2Sigma) : QStringLiteral("–"));
    m_wrms->setText(percentText(m.weightedRms));
    m_wow->setText(percentText(m.wowRms));
    m_flutter->setText(percentText(m.flutterRms));
    m_drift->setText(QString::asprintf("%+.4f %% per minute", m.driftPercentPerMinute));
    m_strip->setHistory(m.history, m.historyRateHz);
    m_speedChart->setHistory(m.speedHistory, m.speedHistoryRateHz);
    m_spectrum->setSpectrum(m.spectrum, m.peaks, m.nominalRpm);
    const QStringList lines = meterreport::lineTexts(m.peaks);
    m_lines->setText(lines.isEmpty() ? QString()
                                     : tr("Lines: %1").arg(lines.join(QStringLiteral("; "))));
    m_polar->setProfile(m.polar);
    m_save->setEnabled(full);
    emit readingsShown();
}

void MeterWindow::showMessage(const QString &text)
{
    m_message->setText(text);
}

void MeterWindow::saveReport()
{
    if (!m_shown || m_saveDialog->exec() != QDialog::Accepted ||
        m_saveDialog->selectedFiles().isEmpty())
        return;
    const QString path = m_saveDialog->selectedFiles().constFirst();
    const QString suffix = QFileInfo(path).suffix().toLower();
    const meterreport::Source source{m_sourceName, m_sampleRate, m_live};
    const meterreport::Plots plots{*m_strip, *m_speedChart, *m_spectrum, *m_polar};
    QByteArray bytes;
    if (suffix == QLatin1String("png"))
        bytes = meterreport::reportPng(source, *m_shown, plots);
    else if (suffix == QLatin1String("pdf"))
        bytes = meterreport::reportPdf(source, *m_shown, plots);
    else if (suffix == QLatin1String("csv"))
        bytes = meterreport::deviationCsv(*m_shown);
    else if (suffix == QLatin1String("json"))
        bytes = meterreport::readingsJson(source, *m_shown);
    else {
        QMessageBox::warning(this, tr("Save report"),
                             tr("%1 is neither .png, .pdf, .csv nor .json: the report's kind "
                                "is told by the name's ending.")
                                 .arg(QFileInfo(path).fileName()));
        return;
    }
    if (bytes.isEmpty()) {
        QMessageBox::warning(this, tr("Save report"), tr("The report could not be made."));
        return;
    }
    if (const strobe::Outcome failure = output::writeFileAtomically(path, bytes)) {
        QMessageBox::warning(this, tr("Save report"),
                             tr("%1 could not be saved: %2%3")
                                 .arg(path, failure->words,
                                      failure->what == output::kRewrittenInPlace
                                          ? tr(" (the file may be incomplete)")
                                          : QString()));
        return;
    }
    showMessage(tr("Report saved to %1").arg(path));
}
