#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>

// Talks to the X server of $DISPLAY from outside the program under test, with the
// standard X tools: find a window, take a screenshot, move the mouse, type.
namespace xsession {

// Runs a tool to completion; returns its standard output, or nothing when it failed.
std::optional<QString> run(const QString &program, const QStringList &arguments,
                           int timeoutMs = 20000);

struct Window
{
    unsigned long id = 0;
    QRect client; // on-screen rectangle of the client area
};

// The window with this exact title, waiting up to `timeoutMs` for it to be mapped; an
// empty rectangle if it never shows.
Window findWindow(const QString &title, int timeoutMs = 20000);

// Asks the window to close, as a window manager's close button does.
bool closeWindow(unsigned long id);

// The whole screen, as a real user's screenshot tool takes it.
QImage screenshot(const QString &saveAs);

bool click(QPoint screenPos);
bool key(const QString &keys);
// Types `text` into the window that has the keyboard, a character at a time.
bool type(const QString &text);

} // namespace xsession
