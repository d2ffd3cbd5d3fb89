#pragma once

#include <QApplication>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// Answers the next modal text-input dialog the way a user does, from a timer that runs
// inside the dialog's own event loop. Records what the dialog showed.
class InputDialogDriver : public QObject
{
public:
    enum class Answer { TypeThenOk, Ok, Cancel, Escape };

    // Arms the driver; it acts once, when the dialog has shown.
    void answer(Answer how, const QString &text = {})
    {
        m_how = how;
        m_text = text;
        answered = false;
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, &InputDialogDriver::poll, Qt::UniqueConnection);
        m_timer.start();
    }

    bool answered = false;
    QString caption;
    QString prompt;
    QString shownText;

private:
    void poll()
    {
        auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        m_timer.stop();
        caption = dialog->windowTitle();
        prompt = dialog->labelText();
        shownText = dialog->textValue();
        auto *edit = dialog->findChild<QLineEdit *>();
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        switch (m_how) {
        case Answer::TypeThenOk:
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            QTest::keyClicks(edit, m_text);
            [[fallthrough]];
        case Answer::Ok:
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
            break;
        case Answer::Cancel:
            QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
            break;
        case Answer::Escape:
            QTest::keyClick(edit, Qt::Key_Escape);
            break;
        }
        answered = true;
    }

    QTimer m_timer;
    Answer m_how = Answer::Ok;
    QString m_text;
};
