#include "simulatorview.h"

#include "discpicture.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <new>

namespace {
constexpr int kWindowDiscSide = 472; // the main window's drawing area
constexpr int kSettleMs = 120;       // drawing the disc anew takes a good part of this
} // namespace

SimulatorView::SimulatorView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(120, 120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_settled.setSingleShot(true);
    m_settled.setInterval(kSettleMs);
    connect(&m_settled, &QTimer::timeout, this, [this] {
        m_pictureStale = true;
        update();
    });
}

void SimulatorView::setDisc(const std::optional<strobe::DiscDescription> &disc)
{
    if (disc == m_disc)
        return;
    m_disc = disc;
    m_pictureStale = true;
    update();
}

void SimulatorView::setPlatterRpm(double rpm)
{
    m_engine.setPlatterRpm(rpm);
    update();
}

void SimulatorView::setLight(const simulator::Light &light)
{
    m_engine.setLight(light);
    update();
}

void SimulatorView::setSeconds(double seconds)
{
    m_seconds = seconds;
    update();
}

int SimulatorView::discSide() const
{
    const int side = std::min(width(), height());
    return std::max(1, static_cast<int>(std::lround(side * devicePixelRatioF())));
}

QSize SimulatorView::sizeHint() const
{
    return {kWindowDiscSide, kWindowDiscSide};
}

// While the user drags the window's edge the disc keeps its size; it is drawn for the new
// one when the dragging pauses.
void SimulatorView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_engine.hasDisc())
        m_settled.start();
    else
        m_pictureStale = true;
}

// The disc is drawn once for each size, as the main window draws it (dpi 0: the picture's
// own resolution), and turned from there.
void SimulatorView::makePicture()
{
    m_pictureStale = false;
    if (!m_disc) {
        m_engine.setDisc({});
        return;
    }
    const double ratio = devicePixelRatioF();
    const int dpi = static_cast<int>(std::lround(logicalDpiX() * ratio));
    m_engine.setDisc(simulator::discPicture(*m_disc, discSide(), 0, dpi));
}

void SimulatorView::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    try {
        if (m_pictureStale)
            makePicture();
        if (!m_engine.hasDisc())
            return;
        m_engine.render(m_seconds, m_frame);
        m_frame.setDevicePixelRatio(devicePixelRatioF());
        const QSizeF shown = m_frame.deviceIndependentSize();
        painter.drawImage(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2),
                          m_frame);
    } catch (const std::bad_alloc &) {
        m_engine.setDisc({}); // too large for the memory at hand: the area stays empty
    }
}
