#pragma once

#include "pagelayout.h"
#include "selection.h"

#include <functional>

class QPrinter;
class QWidget;

// File > Print Preview...: Qt's print preview of exactly the page Print draws, through the
// same drawing, with the disc's size (filling the page, a record size or any diameter), the
// guides and the legend to choose in its tool bar; `options` keeps the choice. Its own Print
// button runs `print` on the previewed printer, over the preview, which closes once `print`
// says the page went out.
void showPrintPreview(QWidget *parent, QPrinter &printer, const strobe::DiscDescription &disc,
                      output::PrintOptions &options,
                      const std::function<bool(QPrinter &, QWidget *)> &print);
