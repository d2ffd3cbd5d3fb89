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
    if (!m_paint) {
        // The area shows the window's colour wherever nothing is drawn.
        painter.fillRect(rect(), palette().window());
        return;
    }
    m_paint(painter);
}
