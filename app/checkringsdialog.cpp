#include "checkringsdialog.h"

#include "checkrings.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

constexpr double kHintScale = 0.85; // the hint's type size against the dialog's
constexpr int kLineCharacters = 64; // width of the wrapped lines

} // namespace

CheckRingsDialog::CheckRingsDialog(QWidget *parent, bool on, const QString &listText, Judge judge)
    : QDialog(parent), m_judge(std::move(judge))
{
    setWindowTitle(QStringLiteral("Speed-check rings"));
    auto *column = new QVBoxLayout(this);
    // The dialog takes the height its wrapped lines need, also once a problem shows.
    column->setSizeConstraint(QLayout::SetFixedSize);

    m_draw = new QCheckBox(QStringLiteral("&Draw speed-check rings"), this);
    m_draw->setObjectName(QStringLiteral("draw"));
    m_draw->setChecked(on);
    column->addWidget(m_draw);

    auto *explain = new QLabel(QStringLiteral("One ring for each deviation from the selected "
                                              "speed, labelled with it: the ring that stands "
                                              "still names the platter's speed."),
                               this);
    explain->setWordWrap(true);
    explain->setFixedWidth(explain->fontMetrics().averageCharWidth() * kLineCharacters);
    column->addWidget(explain);

    auto *form = new QFormLayout;
    m_list = new QLineEdit(listText, this);
    m_list->setObjectName(QStringLiteral("deviations"));
    auto *prompt = new QLabel(QStringLiteral("De&viations (%):"), this);
    prompt->setBuddy(m_list);
    form->addRow(prompt, m_list);
    column->addLayout(form);

    auto *hint = new QLabel(strobe::checkListHint(), this);
    hint->setObjectName(QStringLiteral("hint"));
    QFont small = hint->font();
    small.setPointSizeF(small.pointSizeF() * kHintScale);
    hint->setFont(small);
    column->addWidget(hint);

    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("problem"));
    m_problem->setWordWrap(true);
    m_problem->setFixedWidth(explain->width());
    m_problem->hide();
    column->addWidget(m_problem);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CheckRingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CheckRingsDialog::reject);
    // Editing the list means the rings are wanted.
    connect(m_list, &QLineEdit::textEdited, m_draw, [this] { m_draw->setChecked(true); });

    m_list->setFocus();
    m_list->selectAll();
}

QString CheckRingsDialog::listText() const
{
    return m_list->text();
}

void CheckRingsDialog::accept()
{
    if (!m_draw->isChecked()) {
        m_on = false;
        m_deviations.clear();
        QDialog::accept();
        return;
    }
    const auto parsed = strobe::parseCheckList(m_list->text());
    QString problem;
    if (const auto *why = std::get_if<QString>(&parsed)) {
        problem = *why;
        problem[0] = problem[0].toUpper();
    } else if (m_judge) {
        problem = m_judge(std::get<std::vector<double>>(parsed));
    }
    if (!problem.isEmpty()) {
        QApplication::beep();
        m_problem->setText(problem + QLatin1Char('.'));
        m_problem->show();
        m_list->setFocus();
        return;
    }
    m_on = true;
    m_deviations = std::get<std::vector<double>>(parsed);
    QDialog::accept();
}
