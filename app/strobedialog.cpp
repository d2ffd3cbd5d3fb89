#include "strobedialog.h"

#include "pulseplayer.h"
#include "pulsetrain.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int kClockUpdateMs = 1000;
constexpr int kRateDecimals = 3;
constexpr int kPulseDecimals = 3;

QString number(double value, int decimals)
{
    return QLocale().toString(value, 'f', decimals);
}

} // namespace

StrobeDialog::StrobeDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("Sound-card strobe"));
    m_player = new strobeout::PulsePlayer(this);

    auto *column = new QVBoxLayout(this);
    auto *intro = new QLabel(
        tr("Plays short pulses to an audio output for an LED driven through a transistor: a "
           "strobe lamp timed by the sound card's crystal. Set the output's volume to full."),
        this);
    intro->setWordWrap(true);
    column->addWidget(intro);

    auto *form = new QFormLayout;
    m_rate = new QDoubleSpinBox(this);
    m_rate->setObjectName(QStringLiteral("rate"));
    m_rate->setRange(timing::kMinPulseRate, timing::kMaxPulseRate);
    m_rate->setDecimals(kRateDecimals);
    m_rate->setValue(timing::kDefaultPulseRate);
    m_rate->setSuffix(tr(" /s"));
    m_rate->setToolTip(tr("Flashes a second: 100 for a disc drawn for 50 Hz mains, 120 for 60 Hz"));
    form->addRow(tr("&Flash rate:"), m_rate);
    m_pulse = new QDoubleSpinBox(this);
    m_pulse->setObjectName(QStringLiteral("pulse"));
    m_pulse->setDecimals(kPulseDecimals);
    m_pulse->setSingleStep(0.01);
    m_pulse->setSuffix(tr(" ms"));
    m_pulse->setToolTip(tr("Each flash's length: a short flash gives sharp bands, a longer one "
                           "a brighter lamp. At most half a period."));
    form->addRow(tr("&Pulse:"), m_pulse);
    m_output = new QComboBox(this);
    m_output->setObjectName(QStringLiteral("output"));
    form->addRow(tr("&Output:"), m_output);
    column->addLayout(form);

    auto *buttons = new QHBoxLayout;
    m_start = new QPushButton(tr("&Start"), this);
    m_start->setObjectName(QStringLiteral("start"));
    m_stop = new QPushButton(tr("S&top"), this);
    m_stop->setObjectName(QStringLiteral("stop"));
    buttons->addWidget(m_start);
    buttons->addWidget(m_stop);
    buttons->addStretch();
    column->addLayout(buttons);

    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("state"));
    m_state->setWordWrap(true);
    column->addWidget(m_state);
    m_clock = new QLabel(this);
    m_clock->setObjectName(QStringLiteral("clock"));
    m_clock->setWordWrap(true);
    m_clock->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_clock);

    auto *close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(close);

    m_clockTimer = new QTimer(this);
    connect(m_clockTimer, &QTimer::timeout, this, &StrobeDialog::showClock);
    connect(m_rate, &QDoubleSpinBox::valueChanged, this, &StrobeDialog::rateChanged);
    connect(m_start, &QPushButton::clicked, this, &StrobeDialog::start);
    connect(m_stop, &QPushButton::clicked, this, &StrobeDialog::stop);
    connect(m_player, &strobeout::PulsePlayer::lost, this, &StrobeDialog::outputLost);
    connect(m_player, &strobeout::PulsePlayer::finished, this, &StrobeDialog::finished);

    rateChanged();
    m_pulse->setValue(timing::defaultPulseMs(m_rate->value()));
    fillOutputs();
    playing(false);
}

StrobeDialog::~StrobeDialog() = default;

StrobeDialog *StrobeDialog::showFor(QWidget *parent, double rate)
{
    auto *dialog = parent->findChild<StrobeDialog *>(QString(), Qt::FindDirectChildrenOnly);
    if (!dialog)
        dialog = new StrobeDialog(parent);
    if (!dialog->m_player->isPlaying())
        dialog->setRate(rate);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    return dialog;
}

void StrobeDialog::setRate(double rate)
{
    m_rate->setValue(std::clamp(rate, timing::kMinPulseRate, timing::kMaxPulseRate));
    m_pulse->setValue(timing::defaultPulseMs(m_rate->value()));
}

void StrobeDialog::hideEvent(QHideEvent *event)
{
    // A strobe that plays on with its window gone would be heard and not stopped.
    stop();
    QDialog::hideEvent(event);
}

void StrobeDialog::rateChanged()
{
    m_pulse->setRange(timing::kMinPulseMs, timing::maxPulseMs(m_rate->value()));
}

void StrobeDialog::fillOutputs()
{
    const QString chosen = m_output->currentData().toString();
    m_output->clear();
    m_output->addItem(tr("The default output"), QString());
    for (const strobeout::OutputDevice &output : strobeout::audioOutputs())
        m_output->addItem(output.description, output.name);
    m_output->setCurrentIndex(std::max(0, m_output->findData(chosen)));
}

void StrobeDialog::start()
{
    strobeout::PlaySettings settings;
    settings.rate = m_rate->value();
    settings.pulseMs = m_pulse->value();
    if (const std::optional<std::string> why =
            timing::pulseRefusal(settings.rate, settings.pulseMs)) {
        m_state->setText(QString::fromStdString(*why));
        return;
    }
    if (const std::optional<QString> refused =
            m_player->start(m_output->currentData().toString(), settings)) {
        m_state->setText(tr("Cannot play: %1").arg(*refused));
        fillOutputs();
        return;
    }
    m_state->setText(
        tr("Playing %1 flashes a second, %2 ms pulses, to %3 at %4 Hz.")
            .arg(number(settings.rate, kRateDecimals), number(settings.pulseMs, kPulseDecimals),
                 m_player->outputDescription(), QLocale().toString(m_player->sampleRate())));
    m_clock->setText(tr("Output clock: measuring…"));
    playing(true);
}

void StrobeDialog::stop()
{
    if (!m_player->isPlaying())
        return;
    m_player->stop();
    showClock();
    m_state->setText(tr("Stopped."));
    playing(false);
}

void StrobeDialog::finished()
{
    showClock();
    m_state->setText(tr("Stopped."));
    playing(false);
}

void StrobeDialog::outputLost(const QString &message)
{
    showClock();
    m_state->setText(tr("Stopped: %1").arg(message));
    playing(false);
    fillOutputs();
}

void StrobeDialog::playing(bool on)
{
    m_start->setEnabled(!on);
    m_stop->setEnabled(on);
    m_rate->setEnabled(!on);
    m_pulse->setEnabled(!on);
    m_output->setEnabled(!on);
    if (on)
        m_clockTimer->start(kClockUpdateMs);
    else
        m_clockTimer->stop();
}

void StrobeDialog::showClock()
{
    const std::optional<timing::ClockReading> clock = m_player->clock();
    if (!clock) {
        if (m_player->isPlaying())
            m_clock->setText(tr("Output clock: measuring…"));
        return;
    }
    const QString sign = clock->ppm < 0 ? QStringLiteral("−") : QStringLiteral("+");
    m_clock->setText(tr("Output clock: %1%2 ± %3 ppm over %4 s, against %5")
                         .arg(sign, number(std::abs(clock->ppm), 1),
                              number(clock->uncertaintyPpm, 1), number(clock->seconds, 0),
                              QString::fromStdString(m_player->reference().description())));
}
