#include "comboclick.h"
#include "formtest.h"
#include "modalscript.h"
#include "ringprobe.h"
#include "runtool.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <unistd.h>

namespace {

// Types `name` into the save dialog and clicks one of its buttons, as a user does. Not
// Return or Escape: the file name completer, filled from another thread, may have its
// list open just then and take the key. The dialog also fills its name field from that
// thread once its folder is read; a name it changed is typed again, as a user would.
void answerSaveDialog(QFileDialog *dialog, const QString &name,
                      QDialogButtonBox::StandardButton button)
{
    auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    const auto typed = [&] {
        return edit->text() == name || edit->text() == QFileInfo(name).fileName();
    };
    for (int attempt = 0; attempt < 5 && !(attempt > 0 && typed()); ++attempt) {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, name);
        QTest::qWait(100); // let the dialog's own updates land before checking
    }
    QVERIFY2(typed(), qPrintable(edit->text()));
    auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QTest::mouseClick(buttons->button(button), Qt::LeftButton);
}

QByteArray digestOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

} // namespace

// Saving through the real save dialog, and what the user sees when it cannot be done.
class TestSave : public QObject, private FormTest
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void savesThroughTheDialog();
    void savingAgainReplaces();
    void exporterWritesTheSameFile();
    void cancelWritesNothing();
    void unknownExtensionIsExplained();
    void fullDiskKeepsTheOldFile();
    void unwritableFolderKeepsTheOldFile();
    void lockedFolderRewritesTheFileInPlace();

private:
    // Clicks Save and types `name` into the save dialog; then answers a message box, if
    // one comes, and returns its text.
    QString saveAs(const QString &name, bool expectMessage = false);
    // An existing file the failed save must leave alone, byte for byte.
    void checkFailedSaveKeeps(const QString &folder, const QString &reason);

    std::unique_ptr<QTemporaryDir> dir;
};

void TestSave::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    QVERIFY(openForm());
}

void TestSave::cleanup()
{
    closeForm();
    dir.reset();
}

QString TestSave::saveAs(const QString &name, bool expectMessage)
{
    ModalScript script;
    QString message;
    script.then<QFileDialog>(
        [name](QFileDialog *dialog) { answerSaveDialog(dialog, name, QDialogButtonBox::Save); });
    if (expectMessage)
        script.thenMessageBox(&message);
    QTest::mouseClick(child<QPushButton>("btnSave"), Qt::LeftButton);
    script.ranAsPlanned("the save");
    return message;
}

void TestSave::savesThroughTheDialog()
{
    clickDualRing();

    ModalScript script;
    script.then<QFileDialog>([this](QFileDialog *dialog) {
        QCOMPARE(dialog->objectName(), QStringLiteral("sdMain"));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Save bitmap file"));
        QCOMPARE(dialog->defaultSuffix(), QStringLiteral("bmp"));
        QCOMPARE(dialog->nameFilters(), QStringList{"Bitmap files (*.bmp)"});
        // The dialog adds ".bmp".
        answerSaveDialog(dialog, dir->filePath("disc"), QDialogButtonBox::Save);
    });
    QTest::mouseClick(child<QPushButton>("btnSave"), Qt::LeftButton);
    QVERIFY(script.ranAsPlanned("the save"));

    const QImage image(dir->filePath("disc.bmp"));
    QCOMPARE(image.size(), QSize(4096, 4096));
    QCOMPARE(image.depth(), 1);
    QCOMPARE(qRound(image.dotsPerMeterX() * 0.0254), 600);
    QCOMPARE(ringprobe::darkRuns(image, {2048, 2048}, 2048 - 150).size(), 133);
    QCOMPARE(ringprobe::darkRuns(image, {2048, 2048}, 2048 - 337).size(), 134);
    // The speeds line under the middle.
    bool speeds = false;
    for (int y = 2048 + 300; y < 2048 + 560 && !speeds; ++y)
        speeds = ringprobe::darkInRow(image, y, 1024, 3072);
    QVERIFY(speeds);
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{"disc.bmp"});
}

void TestSave::savingAgainReplaces()
{
    saveAs(dir->filePath("disc.bmp"));
    QCOMPARE(ringprobe::darkRuns(QImage(dir->filePath("disc.bmp")), {2048, 2048}, 1898).size(),
             131);
    QVERIFY(chooseItem(child<QComboBox>("cbType"), strobe::Rpm33));
    saveAs(dir->filePath("disc.bmp")); // no question: the file is replaced
    QCOMPARE(ringprobe::darkRuns(QImage(dir->filePath("disc.bmp")), {2048, 2048}, 1898).size(),
             180);
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{"disc.bmp"});
}

// A script and the window make the same file for the same selection, byte for byte.
void TestSave::exporterWritesTheSameFile()
{
    QVERIFY(chooseItem(child<QComboBox>("cbType"), strobe::Rpm33And45));
    clickDualRing();
    saveAs(dir->filePath("window.bmp"));

    const ProcessRun exported =
        runProgram(QStringLiteral(EXPORTER),
                   {"--type", "33.3 and 45 rpm", "--dual", dir->filePath("cli.bmp")});
    QVERIFY2(exported, qPrintable(exported.err));
    QFile window(dir->filePath("window.bmp"));
    QFile cli(dir->filePath("cli.bmp"));
    QVERIFY(window.open(QIODevice::ReadOnly) && cli.open(QIODevice::ReadOnly));
    QCOMPARE(window.size(), 62 + 4096 * 4096 / 8);
    QVERIFY(window.readAll() == cli.readAll());
}

void TestSave::cancelWritesNothing()
{
    ModalScript script;
    script.then<QFileDialog>([this](QFileDialog *dialog) {
        answerSaveDialog(dialog, dir->filePath("disc.bmp"), QDialogButtonBox::Cancel);
    });
    QTest::mouseClick(child<QPushButton>("btnSave"), Qt::LeftButton);
    QVERIFY(script.ranAsPlanned("the save"));
    QVERIFY(QDir(dir->path()).isEmpty());
    QCOMPARE(form->disc().sTitle, QStringLiteral("45 rpm @ 50 Hz"));
}

void TestSave::unknownExtensionIsExplained()
{
    const QString message = saveAs(dir->filePath("disc.xyz"), true);
    QVERIFY2(message.contains(QDir::toNativeSeparators(dir->filePath("disc.xyz"))),
             qPrintable(message));
    QVERIFY2(message.contains(".bmp, .png, .pdf, .svg"), qPrintable(message));
    QVERIFY(QDir(dir->path()).isEmpty());
}

void TestSave::checkFailedSaveKeeps(const QString &folder, const QString &reason)
{
    const QString target = QDir(folder).filePath("disc.bmp");
    const QByteArray before = digestOf(target);
    QVERIFY(!before.isEmpty());
    const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    const QString message = saveAs(target, true);
    QVERIFY2(message.contains(QDir::toNativeSeparators(target)), qPrintable(message));
    QVERIFY2(message.contains(reason), qPrintable(message));

    QCOMPARE(digestOf(target), before);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), entries);
    // The window keeps its state.
    QVERIFY(form->isVisible());
    QCOMPARE(child<QComboBox>("cbType")->currentIndex(), int(strobe::Rpm45));
    QCOMPARE(form->disc().sTitle, QStringLiteral("45 rpm @ 50 Hz"));
    QVERIFY(child<QPushButton>("btnSave")->isEnabled());
}

void TestSave::fullDiskKeepsTheOldFile()
{
    if (geteuid() != 0)
        QSKIP("mounting a small file system needs root");
    const QString folder = dir->filePath("small");
    QVERIFY(QDir().mkpath(folder));
    const ProcessRun mount = runProgram("mount", {"-t", "tmpfs", "-o", "size=1m", "tmpfs", folder});
    if (!mount)
        QSKIP(qPrintable("this machine does not allow mounting a tmpfs: " + mount.err));
    const auto unmount = qScopeGuard([&] { runProgram("umount", {folder}); });

    {
        QFile old(QDir(folder).filePath("disc.bmp"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(300 * 1024, 'x')); // the new file is 2 MiB: it cannot fit
    }
    checkFailedSaveKeeps(folder, QStringLiteral("No space left on device"));
}

// Locks the folder and, with `file`, the file in it too; unlocks both when it goes.
// Root writes anywhere unless a thing is immutable; anyone else is held by its mode.
std::optional<QString> lock(const QString &folder, bool file, const QString &name)
{
    const QStringList targets =
        file ? QStringList{QDir(folder).filePath(name), folder} : QStringList{folder};
    for (const QString &target : targets) {
        if (geteuid() == 0) {
            const ProcessRun locked = runProgram("chattr", {"+i", target});
            if (!locked)
                return "this file system does not allow chattr +i: " + locked.err;
        } else if (!QFile::setPermissions(target, QFile::ReadOwner | QFile::ExeOwner)) {
            return QStringLiteral("cannot change the mode of ") + target;
        }
    }
    return std::nullopt;
}

void unlock(const QString &folder, const QString &name)
{
    for (const QString &target : {folder, QDir(folder).filePath(name)}) {
        if (geteuid() == 0)
            runProgram("chattr", {"-i", target});
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

void TestSave::unwritableFolderKeepsTheOldFile()
{
    const QString folder = dir->filePath("locked");
    QVERIFY(QDir().mkpath(folder));
    {
        QFile old(QDir(folder).filePath("disc.bmp"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older disc");
    }
    const auto unlocked = qScopeGuard([&] { unlock(folder, "disc.bmp"); });
    if (const auto problem = lock(folder, true, "disc.bmp"))
        QSKIP(qPrintable(*problem));
    checkFailedSaveKeeps(folder, geteuid() == 0 ? QStringLiteral("Operation not permitted")
                                                : QStringLiteral("Permission denied"));
}

// A folder that takes no new file, holding a file that may be written (a shared folder):
// the file is rewritten where it is.
void TestSave::lockedFolderRewritesTheFileInPlace()
{
    const QString folder = dir->filePath("shared");
    QVERIFY(QDir().mkpath(folder));
    const QString target = QDir(folder).filePath("disc.bmp");
    {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(3 * 1024 * 1024, 'x')); // longer than the new file
    }
    const auto unlocked = qScopeGuard([&] { unlock(folder, "disc.bmp"); });
    if (const auto problem = lock(folder, false, "disc.bmp"))
        QSKIP(qPrintable(*problem));
    QCOMPARE(saveAs(target), QString());
    QCOMPARE(QFileInfo(target).size(), 62 + 4096 * 4096 / 8);
    QCOMPARE(ringprobe::darkRuns(QImage(target), {2048, 2048}, 1898).size(), 131);
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"disc.bmp"});
}

QTEST_MAIN(TestSave)
#include "tst_save.moc"
