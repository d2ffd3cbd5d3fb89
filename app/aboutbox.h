#pragma once

#include <QString>

class QWidget;

// The text of the About box: version, what a strobe disc does, licence and Qt versions.
QString aboutText();
// Shows the About box over `parent`, modally.
void showAbout(QWidget *parent);
