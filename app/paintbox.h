#pragma once

#include <QWidget>
#include <functional>

// A plain drawing area: every paint event runs the owner's paint handler.
class PaintBox : public QWidget
{
    Q_OBJECT

public:
    // Paints the whole area (the widget is opaque) with a painter active on the widget.
    using PaintHandler = std::function<void(QPainter &painter)>;

    explicit PaintBox(QWidget *parent = nullptr);

    void setPaintHandler(PaintHandler handler) { m_paint = std::move(handler); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PaintHandler m_paint;
};
