#pragma once

#include "light.h"
#include "selection.h"
#include "strobesimulator.h"

#include <QImage>
#include <QTimer>
#include <QWidget>
#include <optional>

// The disc as the eye sees it under a lamp at a moment: the frames of the strobe simulator,
// drawn square and centred in the widget, at the widget's own size and resolution.
class SimulatorView : public QWidget
{
    Q_OBJECT

public:
    explicit SimulatorView(QWidget *parent = nullptr);

    // The disc to turn; nothing leaves the area empty.
    void setDisc(const std::optional<strobe::DiscDescription> &disc);
    void setPlatterRpm(double rpm);
    void setLight(const simulator::Light &light);
    // The moment shown, in seconds from the disc standing as drawn.
    void setSeconds(double seconds);

    // The side of the disc in device pixels: the smaller side of the area.
    int discSide() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void makePicture();

    std::optional<strobe::DiscDescription> m_disc;
    simulator::StrobeSimulator m_engine;
    QImage m_frame;
    double m_seconds = 0;
    bool m_pictureStale = true;
    QTimer m_settled; // a new size is drawn for once the size stops changing
};
