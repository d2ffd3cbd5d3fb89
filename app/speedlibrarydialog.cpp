/*
 * Fills a two-column list from strobe::speedLibrary() once, at construction, and reports the
 * choice as a row position. Rows go in by library order and sorting stays off, so a row's position
 * is also its index in the library. The selection drives the OK button through chosen(), which
 * reads the list afresh at each call, so no separate copy of the choice has to be kept in step.
 */
#include "speedlibrarydialog.h"

#include "speedlibrary.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kLineCharacters = 90; // width of the list
constexpr int kRowsShown = 12;

} // namespace

SpeedLibraryDialog::SpeedLibraryDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Speed library"));
    auto *column = new QVBoxLayout(this);
    auto *explain = new QLabel(QStringLiteral("Speeds records were cut at. Choose one to draw "
                                              "its disc as a custom speed is drawn."),
                               this);
    explain->setWordWrap(true);
    column->addWidget(explain);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("speeds"));
    m_list->setColumnCount(2);
    m_list->setHeaderLabels({QStringLiteral("Speed"), QStringLiteral("Where it comes from")});
    m_list->setRootIsDecorated(false);
    m_list->setWordWrap(true);
    m_list->header()->setStretchLastSection(true);
    for (const strobe::LibrarySpeed &speed : strobe::speedLibrary()) {
        auto *row = new QTreeWidgetItem(m_list, {speed.name + QStringLiteral(" rpm"), speed.line});
        row->setToolTip(1, speed.line);
    }
    // Column 0 is sized to its contents, so this comes after the rows are in.
    m_list->resizeColumnToContents(0);
    m_list->setMinimumWidth(fontMetrics().averageCharWidth() * kLineCharacters);
    m_list->setMinimumHeight(fontMetrics().height() * kRowsShown);
    column->addWidget(m_list);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton *ok = buttons->button(QDialogButtonBox::Ok);
    // A new list has no selected row, so OK starts off and the selection handler below switches
    // it.
    ok->setEnabled(false);
    column->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_list, &QTreeWidget::itemSelectionChanged, ok,
            [this, ok] { ok->setEnabled(chosen().has_value()); });
    connect(m_list, &QTreeWidget::itemActivated, this, [this] { accept(); });
    m_list->setFocus();
}

std::optional<int> SpeedLibraryDialog::chosen() const
{
    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return std::nullopt;
    // The list selects one row at a time by default, so the first is the whole selection: the
    // third row gives 2.
    return m_list->indexOfTopLevelItem(selected.first());
}
