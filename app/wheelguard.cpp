#include "wheelguard.h"

#include <QEvent>
#include <QWidget>

namespace {

// Swallows wheel events for a widget without focus; owned by the widget.
class WheelGuard : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        return event->type() == QEvent::Wheel && !static_cast<QWidget *>(watched)->hasFocus();
    }
};

} // namespace

void guardWheel(QWidget *widget)
{
    widget->setFocusPolicy(Qt::StrongFocus); // not Qt::WheelFocus: the wheel gives no focus
    widget->installEventFilter(new WheelGuard(widget));
}
