#include "filedialog.h"
#include "modalscript.h"
#include "savefiledialog.h"

#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <unistd.h>

// The question before a file is replaced names the file that is: through a symbolic link,
// the one it points at.
class TestSaveFileDialog : public QObject
{
    Q_OBJECT

private slots:
    void linkNamesItsTarget_data();
    void linkNamesItsTarget();
};

void TestSaveFileDialog::linkNamesItsTarget_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("asked"); // the question's start; %1 is the linked file's path
    QTest::newRow("a link") << "link.png"
                            << "link.png is a link to %1, which already exists.\nDo you want to "
                               "replace %1?";
    QTest::newRow("the file itself") << "theirs.png"
                                     << "theirs.png already exists";
}

void TestSaveFileDialog::linkNamesItsTarget()
{
    QFETCH(QString, chosen);
    QFETCH(QString, asked);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = QDir(dir.path()).canonicalPath() + "/theirs.png";
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QCOMPARE(::symlink(QFile::encodeName(target).constData(),
                       QFile::encodeName(dir.filePath("link.png")).constData()),
             0);

    QWidget window; // the dialog's window, as a program's save dialog has one
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    SaveFileDialog dialog(&window, QStringLiteral("Save report"));
    dialog.setDirectory(dir.path());
    QStringList questions;
    const auto answer = [&](QMessageBox::StandardButton button) {
        return [&questions, &dialog, button](QMessageBox *box) {
            questions.append(box->text());
            // The offscreen screen gives the focus back to no window by itself.
            QTimer::singleShot(0, &dialog, [&dialog] { dialog.activateWindow(); });
            QTest::mouseClick(box->button(button), Qt::LeftButton);
        };
    };
    // Clicked from the event loop, not from the script's step: the question that follows
    // runs a loop of its own, in which the script takes its next step.
    bool typed = true;
    const auto save = [&](QFileDialog *files) {
        QTimer::singleShot(0, files, [&typed, files, chosen] {
            typed = answerFileDialog(files, chosen, QDialogButtonBox::Save) && typed;
        });
    };
    // No keeps the dialog open for another name; Yes takes the name as it was chosen.
    ModalScript script;
    script.then<QFileDialog>(save)
        .then<QMessageBox>(answer(QMessageBox::No))
        .then<QFileDialog>(save)
        .then<QMessageBox>(answer(QMessageBox::Yes));
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY(script.ranAsPlanned("save dialog"));
    QVERIFY(typed);
    QCOMPARE(questions.size(), 2);
    for (const QString &question : questions)
        QVERIFY2(question.startsWith(asked.arg(QDir::toNativeSeparators(target))),
                 qPrintable(question));
    QCOMPARE(QFileInfo(dialog.selectedFiles().value(0)).fileName(), chosen);
}

QTEST_MAIN(TestSaveFileDialog)
#include "tst_savefiledialog.moc"
