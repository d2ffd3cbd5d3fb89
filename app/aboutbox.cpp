/*
 * Puts the program's name, version, home page and Qt versions into one piece of rich text and
 * shows it in a message box over the caller's window.
 */
#include "aboutbox.h"

#include "identity.h"

#include <QMessageBox>

QString aboutText()
{
    // One arg call fills the markers together, so %3 gets the home page in both places. %4 is the
    // Qt built against, %5 the Qt library loaded at run time; they can differ.
    return QStringLiteral(
               "<h3>%1 %2</h3>"
               "<p>Stroboscope discs for checking the speed of a record turntable.</p>"
               "<p>A lamp flashes at a steady rate, twice a cycle on the mains. A ring of "
               "equal black bands on the platter seems to stand still under it when the "
               "platter turns exactly a whole number of bands from one flash to the next, "
               "so the disc shows at a glance whether the speed is right.</p>"
               "<p>Free software under the MIT licence. <a href=\"%3\">%3</a></p>"
               "<p>Built with Qt %4, running on Qt %5.</p>")
        .arg(QStringLiteral(RINGLUME_NAME), QStringLiteral(RINGLUME_VERSION),
             QStringLiteral(RINGLUME_HOMEPAGE), QStringLiteral(QT_VERSION_STR),
             QString::fromLatin1(qVersion()));
}

void showAbout(QWidget *parent)
{
    QMessageBox::about(parent, QStringLiteral("About " RINGLUME_NAME), aboutText());
}
