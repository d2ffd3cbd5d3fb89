#include "savefiledialog.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

SaveFileDialog::SaveFileDialog(QWidget *parent, const QString &caption)
    : QFileDialog(parent, caption)
{
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
}

void SaveFileDialog::accept()
{
    const QStringList files = selectedFiles();
    const QFileInfo chosen(files.isEmpty() ? QString() : files.constFirst());
    if (testOption(DontConfirmOverwrite) || !chosen.isSymLink() || !chosen.isFile()) {
        QFileDialog::accept(); // asks as it always does, naming the file
        return;
    }
    const QString target = QDir::toNativeSeparators(chosen.canonicalFilePath());
    if (QMessageBox::warning(this, windowTitle(),
                             tr("%1 is a link to %2, which already exists.\nDo you want to "
                                "replace %2?")
                                 .arg(chosen.fileName(), target),
                             QMessageBox::Yes | QMessageBox::No,
                             QMessageBox::No) != QMessageBox::Yes)
        return;
    setOption(DontConfirmOverwrite, true); // asked already
    QFileDialog::accept();
    setOption(DontConfirmOverwrite, false);
}
