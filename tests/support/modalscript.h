#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <deque>
#include <functional>

// Answers modal dialogs the way a user does, from a timer that runs inside each dialog's
// own event loop: each step waits for a visible modal dialog of its type and acts on it.
// A modal dialog that shows after the last step is recorded and closed, so that a test
// never hangs on a question it did not expect.
class ModalScript : public QObject
{
public:
    ModalScript()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, &ModalScript::poll);
        m_timer.start(); // a script without steps still records and closes any dialog
    }

    template<typename T> ModalScript &then(std::function<void(T *)> act)
    {
        m_steps.push_back([act](QWidget *modal) {
            auto *dialog = qobject_cast<T *>(modal);
            if (!dialog)
                return false;
            act(dialog);
            return true;
        });
        m_timer.start();
        return *this;
    }

    bool finished() const { return m_steps.empty(); }
    QStringList unexpected; // titles of dialogs that showed after the last step

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        if (m_steps.empty()) {
            unexpected.append(modal->windowTitle());
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            return;
        }
        if (m_steps.front()(modal))
            m_steps.pop_front();
    }

    std::deque<std::function<bool(QWidget *)>> m_steps;
    QTimer m_timer;
};
