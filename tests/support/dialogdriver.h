#pragma once

#include "modalscript.h"

#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// Answers the next text-input dialog as a user does, and records what it showed.
class InputDialogDriver
{
public:
    enum class Answer { TypeThenOk, Ok, Cancel, Escape };

    void answer(Answer how, const QString &text = {})
    {
        m_script.then<QInputDialog>([this, how, text](QInputDialog *dialog) {
            caption = dialog->windowTitle();
            prompt = dialog->labelText();
            shownText = dialog->textValue();
            auto *edit = dialog->findChild<QLineEdit *>();
            auto *buttons = dialog->findChild<QDialogButtonBox *>();
            switch (how) {
            case Answer::TypeThenOk:
                edit->selectAll();
                QTest::keyClick(edit, Qt::Key_Delete);
                QTest::keyClicks(edit, text);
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
        });
    }

    bool answered() const { return m_script.finished(); }
    QString caption;
    QString prompt;
    QString shownText;

private:
    ModalScript m_script;
};
