#include "paintbox.h"

#include <QPainter>

PaintBox::PaintBox(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PaintBox::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    try {
        if (m_paint) {
            m_paint(painter);
            return;
        }
    } catch (...) {
        // Nothing may leave an event handler: the area then shows no picture.
    }
    // The area shows the window's colour wherever nothing is drawn.
    painter.fillRect(rect(), palette().window());
}
