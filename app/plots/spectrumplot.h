#pragma once

#include "meter.h"

#include <QWidget>
#include <vector>

// The deviation spectrum from 0.1 to 200 Hz on a logarithmic axis, with once a turn of the
// platter and its multiples marked, where eccentricity and a warped record show.
class SpectrumPlot : public QWidget
{
    Q_OBJECT

public:
    static constexpr double kFromHz = 0.1;
    static constexpr double kToHz = 200;
    static constexpr int kMarkedMultiples = 10;

    explicit SpectrumPlot(QWidget *parent = nullptr);

    // The spectrum, and the platter's speed whose turns are marked.
    void setSpectrum(std::vector<meter::SpectrumPoint> points, double rpm);

    // The frequencies marked: once a turn and its multiples inside the plot.
    std::vector<double> markedHz() const;

    void paint(QPainter &painter, const QRectF &area) const;
    QSize sizeHint() const override { return {420, 200}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<meter::SpectrumPoint> m_points;
    double m_rpm = 100.0 / 3;
};
