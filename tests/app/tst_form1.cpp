#include "comboclick.h"
#include "formtest.h"
#include "identity.h"
#include "ringprobe.h"
#include "titles.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// Mid-band radii of rings 0, 1 and 2 at 96 dpi around the centre of the 472-pixel disc.
constexpr double kRingRadius[] = {212, 182, 152};
const QPointF kCentre(236, 236);

class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class TestForm1 : public QObject, private FormTest
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startUp();
    void layoutAndTexts();
    void textsReadableInFull();
    void dualRingToggle();
    void switchTo60Hz();
    void bothSpeeds();
    void changesDrawAtOnceAndRepaintsAlike();

private:
    QList<int> wedgeCounts(int rings) const
    {
        const QImage image = paintBox();
        QList<int> counts;
        for (int ring = 0; ring < rings; ++ring)
            counts.append(int(ringprobe::darkRuns(image, kCentre, kRingRadius[ring]).size()));
        return counts;
    }
    // Whether anything is written in the band of rows where the speeds line goes.
    bool speedsLineShown() const
    {
        const QImage image = paintBox();
        for (int y = 236 + 20; y < 236 + 80; ++y)
            if (ringprobe::darkInRow(image, y, 120, 352))
                return true;
        return false;
    }
};

void TestForm1::init()
{
    QVERIFY(openForm());
}

void TestForm1::cleanup()
{
    closeForm();
}

void TestForm1::startUp()
{
    QCOMPARE(form->windowTitle(),
             QStringLiteral("Ringlume v" RINGLUME_VERSION "  (https://ringlume.org)"));
    const QImage icon = form->windowIcon().pixmap(32, 32).toImage();
    QCOMPARE(icon.size(), QSize(32, 32));
    QVERIFY(ringprobe::isDark(icon.pixel(16, 26))); // the band just right of straight down
    QCOMPARE(form->disc().sTitle, QStringLiteral("45 rpm @ 50 Hz"));
    QCOMPARE(child<QComboBox>("cbType")->currentIndex(), 2);
    QCOMPARE(child<QComboBox>("cbHz")->currentIndex(), 0);
    QVERIFY(child<QComboBox>("cbHz")->isEnabled());
    QVERIFY(child<QPushButton>("btnPrint")->isEnabled());
    QVERIFY(child<QPushButton>("btnSave")->isEnabled());
    QVERIFY(!child<QCheckBox>("cbDoubleRing")->isChecked());
    QCOMPARE(form->disc().sRingSpeeds, QStringLiteral("45.113 rpm"));

    // One ring of 131 wedges, its gap at the bottom; no speeds line.
    const QList<ringprobe::Run> runs = ringprobe::darkRuns(paintBox(), kCentre, kRingRadius[0]);
    QCOMPARE(runs.size(), 131);
    const ringprobe::Gap gap = ringprobe::widestGap(runs);
    QVERIFY2(gap.from > 345 && gap.from + gap.width > 360 && gap.width > 5,
             qPrintable(QStringLiteral("gap from %1 over %2").arg(gap.from).arg(gap.width)));
    QCOMPARE(wedgeCounts(2)[1], 0);
    QVERIFY(!speedsLineShown());
}

void TestForm1::layoutAndTexts()
{
    QCOMPARE(form->size(), QSize(473, 529));
    QCOMPARE(form->minimumSize(), form->maximumSize());
    QCOMPARE(form->palette().color(QPalette::Window), QColor(Qt::white));

    const QList<std::pair<const char *, QRect>> places{
        {"Panel1", {0, 0, 473, 57}},        {"Label1", {8, 11, 68, 13}},
        {"cbType", {83, 8, 161, 21}},       {"cbHz", {251, 8, 73, 21}},
        {"btnPrint", {328, 6, 67, 25}},     {"btnSave", {400, 6, 67, 25}},
        {"cbDoubleRing", {8, 32, 295, 19}}, {"PaintBox1", {0, 57, 473, 472}}};
    for (const auto &[name, place] : places)
        QCOMPARE(child<QWidget>(name)->geometry(), place);

    auto *type = child<QComboBox>("cbType");
    QStringList items;
    for (int i = 0; i < type->count(); ++i)
        items.append(type->itemText(i));
    QCOMPARE(items, strobe::strobeTypeTexts());
    auto *hz = child<QComboBox>("cbHz");
    QCOMPARE(hz->count(), 2);
    QCOMPARE(hz->itemText(0), QStringLiteral("50 Hz"));
    QCOMPARE(hz->itemText(1), QStringLiteral("60 Hz"));
    QCOMPARE(child<QLabel>("Label1")->text(), QStringLiteral("Strobe type:"));
    QCOMPARE(child<QPushButton>("btnPrint")->text(), QStringLiteral("Print..."));
    QCOMPARE(child<QPushButton>("btnSave")->text(), QStringLiteral("Save..."));
    QCOMPARE(child<QCheckBox>("cbDoubleRing")->text(),
             QStringLiteral("Dual ring strobe (if precise speed is not possible)"));

    // Tab order: type, mains, print, save, dual ring, and round again.
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    type->setFocus();
    QStringList order;
    for (int i = 0; i < 6; ++i) {
        order.append(QApplication::focusWidget()->objectName());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(order,
             (QStringList{"cbType", "cbHz", "btnPrint", "btnSave", "cbDoubleRing", "cbType"}));
}

void TestForm1::textsReadableInFull()
{
    for (const char *name : {"Label1", "cbDoubleRing"}) {
        auto *w = child<QWidget>(name);
        QVERIFY2(w->sizeHint().width() <= w->width(), name);
    }
    // A button's size hint has a style minimum; its caption needs only a small margin.
    for (const char *name : {"btnPrint", "btnSave"}) {
        auto *button = child<QPushButton>(name);
        QVERIFY2(button->fontMetrics().horizontalAdvance(button->text()) + 12 <= button->width(),
                 name);
    }
    for (const char *name : {"cbType", "cbHz"}) {
        auto *combo = child<QComboBox>(name);
        for (int i = 0; i < combo->count(); ++i) {
            combo->setCurrentIndex(i);
            QVERIFY2(combo->sizeHint().width() <= combo->width() ||
                         combo->fontMetrics().horizontalAdvance(combo->itemText(i)) + 40 <=
                             combo->width(),
                     qPrintable(combo->itemText(i)));
        }
    }
    // The row does not overlap.
    QVERIFY(child<QWidget>("Label1")->geometry().right() < child<QWidget>("cbType")->x());
    QVERIFY(child<QWidget>("cbType")->geometry().right() < child<QWidget>("cbHz")->x());
    QVERIFY(child<QWidget>("cbHz")->geometry().right() < child<QWidget>("btnPrint")->x());
}

void TestForm1::dualRingToggle()
{
    clickDualRing();
    QVERIFY(child<QCheckBox>("cbDoubleRing")->isChecked());
    QCOMPARE(wedgeCounts(3), (QList<int>{133, 134, 0}));
    QCOMPARE(form->disc().sRingSpeeds, QStringLiteral("45.113 rpm, 44.776 rpm"));
    QVERIFY(speedsLineShown());

    clickDualRing();
    QVERIFY(!child<QCheckBox>("cbDoubleRing")->isChecked());
    QCOMPARE(wedgeCounts(2), (QList<int>{131, 0}));
    QVERIFY(!speedsLineShown());
}

void TestForm1::switchTo60Hz()
{
    QVERIFY(chooseItem(child<QComboBox>("cbHz"), 1));
    QCOMPARE(form->disc().sTitle, QStringLiteral("45 rpm @ 60 Hz"));
    const QList<ringprobe::Run> runs = ringprobe::darkRuns(paintBox(), kCentre, kRingRadius[0]);
    QCOMPARE(runs.size(), 160);
    QVERIFY(ringprobe::widestGap(runs).width < 2); // no gap: every pitch is 2.25 degrees
}

void TestForm1::bothSpeeds()
{
    QVERIFY(chooseItem(child<QComboBox>("cbType"), strobe::Rpm33And45));
    QCOMPARE(form->disc().sTitle, QStringLiteral("33.3 and 45 rpm @ 50 Hz"));
    QCOMPARE(wedgeCounts(3), (QList<int>{180, 131, 0}));

    clickDualRing();
    QCOMPARE(wedgeCounts(3), (QList<int>{180, 133, 134}));
    QCOMPARE(form->disc().sRingSpeeds, QStringLiteral("33.333 rpm, 45.113 rpm, 44.776 rpm"));
}

void TestForm1::changesDrawAtOnceAndRepaintsAlike()
{
    auto *box = child<QWidget>("PaintBox1");
    PaintCounter counter;
    box->installEventFilter(&counter);
    clickDualRing();
    // Painted inside the click handler, before the event loop runs again.
    QCOMPARE(counter.paints, 1);

    const QImage first = paintBox();
    box->update();
    QTest::qWait(20);
    QCOMPARE(paintBox(), first);
    box->removeEventFilter(&counter);
}

QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
