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
class SpeedChart;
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
    // The speed error either way that still reads as on speed, percent.
    double tolerancePercent() const;
    // Why a path cannot be read as a recording before anything is read from it (a pipe, a
    // device, a folder); nothing when it may be tried.
    static std::optional<QString> refusalOf(const QString &path);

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
    void startLiveRequested(const QString &input, const meter::Settings &wanted);
    void startFileRequested(const QString &path, const meter::Settings &wanted);
    void stopRequested();
    void resetRequested();
    void resumeRequested();
    void toleranceChanged(double percent);
    void nominalChanged(const meter::Settings &wanted);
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
    meter::Settings wanted() const;
    void showMeasurement(const meter::Measurement &measurement);
    void showLevel(double peak);
    void showReadings();
    void showHeadline(const meter::Measurement &m);
    // Empties every reading, plot and light: nothing of an earlier source stays on show.
    void clearReadings();
    // Empties the readings and plots alone: the level, the source and the status stay.
    void clearPlots();
    // What the status line says about a measurement.
    QString statusOf(const meter::Measurement &m) const;
    void showMessage(const QString &text);
    void setRunning(bool running);

    // The worker's thread and the worker, each deleted once the thread has finished: a
    // window that closes never waits long for a worker busy elsewhere.
    QThread *m_thread = nullptr;
    MeterWorker *m_worker = nullptr;

    QComboBox *m_inputs = nullptr;
    QPushButton *m_start = nullptr;
    QPushButton *m_openFile = nullptr;
    QProgressBar *m_level = nullptr;
    QLabel *m_clipping = nullptr;
    QComboBox *m_tone = nullptr;
    QDoubleSpinBox *m_otherTone = nullptr;
    QComboBox *m_speed = nullptr;
    QDoubleSpinBox *m_otherSpeed = nullptr;
    QDoubleSpinBox *m_tolerance = nullptr;
    QLabel *m_speedError = nullptr;
    QLabel *m_advice = nullptr;
    QLabel *m_rpm = nullptr;
    QLabel *m_weighted = nullptr;
    QLabel *m_unweighted = nullptr;
    QLabel *m_wrms = nullptr;
    QLabel *m_wow = nullptr;
    QLabel *m_flutter = nullptr;
    QLabel *m_drift = nullptr;
    QLabel *m_pitchChange = nullptr;
    QLabel *m_lines = nullptr;
    QLabel *m_message = nullptr;
    QLabel *m_source = nullptr;
    QCheckBox *m_hold = nullptr;
    QPushButton *m_reset = nullptr;
    QPushButton *m_save = nullptr;
    QComboBox *m_span = nullptr;
    StripChart *m_strip = nullptr;
    SpeedChart *m_speedChart = nullptr;
    SpectrumPlot *m_spectrum = nullptr;
    PolarPlot *m_polar = nullptr;
    QFileDialog *m_saveDialog = nullptr;

    std::optional<meter::Measurement> m_shown;
    // Readings of before a start or a reset may still be on their way: they are dropped
    // until the worker says it has started over.
    bool m_stale = false;
    QString m_sourceName;
    int m_sampleRate = 0;
    bool m_live = false;
    QString m_lostMessage;      // the input went away: said until the next start
    double m_levelDb = 0;       // the input's last peak level, dBFS
    bool m_reading = false;     // a source is being read
    bool m_interrupted = false; // the live input was lost; its return is watched for
};
