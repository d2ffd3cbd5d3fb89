#pragma once

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// Types `name` into a file dialog and clicks one of its buttons, as a user does. Not Return
// or Escape: the name completer, filled from another thread, may have its list open just
// then and take the key; a name the dialog changed as its folder was read is typed again.
inline bool answerFileDialog(QFileDialog *dialog, const QString &name,
                             QDialogButtonBox::StandardButton button)
{
    auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (!edit)
        return false;
    const auto typed = [&] {
        return edit->text() == name || edit->text() == QFileInfo(name).fileName();
    };
    for (int attempt = 0; attempt < 5 && !(attempt > 0 && typed()); ++attempt) {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, name);
        QTest::qWait(100);
    }
    auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    if (!typed() || !buttons || !buttons->button(button))
        return false;
    QTest::mouseClick(buttons->button(button), Qt::LeftButton);
    return true;
}
