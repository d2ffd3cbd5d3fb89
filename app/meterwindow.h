#pragma once

#include "meter.h"

#include <QThread>
#include <QWidget>
#include <optional>

class MeterWorker;
class PolarPlot;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFileDialog;
class QLabel;
class QProgressBar;
class QPushButton;
class SpectrumPlot;
class StripChart;

// The speed and flutter meter's window: a live input or a recording, measured by the
// engine on a thread of its own, its readings refreshed as they come, three plots and a
// report. It does not block the main window.
class MeterWindow : public QWidget
{
    Q_OBJECT

public:
    explicit MeterWindow(QWidget *parent = nullptr);
    ~MeterWindow() override;

    // The readings shown (frozen while held); none before the first.
    const std::optional<meter::Measurement> &shown() const { return m_shown; }
    // The nominal tone and platter speed set in the window.
    double toneHz() const;
    double rpm() const;

public slots:
    // Measures the input chosen in the list, live.
    void startLive();
    // Measures a recording, read through to its end.
    void openRecording(const QString &path);
    void stop();
    // Starts the readings over.
    void resetReadings();

signals:
    // For the worker on its thread.
    void startLiveRequested(const QString &input, double toneHz, double rpm);
    void startFileRequested(const QString &path, double toneHz, double rpm);
    void stopRequested();
    void resetRequested();
    void nominalChanged(double toneHz, double rpm);
    // New readings went on screen.
    void readingsShown();

protected:
    // A closed window stops listening: the input is not held open out of sight.
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void fillInputs();
    void chooseRecording();
    void saveReport();
    void nominalEdited();
    // The nominal tone and speed, the chart's span and the input, kept between runs.
    void restoreChoices();
    void rememberChoices() const;
    void showMeasurement(const meter::Measurement &measurement);
    void showLevel(double peak, bool clipped);
    void showReadings();
    void showMessage(const QString &text);
    void setRunning(bool running);

    QThread m_thread;
    MeterWorker *m_worker = nullptr; // lives on m_thread, deleted when it ends

    QComboBox *m_inputs = nullptr;
    QPushButton *m_start = nullptr;
    QPushButton *m_openFile = nullptr;
    QProgressBar *m_level = nullptr;
    QLabel *m_clipping = nullptr;
    QComboBox *m_tone = nullptr;
    QDoubleSpinBox *m_otherTone = nullptr;
    QComboBox *m_speed = nullptr;
    QDoubleSpinBox *m_otherSpeed = nullptr;
    QLabel *m_speedError = nullptr;
    QLabel *m_advice = nullptr;
    QLabel *m_rpm = nullptr;
    QLabel *m_weighted = nullptr;
    QLabel *m_unweighted = nullptr;
    QLabel *m_wrms = nullptr;
    QLabel *m_wow = nullptr;
    QLabel *m_flutter = nullptr;
    QLabel *m_drift = nullptr;
    QLabel *m_message = nullptr;
    QLabel *m_source = nullptr;
    QCheckBox *m_hold = nullptr;
    QPushButton *m_reset = nullptr;
    QPushButton *m_save = nullptr;
    QComboBox *m_span = nullptr;
    StripChart *m_strip = nullptr;
    SpectrumPlot *m_spectrum = nullptr;
    PolarPlot *m_polar = nullptr;
    QFileDialog *m_openDialog = nullptr;
    QFileDialog *m_saveDialog = nullptr;

    std::optional<meter::Measurement> m_shown;
    // Readings of before a start or a reset may still be on their way: they are dropped
    // until the worker says it has started over.
    bool m_stale = false;
    QString m_sourceName;
    int m_sampleRate = 0;
    bool m_live = false;
    QString m_lostMessage; // the input went away: said until the next start
    double m_levelDb = 0;  // the input's last peak level, dBFS
};
