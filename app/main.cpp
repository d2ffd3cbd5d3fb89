#include "form1.h"
#include "identity.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral(RINGLUME_NAME));
    QApplication::setApplicationVersion(QStringLiteral(RINGLUME_VERSION));
    // Lets Wayland panels and X11 task bars link the window to its launcher and icon.
    QApplication::setDesktopFileName(QStringLiteral(RINGLUME_APP_ID));
    TForm1 Form1;
    Form1.show();
    return app.exec();
}
