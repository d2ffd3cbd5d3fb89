// The least a Qt program that writes text does: starts on the offscreen platform and draws
// one line of text. The memory sweep starts where this still runs.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QImage image(64, 16, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.drawText(0, 12, QStringLiteral("45 rpm"));
    return 0;
}
