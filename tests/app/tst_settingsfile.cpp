#include "comboclick.h"
#include "formtest.h"
#include "identity.h"
#include "menuclick.h"
#include "modalscript.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QToolBar>
#include <cerrno>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// What a name is on the disk: the name itself, and what it ends at.
struct Node
{
    bool exists = false;
    mode_t mode = 0;
    dev_t device = 0; // a device's own numbers
    off_t size = 0;
    timespec changed{};
    QByteArray link; // where a symbolic link points

    friend bool operator==(const Node &a, const Node &b)
    {
        return a.exists == b.exists && a.mode == b.mode && a.device == b.device &&
               a.size == b.size && a.changed.tv_sec == b.changed.tv_sec &&
               a.changed.tv_nsec == b.changed.tv_nsec && a.link == b.link;
    }
};

Node nodeAt(const QString &path, bool follow)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info
    {
    };
    if ((follow ? ::stat(name.constData(), &info) : ::lstat(name.constData(), &info)) != 0)
        return {};
    Node node{true, info.st_mode, info.st_rdev, info.st_size, info.st_mtim, {}};
    if (S_ISLNK(info.st_mode)) {
        QByteArray link(4096, '\0');
        const ssize_t length = ::readlink(name.constData(), link.data(), size_t(link.size()));
        node.link = link.left(length);
    }
    return node;
}

QString describe(const Node &node)
{
    return QStringLiteral("%1 mode %2 size %3")
        .arg(node.exists ? "present" : "missing")
        .arg(node.mode, 0, 8)
        .arg(node.size);
}

} // namespace

// The settings file as something other than a settings file: the program starts as usual,
// says why once, and leaves the file as it found it, a device a device.
class TestSettingsFile : public QObject, private FormTest
{
    Q_OBJECT

private slots:
    void cleanup() { closeForm(); }
    void leftAsItIs_data();
    void leftAsItIs();
    void readOnlyIsSaidOnce();

private:
    // File > Print preview, turning the guides over; the window remembers that.
    void turnGuidesOver();
    // Tools > Speed and flutter meter, choosing another tone; the window remembers that.
    QLabel *chooseAnotherTone();
};

void TestSettingsFile::turnGuidesOver()
{
    ModalScript script;
    script.then<QPrintPreviewDialog>([](QPrintPreviewDialog *dialog) {
        auto *bar = dialog->findChild<QToolBar *>();
        auto *guides = dialog->findChild<QAction *>(QStringLiteral("actGuides"));
        QTest::mouseClick(bar->widgetForAction(guides), Qt::LeftButton);
        dialog->reject();
    });
    child<QAction>("actionPrintPreview")->trigger();
    QVERIFY(script.ranAsPlanned("print preview"));
}

QLabel *TestSettingsFile::chooseAnotherTone()
{
    if (!clickMenuItem(form.get(), child<QMenu>("menuTools"),
                       child<QAction>("actionSpeedAndFlutterMeter")))
        return nullptr;
    auto *meter = form->findChild<QWidget *>(QStringLiteral("meterWindow"));
    auto *tone = meter ? meter->findChild<QComboBox *>(QStringLiteral("tone")) : nullptr;
    if (!tone || !QTest::qWaitForWindowExposed(meter) ||
        !chooseItem(tone, (tone->currentIndex() + 1) % tone->count()))
        return nullptr;
    return meter->findChild<QLabel *>(QStringLiteral("message"));
}

void TestSettingsFile::leftAsItIs_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("said");
    QTest::newRow("a link to a device made here") << "device"
                                                  << "a character device";
    QTest::newRow("a link to /dev/zero") << "zero"
                                         << "it leads to /dev/zero, a character device";
    QTest::newRow("a named pipe") << "fifo"
                                  << "it is a named pipe (FIFO)";
    QTest::newRow("100 MB") << "large"
                            << "a settings file is less than 1 MiB";
    QTest::newRow("a link to nothing") << "dangling"
                                       << "it is a symbolic link that points nowhere";
}

void TestSettingsFile::leftAsItIs()
{
    QFETCH(QString, kind);
    QFETCH(QString, said);
    settings = std::make_unique<PrivateSettings>();
    const QString path = settings->file();
    const QString folder = QFileInfo(path).path();
    QVERIFY(QDir().mkpath(folder));
    const QByteArray name = QFile::encodeName(path);
    const QString target = QDir(folder).filePath(kind == "zero" ? "/dev/zero" : "elsewhere");
    if (kind == "device") {
        // The numbers of /dev/null: a write that reached the device would do no harm.
        if (::mknod(QFile::encodeName(target).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            QSKIP(qPrintable(QStringLiteral("mknod is not permitted here: %1")
                                 .arg(QString::fromLocal8Bit(std::strerror(errno)))));
    } else if (kind == "fifo") {
        QCOMPARE(::mkfifo(name.constData(), 0644), 0);
    } else if (kind == "large") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("[presets]\nsize=0\n") > 0);
        QVERIFY(file.resize(100'000'000));
    }
    if (kind == "device" || kind == "zero" || kind == "dangling")
        QCOMPARE(::symlink(QFile::encodeName(target).constData(), name.constData()), 0);
    const Node before = nodeAt(path, false);
    const Node endBefore = nodeAt(path, true);

    QVERIFY(reopenForm());
    const auto *status = form->findChild<QLabel *>(QStringLiteral("lblStatus"));
    QVERIFY(status && status->isVisible());
    QVERIFY2(status->text().contains(said), qPrintable(status->text()));
    QCOMPARE(form->description().title, QStringLiteral("45 rpm @ 50 Hz")); // the usual start

    // Choices remembered by the meter and the print preview write nothing and say nothing
    // more: the main window has said it.
    const QString told = status->text();
    const QLabel *message = chooseAnotherTone();
    QVERIFY(message);
    QVERIFY2(!message->text().contains(said), qPrintable(message->text()));
    turnGuidesOver();
    QCOMPARE(status->text(), told);
    form.reset();

    const Node after = nodeAt(path, false);
    QVERIFY2(after == before, qPrintable(describe(after)));
    QVERIFY2(nodeAt(path, true) == endBefore, qPrintable(describe(nodeAt(path, true))));
    if (kind == "device")
        QVERIFY(S_ISCHR(nodeAt(target, false).mode));
    // Nothing made beside it: no lock file, no temporary file, no copy.
    const QStringList beside = QDir(folder).entryList(
        {QStringLiteral("*" RINGLUME_APP_ID "*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
    QCOMPARE(beside, QStringList{QFileInfo(path).fileName()});
}

// A settings file that no one may write is read, kept as it is, and said to be read-only
// once, by the first window that would have written it.
void TestSettingsFile::readOnlyIsSaidOnce()
{
    settings = std::make_unique<PrivateSettings>();
    const QString path = settings->file();
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    const QByteArray contents("[printPreview]\ndiameterMm=250\nguides=false\nlegend=true\n");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(contents), contents.size());
    }
    QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0444), 0);

    QVERIFY(reopenForm());
    QCOMPARE(form->printOptions().diameterMm, 250.0); // read as always
    const auto *status = form->findChild<QLabel *>(QStringLiteral("lblStatus"));
    QVERIFY(!status || !status->isVisible());

    const QLabel *message = chooseAnotherTone();
    QVERIFY(message);
    QVERIFY2(message->text().contains("is read-only"), qPrintable(message->text()));
    turnGuidesOver();
    status = form->findChild<QLabel *>(QStringLiteral("lblStatus"));
    const QString shown = status ? status->text() : QString();
    QVERIFY2(!shown.contains("read-only"), qPrintable(shown));
    form.reset();

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), contents);
    QCOMPARE(nodeAt(path, false).mode & 07777, mode_t(0444));
}

QTEST_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
