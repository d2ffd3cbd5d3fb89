#pragma once

#include <QString>
#include <optional>

class QWidget;

// Asks for one line of text in a modal QInputDialog that starts with `text`, with `hint`
// in smaller type below the field saying what is allowed. Nothing when it is cancelled.
std::optional<QString> askText(QWidget *parent, const QString &caption, const QString &prompt,
                               const QString &text, const QString &hint);
