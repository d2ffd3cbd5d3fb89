#pragma once

#include <QFileDialog>

// A dialog for choosing a file to save to. When the chosen name is a symbolic link to a file
// that exists, the question whether to replace it names the file the link points at, which is
// the one that is replaced.
class SaveFileDialog : public QFileDialog
{
    Q_OBJECT

public:
    SaveFileDialog(QWidget *parent, const QString &caption);

    void accept() override;
};
