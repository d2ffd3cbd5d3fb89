/*
 * Lets the user rename or delete presets, storing each change before showing it. renameChosen and
 * deleteChosen edit a copy of m_presets and give it to keep, which calls m_store and takes the
 * copy over only if that succeeds. showList then refills the list widget from m_presets. Rows and
 * vector positions must stay the same, since the current row is used as the index.
 */
#include "presetsdialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kTitle = QStringLiteral("Manage presets");

} // namespace

PresetsDialog::PresetsDialog(QWidget *parent, std::vector<NamedPreset> presets, Store store)
    : QDialog(parent), m_presets(std::move(presets)), m_store(std::move(store))
{
    setWindowTitle(kTitle);
    auto *column = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("presetList"));
    row->addWidget(m_list);
    auto *side = new QVBoxLayout;
    m_rename = new QPushButton(QStringLiteral("&Rename\u2026"), this);
    m_rename->setObjectName(QStringLiteral("renamePreset"));
    m_delete = new QPushButton(QStringLiteral("&Delete"), this);
    m_delete->setObjectName(QStringLiteral("deletePreset"));
    side->addWidget(m_rename);
    side->addWidget(m_delete);
    side->addStretch();
    row->addLayout(side);
    column->addLayout(row);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    column->addWidget(buttons);

    // Close has the reject role, so this is the signal it sends. It undoes nothing: changes are
    // already stored by then.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_rename, &QPushButton::clicked, this, &PresetsDialog::renameChosen);
    connect(m_delete, &QPushButton::clicked, this, &PresetsDialog::deleteChosen);
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int current) {
        m_rename->setEnabled(current >= 0);
        m_delete->setEnabled(current >= 0);
    });
    showList(0);
}

void PresetsDialog::showList(int current)
{
    m_list->clear();
    for (const NamedPreset &preset : m_presets)
        m_list->addItem(preset.name);
    // After the last of three is deleted, row 2 becomes min(2, 1) = 1, the new last. With no
    // presets left it is -1, which selects nothing.
    m_list->setCurrentRow(std::min(current, m_list->count() - 1));
    // Set here as well because currentRowChanged is not sent when the row stays the same, as with
    // a list that is empty from the start.
    m_rename->setEnabled(m_list->currentRow() >= 0);
    m_delete->setEnabled(m_list->currentRow() >= 0);
}

// On failure m_presets and the list are left as they were, so the dialog goes on showing what was
// last stored.
bool PresetsDialog::keep(std::vector<NamedPreset> changed)
{
    const QString failure = m_store(changed);
    if (!failure.isEmpty()) {
        QMessageBox::critical(this, kTitle, failure);
        return false;
    }
    m_presets = std::move(changed);
    return true;
}

void PresetsDialog::renameChosen()
{
    const int row = m_list->currentRow();
    if (row < 0)
        return;
    bool ok = false;
    const QString typed =
        QInputDialog::getText(this, QStringLiteral("Rename preset"), QStringLiteral("Name:"),
                              QLineEdit::Normal, m_presets[std::size_t(row)].name, &ok);
    if (!ok)
        return;
    // From here on the tidied name counts, both for the comparison and for what is stored.
    const std::optional<QString> name = presetName(typed);
    if (!name) {
        QMessageBox::warning(
            this, kTitle,
            QStringLiteral("A preset's name has 1 to %1 characters.").arg(kMaxPresetName));
        return;
    }
    for (std::size_t i = 0; i < m_presets.size(); ++i) {
        // The preset's own row is passed over, so confirming the name unchanged is not taken for a
        // duplicate.
        if (int(i) != row && m_presets[i].name == *name) {
            QMessageBox::warning(
                this, kTitle,
                QStringLiteral("There is a preset \u201c%1\u201d already.").arg(*name));
            return;
        }
    }
    std::vector<NamedPreset> changed = m_presets;
    changed[std::size_t(row)].name = *name;
    if (keep(std::move(changed)))
        showList(row);
}

void PresetsDialog::deleteChosen()
{
    const int row = m_list->currentRow();
    if (row < 0)
        return;
    const QString name = m_presets[std::size_t(row)].name;
    if (QMessageBox::question(this, kTitle,
                              QStringLiteral("Delete the preset \u201c%1\u201d?").arg(name)) !=
        QMessageBox::Yes)
        return;
    std::vector<NamedPreset> changed = m_presets;
    changed.erase(changed.begin() + row);
    // The same row now holds the preset that followed the deleted one, so that one becomes
    // current.
    if (keep(std::move(changed)))
        showList(row);
}
