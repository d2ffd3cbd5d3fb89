#pragma once

class QWidget;

// Lets the mouse wheel change `widget` only while it has the keyboard focus, so that
// scrolling past a list does not step through its items; a click or Tab gives it focus.
void guardWheel(QWidget *widget);
