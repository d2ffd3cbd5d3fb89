#pragma once

#include <QDialog>
#include <optional>

class QTreeWidget;

// Lists the speed library, a speed and its line in each row; OK chooses the selected one.
class SpeedLibraryDialog : public QDialog
{
    Q_OBJECT

public:
    explicit SpeedLibraryDialog(QWidget *parent);

    // The index in strobe::speedLibrary() of the speed chosen; nothing while none is.
    std::optional<int> chosen() const;

private:
    QTreeWidget *m_list = nullptr;
};
