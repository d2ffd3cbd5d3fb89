#pragma once

#include <QTest>
#include <QWidget>

// A dialog's or a window's child widget by its object name; a test cannot go on without it.
template<typename T> T *field(QWidget *dialog, const char *name)
{
    T *found = dialog->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no %s in the %s", name, dialog->metaObject()->className());
    return found;
}

// Replaces what a field shows with `text`, typed as a user does.
inline void retype(QWidget *edit, const QString &text)
{
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}
