/*
 * Ties an action to a widget: the enabled state flows from the widget to the action through an
 * event filter, and for a shared command a trigger flows back as a click of the button.
 */
#include "buttonaction.h"

#include <QAbstractButton>
#include <QAction>
#include <QEvent>

namespace {

// Copies a widget's enabled state onto an action whenever it changes; owned by the action.
class EnabledFollower : public QObject
{
public:
    EnabledFollower(QAction *action, QWidget *widget) : QObject(action), m_action(action)
    {
        // The filter sees later changes alone, so the present state is copied at once.
        widget->installEventFilter(this);
        action->setEnabled(widget->isEnabled());
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Qt sends this event also when a parent widget is disabled, and isEnabled takes the
        // parents into account.
        if (event->type() == QEvent::EnabledChange)
            m_action->setEnabled(static_cast<QWidget *>(watched)->isEnabled());
        return false;
    }

private:
    QAction *m_action;
};

} // namespace

void followEnabled(QAction *action, QWidget *widget)
{
    new EnabledFollower(action, widget);
}

void shareCommand(QAction *action, QAbstractButton *button)
{
    followEnabled(action, button);
    QObject::connect(action, &QAction::triggered, button, &QAbstractButton::click);
}
