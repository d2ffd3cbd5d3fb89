#pragma once

#include <QWidget>
#include <vector>

// The deviation against the platter's angle over one turn, as a ring: the dashed circle is
// no deviation, outward is fast. A once-a-turn deviation (an off-centre hole, a bent
// spindle) shows as a loop shifted off the centre.
class PolarPlot : public QWidget
{
    Q_OBJECT

public:
    explicit PolarPlot(QWidget *parent = nullptr);

    // Mean deviation in percent at equal steps of angle over one turn, from 0°.
    void setProfile(std::vector<float> percent);

    // The radius of a deviation as a share of the plot's radius, for a scale of `scale` %.
    static double radiusOf(double percent, double scale);

    void paint(QPainter &painter, const QRectF &area) const;
    QSize sizeHint() const override { return {240, 240}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return width; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<float> m_profile;
};
