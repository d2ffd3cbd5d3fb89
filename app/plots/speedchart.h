#pragma once

#include <QWidget>
#include <vector>

// The speed error itself over the last seconds, newest on the right: drift shows as a slope
// and a turn of the pitch control as a step. The scale fits the speeds shown; the tolerance
// either side of nominal is drawn dashed where it falls inside it.
class SpeedChart : public QWidget
{
    Q_OBJECT

public:
    static constexpr double kLeastSpan = 0.02; // percent, top to bottom

    explicit SpeedChart(QWidget *parent = nullptr);

    // Speed error in percent, oldest first, `rateHz` values a second; NaN where there was
    // no tone.
    void setHistory(std::vector<float> percent, double rateHz);
    void setSeconds(int seconds);
    void setTolerance(double percent);
    double tolerance() const { return m_tolerance; }

    // The speed errors at the chart's bottom and top edges for what is shown now.
    std::pair<double, double> range() const;

    void paint(QPainter &painter, const QRectF &area) const;
    QSize sizeHint() const override { return {420, 200}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The values inside the chart's span, oldest first.
    std::pair<std::size_t, std::size_t> shownRange() const;

    std::vector<float> m_history;
    double m_rateHz = 0;
    int m_seconds = 20;
    double m_tolerance = 0.1;
};
