#pragma once

#include "pagelayout.h"
#include "selection.h"

#include <QMetaObject>
#include <functional>

class QPrinter;
class QWidget;

// Connects `take` to every new value of the disc previewed, until the connection it answers
// is broken.
using DiscFollower = std::function<QMetaObject::Connection(
    const std::function<void(const strobe::DiscDescription &)> &take)>;

// File > Print Preview...: Qt's print preview of exactly the page Print draws, through the
// same drawing, with the disc's size (filling the page, a record size or any diameter), the
// guides and the legend to choose in its tool bar; `options` keeps the choice. It shows `disc`
// and then each new value `follow` hands it, as the window's disc changes. Its own Print
// button runs `print` on the previewed printer, over the preview, which closes once `print`
// says the page went out.
void showPrintPreview(QWidget *parent, QPrinter &printer, const strobe::DiscDescription &disc,
                      output::PrintOptions &options,
                      const std::function<bool(QPrinter &, QWidget *)> &print,
                      const DiscFollower &follow);
