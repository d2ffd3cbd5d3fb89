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
std::optional<QString> run(const QString &program, const QStringList &arguments, int timeoutMs = 20000);

// The on-screen rectangle of the client area of the window with this exact title, waiting
// up to `timeoutMs` for it to be mapped; an empty rectangle if it never shows.
QRect findWindow(const QString &title, int timeoutMs = 20000);

// The whole screen, as a real user's screenshot tool takes it.
QImage screenshot(const QString &saveAs);

bool click(QPoint screenPos);
bool key(const QString &keys);

} // namespace xsession
