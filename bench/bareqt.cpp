// A bare Qt process for the benchmark: what starting any Qt program costs. With --load it
// returns before creating the application (the libraries are loaded before main); with
// --font it also measures a line of text in the disc's font, as every disc's title does.
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <cstring>

int main(int argc, char *argv[])
{
    const char *mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "--load") == 0)
        return 0;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (std::strcmp(mode, "--font") == 0) {
        QFont font(QStringLiteral("MS Sans Serif"), 80);
        font.setStyleHint(QFont::SansSerif);
        return QFontMetrics(font).horizontalAdvance(QStringLiteral("45 rpm @ 50 Hz")) > 0 ? 0 : 1;
    }
    return 0;
}
