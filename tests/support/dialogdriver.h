/*
 * Queues replies to text-input dialogs on a ModalScript, whose timer runs them once the dialog is
 * up. Call answer() before the code that opens the dialog, then read the public fields afterwards;
 * each further dialog overwrites them.
 */
#pragma once

#include "modalscript.h"

#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// Answers the next text-input dialog as a user does, and records what it showed.
class InputDialogDriver
{
public:
    enum class Answer { TypeThenOk, Ok, Cancel, Escape };

    // The queued step keeps its own copy of the text but points back to this driver, so the driver
    // must stay alive and in place until the step has run.
    void answer(Answer how, const QString &text = {})
    {
        m_script.then<QInputDialog>([this, how, text](QInputDialog *dialog) {
            // All fields are read before the switch, since the click or key there can close the
            // dialog and the hint would then no longer count as visible.
            caption = dialog->windowTitle();
            prompt = dialog->labelText();
            shownText = dialog->textValue();
            const auto *note = dialog->findChild<QLabel *>(QStringLiteral("hint"));
            hint = note ? note->text() : QString();
            hintBelowField =
                note && note->isVisible() && note->y() > dialog->findChild<QLineEdit *>()->y();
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

    // Also true when no answer was ever queued.
    bool answered() const { return m_script.finished(); }
    QString caption;
    QString prompt;
    QString shownText;
    QString hint;                // the line below the field, if any
    bool hintBelowField = false; // shown, and below the field

private:
    ModalScript m_script;
};
