#pragma once

#include <QWidget>

// A plain drawing area: the owner draws on it in reaction to `paint`.
class PaintBox : public QWidget
{
    Q_OBJECT

public:
    explicit PaintBox(QWidget *parent = nullptr);

signals:
    // Emitted from every paint event with a painter that is active on the widget.
    void paint(QPainter *painter);

protected:
    void paintEvent(QPaintEvent *event) override;
};
