#include "simulatorview.h"

#include "discgeometry.h"
#include "disclayout.h"
#include "discpicture.h"
#include "paintersurface.h"
#include "rastersurface.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <new>

namespace {
constexpr int kWindowDiscSide = 472; // the main window's drawing area
constexpr int kSettleMs = 120;       // drawing the disc anew takes a good part of this
constexpr int kLeastSide = 120;      // an empty area, or a disc that holds on less

// The smallest side, in pixels of a picture at `dpi`, on which the disc's rings leave its
// white centre to the spindle circle and the text, as the picture measures text; the
// largest tried when none up to it does.
int smallestHoldingSide(const strobe::DiscDescription &disc, int dpi, int most)
{
    QImage probe(1, 1, QImage::Format_RGB32);
    probe.setDotsPerMeterX(strobe::dotsPerMetre(dpi));
    probe.setDotsPerMeterY(strobe::dotsPerMetre(dpi));
    surface::RasterSurface measure(probe, surface::discFont());
    const auto holds = [&](int side) { return strobe::centreHolds(measure, side, 0, disc); };
    if (!holds(most))
        return most;
    int low = 0; // holds on no side
    int high = most;
    while (high - low > 1) {
        const int middle = low + (high - low) / 2;
        (holds(middle) ? high : low) = middle;
    }
    return high;
}
} // namespace

SimulatorView::SimulatorView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(kLeastSide, kLeastSide);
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
    // The picture never shrinks below a side on which the disc holds its title.
    int least = kLeastSide;
    if (m_disc && m_disc->selection.hasType()) {
        const double ratio = devicePixelRatioF();
        const int dpi = static_cast<int>(std::lround(logicalDpiX() * ratio));
        least = std::max(
            least,
            static_cast<int>(std::ceil(
                smallestHoldingSide(*m_disc, dpi, kWindowDiscSide * 2 * std::max(1.0, ratio)) /
                ratio)));
    }
    setMinimumSize(least, least);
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
