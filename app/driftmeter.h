#pragma once

#include "ringplan.h"

#include <QElapsedTimer>
#include <QWidget>
#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QShortcut;
class QTabWidget;

// A small tool window that reads the platter's real speed from a ring seen drifting: the
// bands that passed a mark over the seconds it took, or a tap at each pass.
class DriftMeter : public QWidget
{
    Q_OBJECT

public:
    // Seconds on a steady clock, read at each tap.
    using Clock = std::function<double()>;

    // Without a clock the taps are timed by the system's steady clock.
    explicit DriftMeter(QWidget *parent = nullptr, Clock clock = {});

public slots:
    // The rings of the disc shown, outermost first; none while no disc is shown. `mainsHz`
    // is the nominal mains frequency its lamp flashes with, 0 for a lamp that keeps its own
    // rate.
    void setDisc(const strobe::DiscPlan &plan, int mainsHz = 0);
    // A band passed the mark now.
    void tap();
    // Forgets the taps so far.
    void clearTaps();

private:
    void showReading();
    // The drift rate the user has given, unsigned, and its standard error if known.
    std::optional<std::pair<double, std::optional<double>>> givenRate();

    Clock m_clock;
    QElapsedTimer m_elapsed;
    strobe::DiscPlan m_plan;
    int m_mainsHz = 0;
    std::vector<double> m_taps;

    QComboBox *m_ring = nullptr;
    QRadioButton *m_with = nullptr;
    QRadioButton *m_against = nullptr;
    QTabWidget *m_tabs = nullptr;
    QLineEdit *m_bands = nullptr;
    QLineEdit *m_seconds = nullptr;
    QLineEdit *m_mains = nullptr;
    QLabel *m_tapState = nullptr;
    QLabel *m_speed = nullptr;
    QLabel *m_error = nullptr;
    QLabel *m_advice = nullptr;
    QLabel *m_uncertainty = nullptr;
    QShortcut *m_tapKey = nullptr;
};
