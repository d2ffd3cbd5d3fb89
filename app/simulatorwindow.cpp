#include "simulatorwindow.h"

#include "drift.h"
#include "simulatorview.h"
#include "titles.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kSliderSteps = 100;     // a hundredth of a percent a step
constexpr int kFrameMs = 16;          // about 60 frames a second
constexpr double kStandsStill = 5e-4; // bands a second that no eye sees move
const QString kTitle = QStringLiteral("Strobe simulator");

QDoubleSpinBox *spinBox(QWidget *parent, const char *name, double from, double to, int decimals,
                        double step, const QString &suffix)
{
    auto *box = new QDoubleSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(from, to);
    box->setDecimals(decimals);
    box->setSingleStep(step);
    box->setSuffix(suffix);
    box->setKeyboardTracking(false); // a typed value counts when it is complete
    return box;
}

// "0.250 bands/s against the rotation, 4.0 s a band", or that the bands stand still.
QString driftText(double drift)
{
    const QLocale locale;
    // Below this the three decimals would read 0.000, and a drift of zero would be divided by
    // further down. At the limit itself a band takes 2000 s.
    if (std::abs(drift) < kStandsStill)
        return QStringLiteral("stands still");
    return QStringLiteral("%1 bands/s %2, %3 s a band")
        .arg(locale.toString(std::abs(drift), 'f', 3),
             drift > 0 ? QStringLiteral("with the rotation")
                       : QStringLiteral("against the rotation"),
             locale.toString(1 / std::abs(drift), 'f', 1));
}

} // namespace

SimulatorWindow::SimulatorWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("simulatorWindow"));
    setWindowTitle(kTitle);
    // Comes first, because showTime() and showDrift() write to labels it creates.
    buildControls();
    m_timer = new QTimer(this);
    m_timer->setTimerType(Qt::PreciseTimer);
    m_timer->setInterval(kFrameMs);
    connect(m_timer, &QTimer::timeout, this, &SimulatorWindow::tick);
    showTime();
    showDrift();
}

// Starting values are set before the signals are connected at the end, so no handler runs while
// some controls are still null.
void SimulatorWindow::buildControls()
{
    m_view = new SimulatorView(this);
    m_view->setObjectName(QStringLiteral("simulatorView"));

    auto *panel = new QWidget(this);
    auto *form = new QFormLayout;

    m_slider = new QSlider(Qt::Horizontal, panel);
    m_slider->setObjectName(QStringLiteral("speedSlider"));
    // The slider holds whole steps: a limit of 5 % gives -500 to 500, and step 25 means 0.25 %.
    m_slider->setRange(int(-kMaxSpeedError * kSliderSteps), int(kMaxSpeedError * kSliderSteps));
    m_slider->setPageStep(10);
    m_error = spinBox(panel, "speedError", -kMaxSpeedError, kMaxSpeedError, 2, 0.01,
                      QStringLiteral(" %"));
    // This range is a placeholder; showSpeed() narrows it to the limits around the chosen speed.
    m_rpm = spinBox(panel, "platterRpm", 0, 1000, 3, 0.01, QStringLiteral(" rpm"));
    m_target = new QComboBox(panel);
    m_target->setObjectName(QStringLiteral("targetSpeed"));
    form->addRow(QStringLiteral("Speed &error:"), m_error);
    form->addRow(QString(), m_slider);
    form->addRow(QStringLiteral("&Platter:"), m_rpm);
    form->addRow(QStringLiteral("Disc &speed:"), m_target);

    m_lamp = new QLabel(panel);
    m_lamp->setObjectName(QStringLiteral("lampName"));
    m_mainsError = spinBox(panel, "mainsError", -kMaxMainsError, kMaxMainsError, 2, 0.01,
                           QStringLiteral(" %"));
    // As a meter or the grid operator shows it: the mains error it makes.
    m_mainsHz = spinBox(panel, "mainsFrequency", 49.8, 50.2, 2, 0.01, QStringLiteral(" Hz"));
    m_mainsHz->setValue(50);
    m_ledLit = spinBox(panel, "ledLit", 5, 100, 0, 5, QStringLiteral(" % of a cycle"));
    m_ledLit->setValue(50);
    m_pulse = spinBox(panel, "pulseLength", 0.01, 100, 2, 0.1, QStringLiteral(" ms"));
    m_pulse->setValue(0.5);
    form->addRow(QStringLiteral("Lamp:"), m_lamp);
    form->addRow(QStringLiteral("&Mains error:"), m_mainsError);
    form->addRow(QStringLiteral("Mains &frequency:"), m_mainsHz);
    form->addRow(QStringLiteral("LED &lit:"), m_ledLit);
    form->addRow(QStringLiteral("Strobe p&ulse:"), m_pulse);

    // Labelled for the running state, since showEvent() starts the clock.
    m_playPause = new QPushButton(QStringLiteral("&Pause"), panel);
    m_playPause->setObjectName(QStringLiteral("playPause"));
    m_time = new QLabel(panel);
    m_time->setObjectName(QStringLiteral("timeReadout"));
    auto *clock = new QHBoxLayout;
    clock->addWidget(m_playPause);
    clock->addWidget(m_time, 1);

    m_drift = new QLabel(panel);
    m_drift->setObjectName(QStringLiteral("driftReadout"));
    // Plain text, so that characters that look like markup in a refusal show as they are.
    m_drift->setTextFormat(Qt::PlainText);
    m_drift->setWordWrap(true);
    m_drift->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto *column = new QVBoxLayout(panel);
    column->addLayout(form);
    column->addLayout(clock);
    column->addWidget(m_drift, 1);

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_view, 1);
    layout->addWidget(panel);
    panel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    resize(sizeHint()); // the disc as large as in the main window

    connect(m_slider, &QSlider::valueChanged, this,
            [this](int steps) { setSpeedError(double(steps) / kSliderSteps); });
    connect(m_error, &QDoubleSpinBox::valueChanged, this, &SimulatorWindow::setSpeedError);
    connect(m_rpm, &QDoubleSpinBox::valueChanged, this, &SimulatorWindow::setPlatterRpm);
    // Another disc speed keeps the error in percent and moves the platter: at 1 % fast, going from
    // 33.333 to 45 rpm turns it at 45.45 rpm.
    connect(m_target, &QComboBox::currentIndexChanged, this, [this] {
        showSpeed();
        showDrift();
    });
    connect(m_mainsError, &QDoubleSpinBox::valueChanged, this, [this](double percent) {
        m_mainsErrorPercent = percent;
        lightChanged();
    });
    for (QDoubleSpinBox *setting : {m_ledLit, m_pulse})
        connect(setting, &QDoubleSpinBox::valueChanged, this, &SimulatorWindow::lightChanged);
    // On 60 Hz mains, 60.05 Hz is an error of 0.0833 %. The error box shows 0.08; were its signal
    // not blocked, its handler would store that rounded value over the exact one.
    connect(m_mainsHz, &QDoubleSpinBox::valueChanged, this, [this](double hz) {
        m_mainsErrorPercent = (hz / nominalMainsHz() - 1) * 100;
        const QSignalBlocker blocker(m_mainsError);
        m_mainsError->setValue(m_mainsErrorPercent);
        lightChanged();
    });
    connect(m_playPause, &QPushButton::clicked, this, [this] { isPlaying() ? pause() : play(); });
}

void SimulatorWindow::setDisc(const strobe::DiscDescription &disc, const strobe::Outcome &refusal)
{
    m_refusal = refusal;
    if (disc.selection.hasType() && !refusal)
        m_disc = disc;
    else
        m_disc.reset();
    m_plan = m_disc ? strobe::planDisc(disc.selection, disc.customRpm) : strobe::DiscPlan{};

    // The speeds the disc is for, one per speed its rings show: the platter runs at one.
    QStringList speeds;
    QList<double> values;
    for (const strobe::RingPlan &ring : m_plan.rings)
        if (!values.contains(ring.rpm)) {
            values.append(ring.rpm);
            speeds.append(strobe::speedText(ring.rpm));
        }
    {
        const QSignalBlocker blocker(m_target);
        const int kept = m_target->currentIndex();
        m_target->clear();
        for (qsizetype i = 0; i < speeds.size(); ++i)
            m_target->addItem(speeds[i], values[i]);
        if (!speeds.isEmpty()) // a refused disc has no speed to pick
            m_target->setCurrentIndex(std::clamp(kept, 0, int(speeds.size()) - 1));
        m_target->setEnabled(speeds.size() > 1);
    }
    m_view->setDisc(m_disc);
    lightChanged();
    showSpeed();
}

// Zero stands for no speed chosen; callers test for it before dividing.
double SimulatorWindow::targetRpm() const
{
    return m_target->currentIndex() >= 0 ? m_target->currentData().toDouble() : 0;
}

double SimulatorWindow::platterRpm() const
{
    return targetRpm() * (1 + m_speedError / 100);
}

void SimulatorWindow::setSpeedError(double percent)
{
    // Rounds to the slider's hundredths and then limits: 1.234 becomes 1.23, and 7 becomes 5. All
    // controls can therefore show the same value.
    percent = std::clamp(std::round(percent * kSliderSteps) / kSliderSteps, -kMaxSpeedError,
                         kMaxSpeedError);
    // Compared after rounding, so a change too small for a hundredth of a percent ends here
    // without a refresh.
    if (percent == m_speedError)
        return;
    m_speedError = percent;
    showSpeed();
    showDrift();
}

// The typed speed is turned into an error and comes back rounded: with a disc speed of 45 rpm,
// 45.2 is 0.444 % fast, kept as 0.44 %, and the box then shows 45.198. The last call is needed
// even when the error did not change, to replace the typed number.
void SimulatorWindow::setPlatterRpm(double rpm)
{
    const double target = targetRpm();
    if (target > 0)
        setSpeedError((rpm / target - 1) * 100);
    showSpeed(); // a speed beyond the limits shows the limit
}

// Every control shows the one speed error; the engine turns at it.
void SimulatorWindow::showSpeed()
{
    // Without the blockers each control set here would report back as if the user had changed it,
    // the speed box with a rounded or limited value.
    const QSignalBlocker sliderBlocker(m_slider);
    const QSignalBlocker errorBlocker(m_error);
    const QSignalBlocker rpmBlocker(m_rpm);
    // Rounded, not cut off: 0.29 * 100 comes out just below 29 in floating point and would land on
    // step 28.
    m_slider->setValue(static_cast<int>(std::lround(m_speedError * kSliderSteps)));
    m_error->setValue(m_speedError);
    const double target = targetRpm();
    m_rpm->setEnabled(target > 0);
    // The range goes before the value, or a new disc's speed would be held to the old disc's
    // limits. For 45 rpm it is 42.75 to 47.25.
    m_rpm->setRange(target * (1 - kMaxSpeedError / 100), target * (1 + kMaxSpeedError / 100));
    m_rpm->setValue(platterRpm());
    m_view->setPlatterRpm(platterRpm());
}

// Takes the mains error from the field, not from the box that rounds it, and turns the LED's
// percentage into a fraction, 50 % into 0.5. Both the view and the drift text use this light, so
// they agree.
simulator::Light SimulatorWindow::light() const
{
    simulator::Light settings;
    settings.mainsErrorPercent = m_mainsErrorPercent;
    settings.ledLitFraction = m_ledLit->value() / 100;
    settings.pulseMs = m_pulse->value();
    if (!m_disc)
        return settings;
    return simulator::lightFor(m_disc->selection.lamp, m_disc->selection.mainsHz, settings);
}

int SimulatorWindow::nominalMainsHz() const
{
    return m_disc ? m_disc->selection.mainsHz : 50;
}

void SimulatorWindow::showMainsHz()
{
    // A mains error beyond the grid's limits shows the nearest limit.
    const QSignalBlocker blocker(m_mainsHz);
    const double nominal = nominalMainsHz();
    // Range first, so that the value is not held to the limits of another mains. When the box
    // stops at a limit, m_mainsErrorPercent keeps the full error and the light still follows it.
    m_mainsHz->setRange(nominal - strobe::kMainsDeviationHz, nominal + strobe::kMainsDeviationHz);
    m_mainsHz->setValue(nominal * (1 + m_mainsErrorPercent / 100));
}

// Must run after any change of the disc or of a lamp setting. Without a disc the lamp counts as a
// mains lamp, so the LED and pulse boxes are off.
void SimulatorWindow::lightChanged()
{
    const strobe::LampKind kind = m_disc ? m_disc->selection.lamp.kind : strobe::LampKind::Mains;
    m_mainsError->setEnabled(kind != strobe::LampKind::FixedRate);
    m_mainsHz->setEnabled(m_mainsError->isEnabled());
    showMainsHz();
    m_ledLit->setEnabled(kind == strobe::LampKind::Led);
    m_pulse->setEnabled(kind == strobe::LampKind::FixedRate);
    // The last branch uses the lamp kind as an index, so lampChoiceTexts() must keep the order of
    // the enum.
    if (!m_disc)
        m_lamp->clear();
    else if (kind == strobe::LampKind::FixedRate)
        m_lamp->setText(QStringLiteral("Strobe at ") + strobe::lampText(m_disc->selection));
    else
        m_lamp->setText(strobe::lampChoiceTexts().value(int(kind)));
    m_view->setLight(light());
    showDrift();
}

// Each ring's drift from the model: its bands stand still at k x 60 x F / bands and drift
// by k x F x (platter / standing - 1) a second, with F moved by the mains' error.
void SimulatorWindow::showDrift()
{
    if (!m_disc) {
        m_drift->setText(m_refusal ? m_refusal->words
                                   : QStringLiteral("The main window shows no disc."));
        return;
    }
    const double flashes = simulator::flashRate(light());
    QStringList lines;
    for (const strobe::RingPlan &ring : m_plan.rings) {
        const double standing = strobe::standingRpm(ring.bands, flashes, ring.pitches);
        const double drift = strobe::apparentDrift(standing, platterRpm(), flashes, ring.pitches);
        lines.append(QStringLiteral("Ring %1, %2 bands: %3")
                         .arg(ring.ring + 1)
                         .arg(QLocale().toString(ring.bands, 'g', 6), driftText(drift)));
    }
    m_drift->setText(lines.join(QLatin1Char('\n')));
}

bool SimulatorWindow::isPlaying() const
{
    return m_timer->isActive();
}

// Restarting the clock leaves the time spent paused out of the count.
void SimulatorWindow::play()
{
    m_clock.start();
    m_timer->start();
    m_playPause->setText(QStringLiteral("&Pause"));
}

void SimulatorWindow::pause()
{
    m_timer->stop();
    m_playPause->setText(QStringLiteral("&Play"));
}

void SimulatorWindow::tick()
{
    // Adds the time really passed, not the timer's 16 ms, so late or dropped ticks make the motion
    // coarser but not slower.
    m_seconds += m_clock.restart() / 1000.0;
    m_view->setSeconds(m_seconds);
    showTime();
}

void SimulatorWindow::showTime()
{
    m_time->setText(QLocale().toString(m_seconds, 'f', 2) + QStringLiteral(" s"));
}

// Showing the window sets it running, even if it was paused by hand before it was hidden.
void SimulatorWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    play();
}

// No frames are worked out while hidden; m_seconds stays, so the disc goes on from the same
// moment.
void SimulatorWindow::hideEvent(QHideEvent *event)
{
    pause();
    QWidget::hideEvent(event);
}
