#pragma once

#include <QMessageBox>
#include <QString>
#include <exception>

// Runs a command's work; anything it throws is shown to the user instead of leaving the
// slot (Qt cannot carry an exception through its event loop).
template<typename Work> void guarded(QWidget *window, const QString &title, Work work)
{
    try {
        work();
    } catch (const std::exception &e) {
        QMessageBox::critical(window, title, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        QMessageBox::critical(window, title, QStringLiteral("An unexpected error occurred."));
    }
}
