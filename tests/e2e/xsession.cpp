#include "xsession.h"

#include "runtool.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <X11/Xlib.h>
#include <cstdio>
#include <memory>

namespace xsession {

std::optional<QString> run(const QString &program, const QStringList &arguments, int timeoutMs)
{
    const ProcessRun tool = runProgram(program, arguments, {.timeoutMs = timeoutMs});
    return tool ? std::optional(tool.out) : std::nullopt;
}

// The limit is checked between tries, so a slow xwininfo can carry the call past it, and a limit
// of 0 makes no try at all.
Window findWindow(const QString &title, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        const QString info =
            run(QStringLiteral("xwininfo"), {QStringLiteral("-name"), title}).value_or(QString());
        // The match is case-sensitive, so "Width" does not pick up xwininfo's "Border width". A
        // field that is not there reads as -1.
        const auto field = [&](const char *name) {
            const QRegularExpression re(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(name)));
            const QRegularExpressionMatch match = re.match(info);
            return match.hasMatch() ? match.captured(1).toInt() : -1;
        };
        const QRegularExpressionMatch id =
            QRegularExpression(QStringLiteral("Window id: (0x[0-9a-f]+)")).match(info);
        if (info.contains(QLatin1String("IsViewable")) && id.hasMatch())
            return {id.captured(1).toULong(nullptr, 16),
                    {field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
                     field("Height")}};
        QThread::msleep(100);
    }
    return {};
}

QImage screenshot(const QString &saveAs)
{
    // Taken under a name of this process's own and then moved into place, so that runs side
    // by side (the two scales, or many copies on a loaded machine) never read each other's.
    const QString own = saveAs + QStringLiteral(".%1.png").arg(QCoreApplication::applicationPid());
    if (!run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), own}))
        return {};
    // Loaded before the move: once it has the shared name, another run may replace it.
    const QImage image(own);
    ::rename(QFile::encodeName(own).constData(), QFile::encodeName(saveAs).constData());
    return image;
}

bool click(QPoint screenPos)
{
    // Both steps go in one xdotool call, so the press follows the move directly.
    return run(QStringLiteral("xdotool"),
               {QStringLiteral("mousemove"), QString::number(screenPos.x()),
                QString::number(screenPos.y()), QStringLiteral("click"), QStringLiteral("1")})
        .has_value();
}

bool key(const QString &keys)
{
    return run(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}).has_value();
}

bool type(const QString &text)
{
    // "--" ends the options, so that a text such as "-1, 0, +1" is typed and not parsed.
    return run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"),
                                           QStringLiteral("30"), QStringLiteral("--"), text})
        .has_value();
}

bool closeWindow(unsigned long id)
{
    const std::unique_ptr<Display, int (*)(Display *)> display(XOpenDisplay(nullptr),
                                                               XCloseDisplay);
    if (!display)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = id;
    event.xclient.message_type = XInternAtom(display.get(), "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display.get(), "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With no event mask the event goes to the client that created the window. True means it was
    // sent, not that the window has closed, so the caller has to wait for that.
    const bool sent = XSendEvent(display.get(), id, False, NoEventMask, &event) != 0;
    XFlush(display.get());
    return sent;
}

} // namespace xsession
