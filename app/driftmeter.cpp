/*
 * Turns the drift of a strobe ring into the platter's real speed. The user's input becomes an
 * unsigned rate in bands a second, either bands over seconds or a fit through tap times.
 * showReading adds the direction as a sign, adjusts the watched ring to the measured mains and has
 * the strobe functions work out speed, error and uncertainty. It reads its input afresh from the
 * fields, the taps and the plan, so the slots just change one of these and call it.
 */
#include "driftmeter.h"

#include "checkrings.h"
#include "drift.h"
#include "parsers.h"
#include "titles.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {

// These must match the order of the addTab calls in the constructor, as they are compared with the
// tab widget's current index.
constexpr int kCountTab = 0;
constexpr int kTapTab = 1;

QString number(double value, int decimals)
{
    return QLocale::system().toString(value, 'f', decimals);
}

// A sign on all but what rounds to zero.
QString signedNumber(double value, int decimals)
{
    // The comparison is made on the rounded text: with two decimals -0.004 gives \"0.00\" and gets
    // no sign, while -0.126 gives \"-0.13\".
    const QString text = number(std::abs(value), decimals);
    if (text == number(0, decimals))
        return text;
    return (value < 0 ? QLatin1Char('-') : QLatin1Char('+')) + text;
}

// "Ring 2 (+0.50 %): 132.67 bands, 45.225 rpm": what the ring is and the speed it shows.
QString ringText(const strobe::RingPlan &ring)
{
    const QString check =
        ring.label.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(ring.label);
    // Shown just when more than one band pitch goes by between two flashes.
    const QString pitches =
        ring.pitches > 1 ? QStringLiteral(", %1 pitches a flash").arg(ring.pitches) : QString();
    // The ring index counts from 0, the text from 1. A whole number of bands is written without
    // decimals, another with two, so 132 stays \"132\" and 132.666 becomes \"132.67\".
    return QStringLiteral("Ring %1%2: %3 bands%4, %5")
        .arg(ring.ring + 1)
        .arg(check, number(ring.bands, ring.bands == std::trunc(ring.bands) ? 0 : 2), pitches,
             strobe::speedText(strobe::standingRpm(ring)));
}

} // namespace

// The window flag makes this a window of its own even when it has a parent.
DriftMeter::DriftMeter(QWidget *parent, Clock clock) : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("Speed from drift"));
    // Started before the clock is set up, since the default clock reads this timer. Just
    // differences between taps matter, so the moment it starts from has no effect on a rate.
    m_elapsed.start();
    m_clock = clock ? std::move(clock) : Clock([this] { return m_elapsed.nsecsElapsed() / 1e9; });

    auto *column = new QVBoxLayout(this);
    auto *top = new QFormLayout;
    m_ring = new QComboBox(this);
    m_ring->setObjectName(QStringLiteral("ring"));
    auto *ringLabel = new QLabel(QStringLiteral("&Ring watched:"), this);
    ringLabel->setBuddy(m_ring);
    top->addRow(ringLabel, m_ring);
    m_mains = new QLineEdit(this);
    m_mains->setObjectName(QStringLiteral("mainsFrequency"));
    m_mains->setToolTip(QStringLiteral("The grid frequency as a meter or the grid operator shows "
                                       "it now; empty for the nominal frequency"));
    auto *mainsLabel = new QLabel(QStringLiteral("&Mains measured (Hz):"), this);
    mainsLabel->setBuddy(m_mains);
    top->addRow(mainsLabel, m_mains);
    column->addLayout(top);

    auto *direction = new QGroupBox(QStringLiteral("The bands move"), this);
    auto *directionRow = new QHBoxLayout(direction);
    m_with = new QRadioButton(QStringLiteral("&With the rotation"), direction);
    m_with->setObjectName(QStringLiteral("withRotation"));
    m_against = new QRadioButton(QStringLiteral("&Against the rotation"), direction);
    m_against->setObjectName(QStringLiteral("againstRotation"));
    // Set before the signals are connected below, so it does not ask for a reading while the other
    // widgets are still missing.
    m_with->setChecked(true);
    directionRow->addWidget(m_with);
    directionRow->addWidget(m_against);
    column->addWidget(direction);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("mode"));
    auto *count = new QWidget(m_tabs);
    auto *countForm = new QFormLayout(count);
    m_bands = new QLineEdit(count);
    m_bands->setObjectName(QStringLiteral("bands"));
    m_seconds = new QLineEdit(count);
    m_seconds->setObjectName(QStringLiteral("seconds"));
    countForm->addRow(QStringLiteral("&Bands passed:"), m_bands);
    countForm->addRow(QStringLiteral("In &seconds:"), m_seconds);
    m_tabs->addTab(count, QStringLiteral("&Count"));

    auto *taps = new QWidget(m_tabs);
    auto *tapColumn = new QVBoxLayout(taps);
    auto *tapRow = new QHBoxLayout;
    auto *tapButton = new QPushButton(QStringLiteral("&Tap (Space)"), taps);
    tapButton->setObjectName(QStringLiteral("tap"));
    tapButton->setFocusPolicy(Qt::NoFocus); // the Space key taps, wherever the focus is
    auto *again = new QPushButton(QStringLiteral("Start a&gain"), taps);
    again->setObjectName(QStringLiteral("clearTaps"));
    tapRow->addWidget(tapButton);
    tapRow->addWidget(again);
    tapColumn->addLayout(tapRow);
    m_tapState = new QLabel(taps);
    m_tapState->setObjectName(QStringLiteral("tapState"));
    tapColumn->addWidget(m_tapState);
    m_tabs->addTab(taps, QStringLiteral("Ta&p at each pass"));
    column->addWidget(m_tabs);

    m_speed = new QLabel(this);
    m_speed->setObjectName(QStringLiteral("speed"));
    QFont large = m_speed->font();
    large.setBold(true);
    m_speed->setFont(large);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("error"));
    m_advice = new QLabel(this);
    m_advice->setObjectName(QStringLiteral("advice"));
    m_uncertainty = new QLabel(this);
    m_uncertainty->setObjectName(QStringLiteral("uncertainty"));
    m_uncertainty->setWordWrap(true);
    for (QLabel *label : {m_speed, m_error, m_advice, m_uncertainty}) {
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(label);
    }

    // A tool window closes with Esc, as a dialog does.
    auto *closeKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(closeKey, &QShortcut::activated, this, &QWidget::close);

    // The key is live on the tap tab alone. It starts disabled because the count tab is shown
    // first; there Space belongs to the field or button that has the focus.
    m_tapKey = new QShortcut(QKeySequence(Qt::Key_Space), this);
    m_tapKey->setEnabled(false);
    m_tapKey->setAutoRepeat(false); // a key held down is one tap, not a stream of them
    connect(m_tapKey, &QShortcut::activated, this, &DriftMeter::tap);
    connect(tapButton, &QPushButton::clicked, this, &DriftMeter::tap);
    connect(again, &QPushButton::clicked, this, &DriftMeter::clearTaps);
    // A change of tab switches the source of the rate, so the reading is made again from the other
    // input. Taps already made are kept.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int tab) {
        m_tapKey->setEnabled(tab == kTapTab);
        showReading();
    });
    connect(m_ring, &QComboBox::currentIndexChanged, this, &DriftMeter::showReading);
    // The two radio buttons exclude each other, so a change of direction toggles this one as well
    // and one connection is enough.
    connect(m_with, &QRadioButton::toggled, this, &DriftMeter::showReading);
    connect(m_bands, &QLineEdit::textChanged, this, &DriftMeter::showReading);
    connect(m_seconds, &QLineEdit::textChanged, this, &DriftMeter::showReading);
    connect(m_mains, &QLineEdit::textChanged, this, &DriftMeter::showReading);
    setDisc({}, 0);
}

void DriftMeter::setDisc(const strobe::DiscPlan &plan, int mainsHz)
{
    // A mains frequency has a meaning just for a lamp that flashes with the mains; for another the
    // field is disabled, and showReading leaves its text out of account.
    m_mains->setEnabled(mainsHz > 0);
    m_mains->setPlaceholderText(mainsHz > 0 ? QStringLiteral("%1 (nominal)").arg(mainsHz)
                                            : QStringLiteral("the lamp keeps its own rate"));
    // Compared before the member is overwritten. The same rings under another nominal frequency
    // need a new reading but no new list.
    const bool sameMains = mainsHz == m_mainsHz;
    m_mainsHz = mainsHz;
    if (plan == m_plan) { // the same rings: the reading and the taps stand
        if (!sameMains)
            showReading();
        return;
    }
    // Taken before clear(), which sets the index to -1.
    const int kept = m_ring->currentIndex();
    m_plan = plan;
    // Filling the list changes the current index several times. Without the blocker each change
    // would run showReading on a half-filled list; one call at the end replaces them.
    const QSignalBlocker quiet(m_ring);
    m_ring->clear();
    for (const strobe::RingPlan &ring : m_plan.rings)
        m_ring->addItem(ringText(ring));
    // The same position stays chosen if the new disc has it: with the third ring chosen, a disc of
    // two rings goes back to the first. An empty list stays at -1, which showReading takes as no
    // disc.
    m_ring->setCurrentIndex(kept >= 0 && kept < m_ring->count() ? kept : 0);
    showReading();
}

void DriftMeter::tap()
{
    // The clock is read first thing, so the time spent on updating the labels does not go into the
    // tap.
    m_taps.push_back(m_clock());
    showReading();
}

void DriftMeter::clearTaps()
{
    m_taps.clear();
    showReading();
}

std::optional<std::pair<double, std::optional<double>>> DriftMeter::givenRate()
{
    // Twenty bands in 40 seconds give 0.5 bands a second. Zero bands is a valid answer, a ring
    // that stands still, but the seconds must be above zero because they divide. A typed count has
    // no standard error, so the second value stays empty.
    if (m_tabs->currentIndex() == kCountTab) {
        const std::optional<double> bands = strobe::parseReal(m_bands->text().trimmed());
        const std::optional<double> seconds = strobe::parseReal(m_seconds->text().trimmed());
        if (!bands || !seconds || *bands < 0 || !(*seconds > 0))
            return std::nullopt;
        return std::pair{*bands / *seconds, std::optional<double>()};
    }
    // The taps are fitted as a whole; without a fit there is no rate yet, and showReading asks for
    // more taps.
    const std::optional<strobe::TapRate> fit = strobe::tapRate(m_taps);
    if (!fit)
        return std::nullopt;
    return std::pair{fit->rate, fit->standardError};
}

void DriftMeter::showReading()
{
    const int taps = int(m_taps.size());
    // The plain count is the text for every early return below; once a rate is known on the tap
    // tab it is replaced by count and rate.
    m_tapState->setText(taps == 0 ? QStringLiteral("Tap each time a band passes the mark.")
                                  : QStringLiteral("%1 tap%2").arg(taps).arg(taps == 1 ? "" : "s"));
    const int index = m_ring->currentIndex();
    // Cleared before the checks, so that no early return leaves the uncertainty of an older
    // reading on show.
    m_uncertainty->clear();
    if (index < 0 || index >= int(m_plan.rings.size())) {
        m_speed->setText(QStringLiteral("No disc is shown."));
        m_error->clear();
        m_advice->clear();
        return;
    }
    // The lamp flashes with the mains as measured, when it was given.
    const QString mainsText = m_mains->text().trimmed();
    // Tells the uncertainty at the end whether to allow for an unknown mains frequency. A lamp
    // with its own rate counts as given, since the mains plays no part in it.
    const bool mainsGiven = m_mainsHz == 0 || !mainsText.isEmpty();
    // There are three cases: a lamp off the mains gives 0, which is not used further; an empty
    // field gives the nominal frequency; typed text must parse near the nominal one, or the value
    // is missing and the user is told the range.
    const std::optional<double> mains = m_mainsHz == 0 || mainsText.isEmpty()
                                            ? std::optional<double>(m_mainsHz)
                                            : strobe::parseMainsFrequency(mainsText, m_mainsHz);
    if (!mains) {
        m_speed->setText(QStringLiteral("Type the mains frequency as read, %1 to %2 Hz, or "
                                        "leave it empty for %3 Hz.")
                             .arg(number(m_mainsHz - strobe::kMainsDeviationHz, 2),
                                  number(m_mainsHz + strobe::kMainsDeviationHz, 2))
                             .arg(m_mainsHz));
        m_error->clear();
        m_advice->clear();
        return;
    }
    const auto rate = givenRate();
    if (!rate) {
        m_speed->setText(m_tabs->currentIndex() == kCountTab
                             ? QStringLiteral("Type the bands that passed a mark and the seconds "
                                              "it took.")
                             : QStringLiteral("Tap at least twice."));
        m_error->clear();
        m_advice->clear();
        return;
    }
    const strobe::RingPlan &drawn = m_plan.rings[std::size_t(index)];
    // The plan is drawn for the nominal frequency. From here on the adjusted ring is used, so that
    // its flash rate and standing speed are those under the mains as measured.
    const strobe::RingPlan ring =
        m_mainsHz > 0 ? strobe::underMains(drawn, *mains, m_mainsHz) : drawn;
    // Bands moving with the rotation count as positive drift, against it as negative. The rate
    // itself stays unsigned for the display and for the limit.
    const double sign = m_against->isChecked() ? -1 : 1;
    const auto [drift, driftError] = *rate;
    if (m_tabs->currentIndex() == kTapTab)
        m_tapState->setText(
            driftError
                ? QStringLiteral("%1 taps: %2 \u00b1 %3 bands a second")
                      .arg(taps)
                      .arg(number(drift, 3), number(*driftError, 3))
                : QStringLiteral("%1 taps: %2 bands a second").arg(taps).arg(number(drift, 3)));

    // No result means that the signed drift leaves the platter no forward speed.
    const std::optional<strobe::SpeedReading> read = strobe::readDrift(ring, sign * drift);
    const double limit = strobe::visibleDriftLimit(ring);
    // The limit applies to the size of the drift, whatever its direction, and a drift equal to it
    // is still accepted. Written as a negation, the test also turns away a rate that is not a
    // number.
    if (!read || !(drift <= limit)) {
        const QLocale locale = QLocale::system();
        m_speed->setText(
            !read ? QStringLiteral("That drift would mean a platter standing still or "
                                   "turning backwards.")
                  : QStringLiteral("That drift is faster than can be seen: under %1 flashes a "
                                   "second a ring shows at most %2 bands a second.")
                        .arg(locale.toString(ring.flashes), locale.toString(limit)));
        m_error->clear();
        m_advice->clear();
        return;
    }
    const strobe::SpeedReading &reading = *read;
    QString speed = QStringLiteral("Real speed: ") + strobe::speedText(reading.platterRpm);
    // For a ring standing at 45 rpm, with one pitch a flash and 100 flashes a second, one band a
    // second is worth 0.45 rpm, so a standard error of 0.02 bands is shown as 0.009 rpm. The lower
    // bound of 1 on the pitches keeps the divisor from becoming zero through them.
    if (driftError) {
        // The speed moves with the drift by standing / (pitches x flashes) rpm a band a second.
        const double perBand =
            strobe::standingRpm(ring) / (std::max(1, ring.pitches) * ring.flashes);
        speed = QStringLiteral("Real speed: %1 \u00b1 %2 rpm")
                    .arg(number(reading.platterRpm, 3), number(*driftError * perBand, 3));
    }
    m_speed->setText(speed);
    // The speed named here is ring.rpm, which need not be the speed at which the ring stands
    // still.
    m_error->setText(QStringLiteral("Error: %1 %, %2 cents, against %3")
                         .arg(signedNumber(reading.errorPercent, 2), signedNumber(reading.cents, 1),
                              strobe::speedText(ring.rpm)));
    m_advice->setText(strobe::speedAdvice(reading.errorPercent));

    // The time watched: the seconds typed, or the span from first to last tap, so taps at 10, 12
    // and 14 seconds give 4. givenRate has already parsed the seconds field at this point, so the
    // fallback of 0 is not reached.
    const double seconds = m_tabs->currentIndex() == kCountTab
                               ? strobe::parseReal(m_seconds->text().trimmed()).value_or(0)
                               : m_taps.back() - m_taps.front();
    const strobe::ReadingUncertainty spread =
        strobe::readingUncertainty(ring, sign * drift, seconds, driftError, mainsGiven);
    // Each source of uncertainty is listed by itself, and just when it applies to this reading;
    // they are not added up.
    QStringList parts;
    if (spread.countingPercent)
        parts.append(
            QStringLiteral("\u00b1 %1 % counting").arg(number(*spread.countingPercent, 3)));
    if (spread.fitPercent)
        parts.append(QStringLiteral("\u00b1 %1 % tap fit").arg(number(*spread.fitPercent, 3)));
    if (spread.mainsPercent)
        parts.append(
            QStringLiteral("\u00b1 %1 % mains, not measured").arg(number(*spread.mainsPercent, 1)));
    m_uncertainty->setText(QStringLiteral("Uncertainty: ") + parts.join(QStringLiteral(", ")));
}
