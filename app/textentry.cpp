#include "textentry.h"

#include <QBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>

namespace {

constexpr double kHintScale = 0.85; // the hint's type size against the dialog's

} // namespace

std::optional<QString> askText(QWidget *parent, const QString &caption, const QString &prompt,
                               const QString &text, const QString &hint)
{
    QInputDialog dialog(parent);
    dialog.setWindowTitle(caption);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setLabelText(prompt);
    dialog.setTextValue(text);

    // The dialog stacks its prompt, its field and its buttons, laid out when first measured;
    // the hint goes under the field.
    (void)dialog.sizeHint();
    auto *column = qobject_cast<QBoxLayout *>(dialog.layout());
    auto *field = dialog.findChild<QLineEdit *>();
    if (column && field) {
        auto *note = new QLabel(hint, &dialog);
        note->setObjectName(QStringLiteral("hint"));
        QFont small = note->font();
        small.setPointSizeF(small.pointSizeF() * kHintScale);
        note->setFont(small);
        column->insertWidget(column->indexOf(field) + 1, note);
    }

    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}
