#include "comboclick.h"
#include "formtest.h"
#include "modalscript.h"
#include "ringprobe.h"
#include "runtool.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

namespace {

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
    script.then<QFileDialog>([name](QFileDialog *dialog) {
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        edit->selectAll();
        QTest::keyClicks(edit, name);
        QTest::keyClick(edit, Qt::Key_Return);
    });
    if (expectMessage)
        script.then<QMessageBox>([&message](QMessageBox *box) {
            message = box->text();
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
    QTest::mouseClick(child<QPushButton>("btnSave"), Qt::LeftButton);
    if (!script.finished())
        qWarning("the save did not show the dialogs it should have");
    if (!script.unexpected.isEmpty())
        qWarning() << "unexpected dialogs:" << script.unexpected;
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
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QTest::keyClicks(edit, dir->filePath("disc")); // the dialog adds ".bmp"
        QTest::keyClick(edit, Qt::Key_Return);
    });
    QTest::mouseClick(child<QPushButton>("btnSave"), Qt::LeftButton);
    QVERIFY(script.finished());
    QVERIFY(script.unexpected.isEmpty());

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

    const ToolRun exported =
        runTool(QStringLiteral(EXPORTER),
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
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QTest::keyClicks(edit, dir->filePath("disc.bmp"));
        QTest::keyClick(edit, Qt::Key_Escape);
    });
    QTest::mouseClick(child<QPushButton>("btnSave"), Qt::LeftButton);
    QVERIFY(script.finished());
    QVERIFY(script.unexpected.isEmpty());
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
    const ToolRun mount = runTool("mount", {"-t", "tmpfs", "-o", "size=1m", "tmpfs", folder});
    if (!mount)
        QSKIP(qPrintable("this machine does not allow mounting a tmpfs: " + mount.err));
    const auto unmount = qScopeGuard([&] { runTool("umount", {folder}); });

    {
        QFile old(QDir(folder).filePath("disc.bmp"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(300 * 1024, 'x')); // the new file is 2 MiB: it cannot fit
    }
    checkFailedSaveKeeps(folder, QStringLiteral("No space left on device"));
}

void TestSave::unwritableFolderKeepsTheOldFile()
{
    // Root writes anywhere unless the folder is immutable; anyone else is held by its mode.
    const QString folder = dir->filePath("locked");
    QVERIFY(QDir().mkpath(folder));
    {
        QFile old(QDir(folder).filePath("disc.bmp"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older disc");
    }
    if (geteuid() == 0) {
        const ToolRun lock = runTool("chattr", {"+i", folder});
        if (!lock)
            QSKIP(qPrintable("this file system does not allow chattr +i: " + lock.err));
    } else {
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    }
    const auto unlock = qScopeGuard([&] {
        if (geteuid() == 0)
            runTool("chattr", {"-i", folder});
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    checkFailedSaveKeeps(folder, geteuid() == 0 ? QStringLiteral("Operation not permitted")
                                                : QStringLiteral("Permission denied"));
}

QTEST_MAIN(TestSave)
#include "tst_save.moc"
