#pragma once

#include "presets.h"

#include <QDialog>
#include <functional>
#include <vector>

class QListWidget;
class QPushButton;

// File > Manage presets…: the presets in a list, to rename or delete one at a time. Each
// change is kept at once through `store`, which says why it could not be (empty when kept).
class PresetsDialog : public QDialog
{
    Q_OBJECT

public:
    using Store = std::function<QString(const std::vector<NamedPreset> &)>;

    PresetsDialog(QWidget *parent, std::vector<NamedPreset> presets, Store store);

    // The presets as the dialog leaves them.
    const std::vector<NamedPreset> &presets() const { return m_presets; }

private:
    void renameChosen();
    void deleteChosen();
    // Keeps `changed` if `store` can; false, with a message, when it cannot.
    bool keep(std::vector<NamedPreset> changed);
    void showList(int current);

    std::vector<NamedPreset> m_presets;
    Store m_store;
    QListWidget *m_list = nullptr;
    QPushButton *m_rename = nullptr;
    QPushButton *m_delete = nullptr;
};
