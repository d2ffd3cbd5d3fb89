/*
 * Checks the main form from the outside: its layout and texts, the disc it paints for different
 * choices, and how its lists react to the wheel. Each test gets a form opened by init and closed
 * by cleanup, so choices don't carry over. Most drawing checks take an image of the paint box and
 * count dark runs along circles at fixed radii, then compare the counts with the title and speeds
 * held by the form's disc. Those radii and row limits hold for the 472-pixel disc at 96 dpi.
 */
#include "comboclick.h"
#include "formtest.h"
#include "identity.h"
#include "modalscript.h"
#include "ringprobe.h"
#include "titles.h"

#include <QCheckBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

namespace {

// Mid-band radii of rings 0, 1 and 2 at 96 dpi around the centre of the 472-pixel disc.
constexpr double kRingRadius[] = {212, 182, 152};
const QPointF kCentre(236, 236);

// Counts paint events of the widget it is installed on. It passes the events on, so the widget
// still paints as usual.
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
    void wheelChangesAListOnlyWithFocus_data();
    void wheelChangesAListOnlyWithFocus();

private:
    // Counts the wedges as dark runs along the middle of each ring's band, outermost first; 0
    // means that nothing is drawn there. The argument must not exceed 3, the number of radii in
    // kRingRadius.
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
        // Rows 256 to 315 and columns 120 to 352 surround the space below the centre. The farthest
        // corner is about 140 pixels from the centre, well short of ring 1's mid-band radius of
        // 182, so wedges of the two outer rings aren't taken for text.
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
    // A lamp on 50 Hz mains flashes 100 times a second, or 6000 times a minute, and 6000 / 133 =
    // 45.113. The disc holds this text even though no speeds line is painted for a single ring, as
    // checked at the end.
    QCOMPARE(form->disc().sRingSpeeds, QStringLiteral("45.113 rpm"));

    // One ring of 131 wedges, its gap at the bottom; no speeds line.
    const QList<ringprobe::Run> runs = ringprobe::darkRuns(paintBox(), kCentre, kRingRadius[0]);
    QCOMPARE(runs.size(), 131);
    // An exact 45 rpm needs 6000 / 45 = 133.33 wedges, a pitch of 2.7 degrees. 131 such pitches
    // cover 353.7 degrees and leave the rest as a gap, which must begin after 345 degrees and run
    // past 360, across the zero angle.
    const ringprobe::Gap gap = ringprobe::widestGap(runs);
    QVERIFY2(gap.from > 345 && gap.from + gap.width > 360 && gap.width > 5,
             qPrintable(QStringLiteral("gap from %1 over %2").arg(gap.from).arg(gap.width)));
    QCOMPARE(wedgeCounts(2)[1], 0);
    QVERIFY(!speedsLineShown());
}

void TestForm1::layoutAndTexts()
{
    // The form's client area of 473 x 529 sits right below the menu bar, and the window is
    // exactly as large as the two.
    const int bar = form->menuBar()->height();
    // The bar's height depends on style and font, so it is measured and the other positions are
    // worked out from it.
    QVERIFY(bar > 0);
    QCOMPARE(form->menuBar()->geometry(), QRect(0, 0, 473, bar));
    QVERIFY(!form->statusBar()->isVisible());
    QCOMPARE(form->size(), QSize(473, bar + 529));
    // Equal minimum and maximum sizes mean the user can't resize the window.
    QCOMPARE(form->minimumSize(), form->maximumSize());
    auto *client = child<QWidget>("centralwidget");
    QCOMPARE(client->palette().color(QPalette::Window), QColor(Qt::white));
    QVERIFY(client->autoFillBackground());

    // Places are in client coordinates. The paint box begins at 57, where the panel ends, and 57 +
    // 472 = 529 fills the client height.
    const QList<std::pair<const char *, QRect>> places{
        {"Panel1", {0, 0, 473, 57}},        {"Label1", {8, 11, 68, 13}},
        {"cbType", {83, 8, 161, 21}},       {"cbHz", {251, 8, 73, 21}},
        {"btnPrint", {328, 6, 67, 25}},     {"btnSave", {400, 6, 67, 25}},
        {"cbDoubleRing", {8, 32, 295, 19}}, {"PaintBox1", {0, 57, 473, 472}}};
    for (const auto &[name, place] : places) {
        const QWidget *widget = child<QWidget>(name);
        // Mapped to the client area because geometry() is relative to the direct parent, which
        // need not be the client widget.
        const QRect inClient(widget->mapTo(client, QPoint(0, 0)), widget->size());
        QCOMPARE(inClient, place);
        QCOMPARE(QRect(widget->mapTo(form.get(), QPoint(0, 0)), widget->size()),
                 place.translated(0, bar));
    }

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
    // Without an active window there may be no focus widget, and the loop below dereferences it.
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    type->setFocus();
    QStringList order;
    // Five controls take six steps: the name is noted before Tab is pressed, so the sixth entry
    // shows that the order wraps to the first.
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
        // The 12 pixels are the total for both sides: a button 67 wide has room for a caption of
        // up to 55.
        QVERIFY2(button->fontMetrics().horizontalAdvance(button->text()) + 12 <= button->width(),
                 name);
    }
    for (const char *name : {"cbType", "cbHz"}) {
        auto *combo = child<QComboBox>(name);
        for (int i = 0; i < combo->count(); ++i) {
            combo->setCurrentIndex(i);
            // Either the combo's own hint fits, or the current item's text fits with 40 pixels to
            // spare. For a list 161 wide, the second way allows a text of up to 121.
            QVERIFY2(combo->sizeHint().width() <= combo->width() ||
                         combo->fontMetrics().horizontalAdvance(combo->itemText(i)) + 40 <=
                             combo->width(),
                     qPrintable(combo->itemText(i)));
        }
    }
    // The row does not overlap.
    QVERIFY(child<QWidget>("Label1")->geometry().right() < child<QWidget>("cbType")->x());
    // right() is the last column inside the rectangle, here 83 + 161 - 1 = 243, against 251 for
    // the next control.
    QVERIFY(child<QWidget>("cbType")->geometry().right() < child<QWidget>("cbHz")->x());
    QVERIFY(child<QWidget>("cbHz")->geometry().right() < child<QWidget>("btnPrint")->x());
}

void TestForm1::dualRingToggle()
{
    clickDualRing();
    QVERIFY(child<QCheckBox>("cbDoubleRing")->isChecked());
    // 133.33 wedges can't be drawn evenly, so the two whole numbers around it get a ring each:
    // 6000 / 133 = 45.113 rpm and 6000 / 134 = 44.776 rpm. The trailing 0 shows that there is no
    // third ring.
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
    // At 60 Hz there are 7200 flashes a minute, and 7200 / 45 = 160 is a whole number, so the ring
    // closes evenly.
    QCOMPARE(runs.size(), 160);
    QVERIFY(ringprobe::widestGap(runs).width < 2); // no gap: every pitch is 2.25 degrees
}

void TestForm1::bothSpeeds()
{
    QVERIFY(chooseItem(child<QComboBox>("cbType"), strobe::Rpm33And45));
    QCOMPARE(form->disc().sTitle, QStringLiteral("33.3 and 45 rpm @ 50 Hz"));
    // 33.333 rpm needs 6000 / 33.333 = 180 wedges, a whole number, and takes the outermost ring.
    // The 45 rpm ring with its gap moves one ring inward.
    QCOMPARE(wedgeCounts(3), (QList<int>{180, 131, 0}));

    clickDualRing();
    // Dual ring splits just the speed that has no whole wedge count: 180 stays, while 131 becomes
    // 133 and 134.
    QCOMPARE(wedgeCounts(3), (QList<int>{180, 133, 134}));
    QCOMPARE(form->disc().sRingSpeeds, QStringLiteral("33.333 rpm, 45.113 rpm, 44.776 rpm"));
}

void TestForm1::changesDrawAtOnceAndRepaintsAlike()
{
    auto *box = child<QWidget>("PaintBox1");
    PaintCounter counter;
    // Installed before the click, so the count starts from zero for the change under test.
    box->installEventFilter(&counter);
    clickDualRing();
    // Painted inside the click handler, before the event loop runs again.
    QCOMPARE(counter.paints, 1);

    const QImage first = paintBox();
    box->update();
    // update() just schedules a paint, so the event loop has to run before the second image is
    // taken.
    QTest::qWait(20);
    QCOMPARE(paintBox(), first);
    box->removeEventFilter(&counter);
}

void TestForm1::wheelChangesAListOnlyWithFocus_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<int>("notches"); // toward the end of the list
    QTest::addColumn<int>("index");   // the item shown afterwards
    QTest::addColumn<QString>("title");

    // Four notches from "45 rpm" would pass "Custom rpm" and open its dialog.
    QTest::newRow("type list, no focus") << "cbType" << false << 4 << 2 << "45 rpm @ 50 Hz";
    // One notch moves the type list from index 2 to 3, and the disc's title must follow.
    QTest::newRow("type list, focused") << "cbType" << true << 1 << 3 << "78.26 rpm @ 50 Hz";
    QTest::newRow("mains list, no focus") << "cbHz" << false << 1 << 0 << "45 rpm @ 50 Hz";
    QTest::newRow("mains list, focused") << "cbHz" << true << 1 << 1 << "45 rpm @ 60 Hz";
}

// The wheel turned over a list, as the window system delivers it to whatever is under the
// pointer.
void TestForm1::wheelChangesAListOnlyWithFocus()
{
    QFETCH(QString, list);
    QFETCH(bool, focused);
    QFETCH(int, notches);
    QFETCH(int, index);
    QFETCH(QString, title);

    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    auto *combo = child<QComboBox>(qPrintable(list));
    QWidget *other = child<QWidget>("btnPrint");
    (focused ? static_cast<QWidget *>(combo) : other)->setFocus();
    // Focus can arrive late, and the outcome depends on it, so no wheel event is sent before it is
    // confirmed.
    QVERIFY(QTest::qWaitFor([&] { return (focused ? combo : other)->hasFocus(); }));

    ModalScript script; // records any dialog that opens
    // In form coordinates, because the events go to the form's window and not to the combo.
    const QPointF at = combo->mapTo(form.get(), combo->rect().center());
    for (int i = 0; i < notches; ++i) {
        // An angle delta of 120 is one notch of a common wheel; the negative sign turns it toward
        // the user, which moves a list to later items.
        QWheelEvent wheel(at, form->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // Sent to the window so that Qt itself finds the widget under the position. Sending it
        // straight to the combo would bypass that delivery.
        QApplication::sendEvent(form->windowHandle(), &wheel);
    }
    // Gives a dialog opened by a late event time to appear and be recorded by the script.
    QTest::qWait(50);
    QCOMPARE(combo->currentIndex(), index);
    QCOMPARE(form->disc().sTitle, title);
    QVERIFY2(script.unexpected.isEmpty(), qPrintable(script.unexpected.join(", ")));
    QCOMPARE(combo->hasFocus(), focused); // the wheel gives no focus
}

QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
