#pragma once

#include "light.h"
#include "refusal.h"
#include "ringplan.h"
#include "selection.h"

#include <QElapsedTimer>
#include <QWidget>
#include <optional>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;
class SimulatorView;

// The strobe simulator's window: the disc shown in the main window, turning on a platter
// whose speed error the user sets, lit by the disc's lamp, with each ring's drift as the
// model gives it. It does not block the main window.
class SimulatorWindow : public QWidget
{
    Q_OBJECT

public:
    // The simulator's limits: speed error and mains error in percent.
    static constexpr double kMaxSpeedError = 5;
    static constexpr double kMaxMainsError = 1;

    explicit SimulatorWindow(QWidget *parent = nullptr);

    // The disc the main window shows; `refusal` says why it shows none, when it does not.
    void setDisc(const strobe::DiscDescription &disc, const strobe::Outcome &refusal);

    // The platter's error in percent and its speed.
    double speedError() const { return m_speedError; }
    double platterRpm() const;
    // Seconds the platter has turned since the window opened, counting only while playing.
    double seconds() const { return m_seconds; }
    bool isPlaying() const;

public slots:
    void play();
    void pause();
    void setSpeedError(double percent);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void buildControls();
    void setPlatterRpm(double rpm);
    void tick();
    void lightChanged();
    void showSpeed();
    void showDrift();
    void showTime();
    // The mains frequency box, for the disc's nominal mains and the mains error.
    void showMainsHz();
    int nominalMainsHz() const;
    double targetRpm() const;
    simulator::Light light() const;

    SimulatorView *m_view = nullptr;
    QSlider *m_slider = nullptr;
    QDoubleSpinBox *m_error = nullptr;
    QDoubleSpinBox *m_rpm = nullptr;
    QComboBox *m_target = nullptr;
    QDoubleSpinBox *m_mainsError = nullptr;
    QDoubleSpinBox *m_mainsHz = nullptr; // the same mains as a measured frequency
    QLabel *m_lamp = nullptr;
    QDoubleSpinBox *m_ledLit = nullptr;
    QDoubleSpinBox *m_pulse = nullptr;
    QPushButton *m_playPause = nullptr;
    QLabel *m_time = nullptr;
    QLabel *m_drift = nullptr;
    QTimer *m_timer = nullptr;

    std::optional<strobe::DiscDescription> m_disc;
    strobe::DiscPlan m_plan;
    strobe::Outcome m_refusal;
    double m_speedError = 0;
    // The mains' error in percent, exact when it came from a typed frequency; the error box
    // shows it rounded.
    double m_mainsErrorPercent = 0;
    double m_seconds = 0;
    QElapsedTimer m_clock; // since the last tick while playing
};
