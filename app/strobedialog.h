#pragma once

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QTimer;

namespace strobeout {
class PulsePlayer;
}

// A tool window that plays a pulse train to an audio output, for an LED strobe lamp on the
// sound card: the rate, the pulse's length and the output, Start and Stop, and the
// output's clock as measured while it plays.
class StrobeDialog : public QDialog
{
    Q_OBJECT

public:
    explicit StrobeDialog(QWidget *parent = nullptr);
    ~StrobeDialog() override;

    // Shows the window that belongs to `parent`, made when first asked for; a window that
    // does not play takes `rate` (flashes a second, kept within the train's limits).
    static StrobeDialog *showFor(QWidget *parent, double rate);

    // The rate the next Start plays, within the train's limits.
    void setRate(double rate);

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void start();
    void stop();
    void rateChanged();
    void fillOutputs();
    void showClock();
    void playing(bool on);
    void outputLost(const QString &message);
    void finished();

    strobeout::PulsePlayer *m_player = nullptr;
    QDoubleSpinBox *m_rate = nullptr;
    QDoubleSpinBox *m_pulse = nullptr;
    QComboBox *m_output = nullptr;
    QPushButton *m_start = nullptr;
    QPushButton *m_stop = nullptr;
    QLabel *m_state = nullptr;
    QLabel *m_clock = nullptr;
    QTimer *m_clockTimer = nullptr;
};
