#pragma once

#include <QWidget>
#include <vector>

// The deviation over the last seconds as a strip chart: newest on the right, the scale
// growing with the largest deviation shown.
class StripChart : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kMinSeconds = 10;
    static constexpr int kMaxSeconds = 60;

    explicit StripChart(QWidget *parent = nullptr);

    // Deviation in percent, oldest first, `rateHz` values a second.
    void setHistory(std::vector<float> percent, double rateHz);
    // How many of the last seconds are shown, 10 to 60.
    void setSeconds(int seconds);
    int seconds() const { return m_seconds; }

    // Draws the chart into `area` of any paint device (the widget, a report's page).
    void paint(QPainter &painter, const QRectF &area) const;

    QSize sizeHint() const override { return {420, 200}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<float> m_history;
    double m_rateHz = 0;
    int m_seconds = 20;
};
