#pragma once

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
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

    // Adds a step that reads the next message box into `text` and clicks its OK button.
    ModalScript &thenMessageBox(QString *text)
    {
        return then<QMessageBox>([text](QMessageBox *box) {
            *text = box->text();
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
    }

    bool finished() const { return m_steps.empty(); }
    QStringList unexpected; // titles of dialogs that showed after the last step

    // Whether the script ran exactly: every step taken, no other dialog. A failure is
    // recorded for the running test, naming `what`, so a caller that goes on still fails.
    bool ranAsPlanned(const char *what) const
    {
        if (!finished())
            QTest::qFail(qPrintable(QStringLiteral("%1: %2 step(s) never found their dialog")
                                        .arg(QLatin1String(what))
                                        .arg(m_steps.size())),
                         __FILE__, __LINE__);
        else if (!unexpected.isEmpty())
            QTest::qFail(qPrintable(QStringLiteral("%1: unexpected dialogs %2")
                                        .arg(QLatin1String(what), unexpected.join(", "))),
                         __FILE__, __LINE__);
        return finished() && unexpected.isEmpty();
    }

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        // A dialog is answered once it is on the screen and has the focus, as for a user:
        // until then, a busy machine may still be setting it up.
        if (!modal || !modal->isVisible() || !modal->windowHandle() ||
            !modal->windowHandle()->isExposed() || QApplication::activeWindow() != modal)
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
