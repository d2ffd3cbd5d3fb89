#include "ringlistdialog.h"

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

RingListDialog::RingListDialog(QWidget *parent, const Kind &kind, bool on, const QString &listText,
                               Judge judge)
    : QDialog(parent), m_kind(kind), m_judge(std::move(judge))
{
    setWindowTitle(kind.title);
    auto *column = new QVBoxLayout(this);
    // The dialog takes the height its wrapped lines need, also once a problem shows.
    column->setSizeConstraint(QLayout::SetFixedSize);

    m_draw = new QCheckBox(kind.draw, this);
    m_draw->setObjectName(QStringLiteral("draw"));
    m_draw->setChecked(on);
    column->addWidget(m_draw);

    auto *explain = new QLabel(kind.explain, this);
    explain->setWordWrap(true);
    explain->setFixedWidth(explain->fontMetrics().averageCharWidth() * kLineCharacters);
    column->addWidget(explain);

    auto *form = new QFormLayout;
    m_list = new QLineEdit(listText, this);
    m_list->setObjectName(QStringLiteral("deviations"));
    auto *prompt = new QLabel(kind.prompt, this);
    prompt->setBuddy(m_list);
    form->addRow(prompt, m_list);
    column->addLayout(form);

    auto *hint = new QLabel(kind.hint, this);
    hint->setObjectName(QStringLiteral("hint"));
    QFont small = hint->font();
    small.setPointSizeF(small.pointSizeF() * kHintScale);
    hint->setFont(small);
    column->addWidget(hint);

    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("problem"));
    m_problem->setWordWrap(true);
    // setFixedWidth() above resized the explanation at once, so its width is already right before
    // any layout has run.
    m_problem->setFixedWidth(explain->width());
    m_problem->hide();
    column->addWidget(m_problem);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &RingListDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &RingListDialog::reject);
    // Editing the list means the rings are wanted.
    connect(m_list, &QLineEdit::textEdited, m_draw, [this] { m_draw->setChecked(true); });

    // With the old list selected, typing replaces it, and that edit also ticks the box.
    m_list->setFocus();
    m_list->selectAll();
}

void RingListDialog::addRow(QWidget *row)
{
    // The cast holds because the constructor installs a QVBoxLayout; the button box must stay its
    // last item. Rows added one after another stand in the order of the calls.
    auto *column = static_cast<QVBoxLayout *>(layout());
    column->insertWidget(column->count() - 1, row); // above the buttons
}

QString RingListDialog::listText() const
{
    return m_list->text();
}

void RingListDialog::refuse(const QString &problem)
{
    QApplication::beep();
    // The full stop is added here, so parsers and judges give their reasons without one.
    m_problem->setText(problem + QLatin1Char('.'));
    m_problem->show();
    m_list->setFocus();
}

void RingListDialog::accept()
{
    if (!m_draw->isChecked()) {
        m_on = false;
        m_values.clear();
        QDialog::accept();
        return;
    }
    const auto parsed = m_kind.parse(m_list->text());
    QString problem;
    if (!parsed) {
        problem = parsed.error().words;
        problem[0] = problem[0].toUpper();
    } else if (m_judge) {
        if (const strobe::Outcome refusal = m_judge(*parsed))
            problem = refusal->words;
    }
    if (!problem.isEmpty()) {
        refuse(problem);
        return;
    }
    m_on = true;
    m_values = *parsed;
    QDialog::accept();
}
