#pragma once

#include "meter.h"

#include <QWidget>
#include <vector>

// The deviation spectrum from 0.1 to 200 Hz on a logarithmic axis, with once a turn of the
// platter and its multiples marked, where eccentricity and a warped record show, and the
// meter's listed lines dotted at their heights.
class SpectrumPlot : public QWidget
{
    Q_OBJECT

public:
    static constexpr double kFromHz = 0.1;
    static constexpr double kToHz = 200;
    static constexpr int kMarkedMultiples = 10;

    explicit SpectrumPlot(QWidget *parent = nullptr);

    // The spectrum, its lines, and the platter's speed whose turns are marked. A line that
    // falls between two of the spectrum's bins reads up to 1.4 dB low in them (the window's
    // scalloping): the hump around each line is drawn raised to the line's own height.
    void setSpectrum(std::vector<meter::SpectrumPoint> points, std::vector<meter::Peak> lines,
                     double rpm);
    const std::vector<meter::SpectrumPoint> &drawnPoints() const { return m_points; }

    // The frequencies marked: once a turn and its multiples inside the plot.
    std::vector<double> markedHz() const;

    void paint(QPainter &painter, const QRectF &area) const;
    QSize sizeHint() const override { return {420, 200}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<meter::SpectrumPoint> m_points;
    std::vector<meter::Peak> m_lines;
    double m_rpm = 100.0 / 3;
};
