#include "discdrawing.h"
#include "disclayout.h"
#include "recordingsurface.h"

#include <QTest>

using strobe::Box;
using strobe::DiscDescription;
using strobe::Selection;

Q_DECLARE_METATYPE(Box)

namespace {

DiscDescription disc45(bool dual, const QString &title = QStringLiteral("45 rpm @ 50 Hz"))
{
    return {Selection{strobe::Rpm45, 50, dual}, 0, title};
}

} // namespace

// Where the disc's parts lie, worked by hand from the eighth-of-an-inch unit, the spindle's
// 0.2815 inch and the recording surface's text cells (7 pixels a character, 13 high).
class TestDiscLayout : public QObject
{
    Q_OBJECT

private slots:
    void figures_data();
    void figures();
    void dualRingsAndSpeedsLine();
    void smallestDiscThatHolds_data();
    void smallestDiscThatHolds();
    void drawingReadsTheLayout();
};

void TestDiscLayout::figures_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("surfaceDpi");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<Box>("bands");
    QTest::addColumn<Box>("centre");
    QTest::addColumn<Box>("spindle");
    QTest::addColumn<int>("points");
    QTest::addColumn<QPoint>("title");

    // 96 pixels an inch: unit 12, insets 12 and 36, spindle Trunc(27.02) = 27; the title,
    // 98 x 13, at ((472 - 98) / 2, 236 - 3 x 13), in 10 points.
    QTest::newRow("window, 472 px")
        << 472 << 96 << 0 << Box{12, 12, 460, 460} << Box{36, 36, 436, 436}
        << Box{222, 222, 249, 249} << 10 << QPoint(187, 197);
    // 600 dpi: unit 75, spindle Trunc(168.9) = 168, 10 x Trunc(600 / 75) = 80 points.
    QTest::newRow("file, 4096 px")
        << 4096 << 96 << 600 << Box{75, 75, 4021, 4021} << Box{225, 225, 3871, 3871}
        << Box{1964, 1964, 2132, 2132} << 80 << QPoint(1999, 2009);
    // 2400 dpi: unit 300, spindle Trunc(675.6) = 675, 10 x 32 = 320 points.
    QTest::newRow("file, 16384 px")
        << 16384 << 96 << 2400 << Box{300, 300, 16084, 16084} << Box{900, 900, 15484, 15484}
        << Box{7854, 7854, 8529, 8529} << 320 << QPoint(8143, 8153);
    // A printed page at 1200 dpi, dpi 0: the printer's own unit 150, spindle Trunc(337.8),
    // the font as the page has it (raised to 10 points, no factor).
    QTest::newRow("printed page, 9000 px at 1200 dpi")
        << 9000 << 1200 << 0 << Box{150, 150, 8850, 8850} << Box{450, 450, 8550, 8550}
        << Box{4331, 4331, 4668, 4668} << 10 << QPoint(4451, 4461);
}

void TestDiscLayout::figures()
{
    QFETCH(int, size);
    QFETCH(int, surfaceDpi);
    QFETCH(int, dpi);
    QFETCH(Box, bands);
    QFETCH(Box, centre);
    QFETCH(Box, spindle);
    QFETCH(int, points);
    QFETCH(QPoint, title);

    RecordingSurface surface(surfaceDpi, surfaceDpi);
    const strobe::DiscLayout layout = strobe::layOutDisc(surface, size, dpi, disc45(false));
    QCOMPARE(surface.FontSize(), 8); // measured, not changed
    QVERIFY(surface.calls().isEmpty());
    QCOMPARE(layout.rings.size(), std::size_t(1));
    QCOMPARE(layout.rings[0].bands, bands);
    QCOMPARE(layout.rings[0].centre, centre);
    QCOMPARE(layout.spindle, spindle);
    QCOMPARE(layout.titlePoints, points);
    QCOMPARE(QPoint(layout.title.x, layout.title.y), title);
    QCOMPARE(layout.clearX, size / 2 - centre.x1);
    QVERIFY(!layout.speeds);
    QVERIFY(strobe::centreHolds(layout));
}

// Two rings: the second 3.5 and 5.5 units in (42 and 66 at 96 dpi); the speeds line
// "45.113 rpm, 44.776 rpm", 154 x 13, three text heights under the middle; the legend half a
// line below where a fourth line would be: 236 + 4 x 13 + 6.
void TestDiscLayout::dualRingsAndSpeedsLine()
{
    RecordingSurface surface;
    const strobe::DiscLayout layout = strobe::layOutDisc(surface, 472, 0, disc45(true));
    QCOMPARE(layout.rings.size(), std::size_t(2));
    QCOMPARE(layout.rings[1].bands, (Box{42, 42, 430, 430}));
    QCOMPARE(layout.rings[1].centre, (Box{66, 66, 406, 406}));
    QCOMPARE(layout.rings[0].plan.bands, 133.0);
    QCOMPARE(layout.rings[1].plan.bands, 134.0);
    QVERIFY(layout.speeds);
    QCOMPARE(layout.speeds->text, QStringLiteral("45.113 rpm, 44.776 rpm"));
    QCOMPARE(QPoint(layout.speeds->x, layout.speeds->y), QPoint(159, 275));
    QCOMPARE(layout.legendTop, 294);
    QCOMPARE(layout.legendPoints, 6);
    QCOMPARE(layout.clearX, 170);
}

void TestDiscLayout::smallestDiscThatHolds_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("dual");
    QTest::addColumn<int>("smallest");

    // The title's corners (49, 39) off the middle, 62.6 pixels, inside the centre of radius
    // (size - 72) / 2: 198 holds them (63); at 197 the cell stands half a pixel off (4010.5
    // against 62.5 squared), at 196 the radius is 62.
    QTest::newRow("title, 96 dpi") << 96 << "45 rpm @ 50 Hz" << false << 198;
    // The speeds line's corners (77, 52) off, 92.9 pixels, inside ring 1's centre of radius
    // (size - 132) / 2: 318 (93) holds, 317 (corners 77.5 and 51.5 off, radius 92.5) not.
    QTest::newRow("speeds line, 96 dpi") << 96 << "45 rpm @ 50 Hz" << true << 318;
    // Without a title the spindle binds: 168 pixels must lie inside the centre's box, inset
    // 225, so (size - 168) / 2 > 225: 620. The files' old rule let the circle lie on the
    // bands' edge, down to 618.
    QTest::newRow("spindle, 600 dpi") << 600 << "" << false << 620;
}

void TestDiscLayout::smallestDiscThatHolds()
{
    QFETCH(int, dpi);
    QFETCH(QString, title);
    QFETCH(bool, dual);
    QFETCH(int, smallest);
    RecordingSurface surface(dpi, dpi);
    const auto holds = [&](int size) {
        return strobe::centreHolds(strobe::layOutDisc(surface, size, 0, disc45(dual, title)));
    };
    QVERIFY(holds(smallest));
    QVERIFY(holds(smallest + 1));
    QVERIFY(!holds(smallest - 1));
    QVERIFY(!holds(smallest - 2));
}

// The drawing puts everything where the layout says.
void TestDiscLayout::drawingReadsTheLayout()
{
    RecordingSurface measure;
    const DiscDescription disc = disc45(true);
    const strobe::DiscLayout layout = strobe::layOutDisc(measure, 472, 0, disc);
    RecordingSurface surface;
    strobe::DrawDisc(surface, 472, 0, disc);
    const QList<RecordingSurface::Call> ellipses = surface.callsOf(RecordingSurface::Op::Ellipse);
    const auto box = [](const Box &b) { return QList<int>{b.x1, b.y1, b.x2, b.y2}; };
    // The rim, then per ring its centre and the spindle circle.
    QCOMPARE(ellipses.size(), 5);
    QCOMPARE(ellipses[1].args, box(layout.rings[0].centre));
    QCOMPARE(ellipses[2].args, box(layout.spindle));
    QCOMPARE(ellipses[3].args, box(layout.rings[1].centre));
    const QList<RecordingSurface::Call> texts = surface.callsOf(RecordingSurface::Op::TextOut);
    QCOMPARE(texts.size(), 2);
    QCOMPARE(texts[0].args, (QList<int>{layout.title.x, layout.title.y}));
    QCOMPARE(texts[1].args, (QList<int>{layout.speeds->x, layout.speeds->y}));
    QCOMPARE(surface.callsOf(RecordingSurface::Op::Pie).first().args.mid(0, 4),
             box(layout.rings[0].bands));
}

QTEST_APPLESS_MAIN(TestDiscLayout)
#include "tst_disclayout.moc"
