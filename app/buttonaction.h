#pragma once

class QAction;
class QAbstractButton;
class QWidget;

// Keeps `action` enabled exactly when `widget` is: the widget's state is the one source.
void followEnabled(QAction *action, QWidget *widget);
// Makes `action` run what `button` runs (a click of the button) and be enabled exactly when
// the button is.
void shareCommand(QAction *action, QAbstractButton *button);
