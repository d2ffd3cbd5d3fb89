#include "discdrawing.h"
#include "discsize.h"
#include "guides.h"
#include "recordingsurface.h"
#include "ringplan.h"
#include "ruler.h"
#include "titles.h"

#include <QTest>

using Op = RecordingSurface::Op;
using strobe::Colour;
using strobe::DiscExtras;
using strobe::Lamp;
using strobe::LampKind;
using strobe::Selection;

Q_DECLARE_METATYPE(Selection)
Q_DECLARE_METATYPE(DiscExtras)
Q_DECLARE_METATYPE(strobe::PixelBox)

namespace {

strobe::DiscDescription discFor(const Selection &selection)
{
    return {selection, 0,
            strobe::withLamp(strobe::strobeTypeTexts().value(selection.type), selection)};
}

QList<RecordingSurface::Call> record(const Selection &selection, int size, int dpi,
                                     const DiscExtras &extras, RecordingSurface &surface)
{
    strobe::DrawDisc(surface, size, dpi, discFor(selection), extras);
    return surface.calls();
}

bool sameCall(const RecordingSurface::Call &a, const RecordingSurface::Call &b)
{
    return a.op == b.op && a.args == b.args && a.text == b.text && a.pen == b.pen &&
           a.brush == b.brush && a.fontSize == b.fontSize;
}

// Whether every call of `plain` comes in `decorated`, in the same order.
bool isSubsequence(const QList<RecordingSurface::Call> &plain,
                   const QList<RecordingSurface::Call> &decorated)
{
    qsizetype at = 0;
    for (const RecordingSurface::Call &call : decorated)
        if (at < plain.size() && sameCall(plain[at], call))
            ++at;
    return at == plain.size();
}

// The box of a circle about `across` wide on the square's centre: as far from each edge as
// from the opposite one.
QList<int> box(int size, int across)
{
    const int from = (size - across) / 2;
    return {from, from, size - from, size - from};
}

bool overlaps(const strobe::PixelBox &a, const strobe::PixelBox &b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

} // namespace

// The guides, rulers and legend drawn over a disc, as the calls they make on the surface.
class TestGuides : public QObject
{
    Q_OBJECT

private slots:
    void extrasOnlyAddCalls_data();
    void extrasOnlyAddCalls();
    void guideGeometry_data();
    void guideGeometry();
    void rulerTicks_data();
    void rulerTicks();
    void cornerRulers_data();
    void cornerRulers();
    void marginRulers_data();
    void marginRulers();
    void legendText_data();
    void legendText();
    void legendUnderTheSpeedsLine();
    void diameters_data();
    void diameters();
};

void TestGuides::extrasOnlyAddCalls_data()
{
    QTest::addColumn<Selection>("selection");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<DiscExtras>("extras");
    QTest::addColumn<bool>("adds"); // whether the extras add calls

    const Selection single{strobe::Rpm45, 50, false};
    const Selection both{strobe::Rpm33And45, 50, true};
    const Selection fine{strobe::Rpm45, 50, false, Lamp{LampKind::Led, 0}, true};
    for (const auto &[name, extras] : {std::pair{"guides", DiscExtras{true, false}},
                                       std::pair{"legend", DiscExtras{false, true}},
                                       std::pair{"both", DiscExtras{true, true}}}) {
        // The recording surface's text is 7 pixels a character at every size: in the
        // window's white centre its legend fits only at 1 point, far under the 1.4 mm below
        // which the line is left out, so the legend alone adds nothing there.
        QTest::addRow("45 rpm, window, %s", name) << single << 472 << 0 << extras << extras.guides;
        QTest::addRow("45 rpm, file, %s", name) << single << 4096 << 600 << extras << true;
        QTest::addRow("33.3 and 45 dual, file, %s", name) << both << 4096 << 600 << extras << true;
        QTest::addRow("fine LED ring, file, %s", name) << fine << 4096 << 600 << extras << true;
    }
}

// The disc's own calls stay as they are, in their order; the extras only add to them and
// leave the surface's state as the disc alone leaves it.
void TestGuides::extrasOnlyAddCalls()
{
    QFETCH(Selection, selection);
    QFETCH(int, size);
    QFETCH(int, dpi);
    QFETCH(DiscExtras, extras);
    QFETCH(bool, adds);

    RecordingSurface plainSurface;
    RecordingSurface decoratedSurface;
    const auto plain = record(selection, size, dpi, {}, plainSurface);
    const auto decorated = record(selection, size, dpi, extras, decoratedSurface);
    QCOMPARE(decorated.size() > plain.size(), adds);
    QVERIFY(isSubsequence(plain, decorated));
    QCOMPARE(decoratedSurface.pen(), plainSurface.pen());
    QCOMPARE(decoratedSurface.brush(), plainSurface.brush());
    QCOMPARE(decoratedSurface.FontSize(), plainSurface.FontSize());
    // Nothing is drawn outside the disc's square.
    for (const RecordingSurface::Call &call : decorated)
        if (call.op != Op::TextOut)
            for (const int value : call.args.mid(0, 4))
                QVERIFY(value >= 0 && value <= size);
}

void TestGuides::guideGeometry_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("rim");            // width of the cutting rim
    QTest::addColumn<QList<int>>("circles"); // the large hole's circle across, where it fits
    QTest::addColumn<int>("spindle");        // the disc's own spindle circle, the hole line
    QTest::addColumn<int>("halfWidth");      // of the cross's bars
    QTest::addColumn<int>("reach");          // of the cross from the middle

    // 0.3 mm rounded up; 38.2 mm, 0.05 mm and 22.1 mm rounded. One hole line: the spindle
    // circle, with no 7.24 mm circle 0.06 mm beside it.
    QTest::newRow("4096 at 600 dpi") << 4096 << 600 << 8 << QList<int>{902} << 168 << 1 << 522;
    // 27 pixels across in 472: the spindle circle's own box is a pixel off the centre.
    QTest::newRow("window at 96 dpi") << 472 << 96 << 2 << QList<int>{144} << 27 << 1 << 84;
    QTest::newRow("175 mm at 1200 dpi")
        << 8267 << 1200 << 15 << QList<int>{1805} << 337 << 2 << 1044;
    // The white centre reaches 287 pixels from the middle: no room for the large hole, and
    // the cross stops short of the ring.
    QTest::newRow("1024 at 600 dpi") << 1024 << 600 << 8 << QList<int>{} << 168 << 1 << 286;
}

void TestGuides::guideGeometry()
{
    QFETCH(int, size);
    QFETCH(int, dpi);
    QFETCH(int, rim);
    QFETCH(QList<int>, circles);
    QFETCH(int, spindle);
    QFETCH(int, halfWidth);
    QFETCH(int, reach);

    RecordingSurface surface;
    const auto calls = record({strobe::Rpm45, 50, false}, size, dpi, {true, false}, surface);

    // The white disc, then the rim: a black disc and a white one inside it.
    QCOMPARE(calls[0].args, (QList<int>{0, 0, size, size}));
    QCOMPARE(calls[1].args, (QList<int>{0, 0, size, size}));
    QCOMPARE(calls[1].brush, Colour::Black);
    QCOMPARE(calls[2].args, (QList<int>{rim, rim, size - rim, size - rim}));
    QCOMPARE(calls[2].brush, Colour::White);
    QCOMPARE(calls[2].pen, Colour::White);
    QCOMPARE(calls[3].op, Op::Pie);

    // After the ring: the hole circles, the spindle circle again, the two bars of the cross.
    const QList<RecordingSurface::Call> ellipses = surface.callsOf(Op::Ellipse);
    QCOMPARE(ellipses.size(), 5 + circles.size() + 1);
    // Every centre circle lies on the rings' centre.
    for (qsizetype i = 0; i < circles.size(); ++i) {
        QCOMPARE(ellipses[5 + i].args, box(size, circles[i]));
        QCOMPARE(ellipses[5 + i].pen, Colour::Black);
        QCOMPARE(ellipses[5 + i].brush, Colour::White);
    }
    // The hole line, filled white over the spindle circle the ring drew: where that one's
    // box is a pixel off the centre, it lies inside the hole line and is hidden.
    QCOMPARE(ellipses.last().args, box(size, spindle));
    QCOMPARE(ellipses[4].args.mid(0, 2), ellipses.last().args.mid(0, 2));

    const QList<RecordingSurface::Call> bars = surface.callsOf(Op::FillRect);
    QCOMPARE(bars.size(), 2);
    const int c = size / 2;
    QCOMPARE(bars[0].args, (QList<int>{c - reach, c - halfWidth, c + reach, c + halfWidth}));
    QCOMPARE(bars[1].args, (QList<int>{c - halfWidth, c - reach, c + halfWidth, c + reach}));
    QCOMPARE(bars[0].brush, Colour::Black);
}

void TestGuides::rulerTicks_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("span");               // pixels from the first tick to the last
    QTest::addColumn<QList<int>>("tickLengths"); // of the first ticks, in pixels
    QTest::addColumn<QStringList>("numbers");

    const int mm = int(strobe::RulerUnit::Millimetre);
    const int inch = int(strobe::RulerUnit::Inch);
    // 2.5, 1.2, 1.2, 1.2, 1.2, 1.8 mm at 600 dpi; 2362.2 pixels in 100 mm.
    QTest::newRow("100 mm at 600 dpi")
        << mm << 100 << 600 << 2362 << QList<int>{59, 28, 28, 28, 28, 43}
        << QStringList{"0", "10", "20", "30", "40", "50", "60", "70", "80", "90", "100", "mm"};
    // 2.5, 1.0, 1.3, 1.0, 1.6, 1.0, 1.3, 1.0, 2.0 mm.
    QTest::newRow("4 in at 600 dpi")
        << inch << 4 << 600 << 2400 << QList<int>{59, 24, 31, 24, 38, 24, 31, 24, 47}
        << QStringList{"0", "1", "2", "3", "4", "in"};
    QTest::newRow("20 mm at 1200 dpi")
        << mm << 20 << 1200 << 945 << QList<int>{118, 57, 57} << QStringList{"0", "10", "20", "mm"};
}

void TestGuides::rulerTicks()
{
    QFETCH(int, unit);
    QFETCH(int, length);
    QFETCH(int, dpi);
    QFETCH(int, span);
    QFETCH(QList<int>, tickLengths);
    QFETCH(QStringList, numbers);

    RecordingSurface surface(96, 96, 31);
    const strobe::Ruler ruler{strobe::RulerUnit(unit), length};
    strobe::drawRuler(surface, {ruler, 100, 50}, dpi, dpi, 5);

    const QList<RecordingSurface::Call> rects = surface.callsOf(Op::FillRect);
    const int ticks = unit == int(strobe::RulerUnit::Millimetre) ? length : 16 * length;
    QCOMPARE(rects.size(), 1 + ticks + 1); // the base line and every tick
    const auto middle = [](const RecordingSurface::Call &tick) {
        return (tick.args[0] + tick.args[2]) / 2.0;
    };
    QCOMPARE(middle(rects[1]), 100.0);
    QCOMPARE(middle(rects.last()) - middle(rects[1]), double(span));
    for (qsizetype k = 0; k < tickLengths.size(); ++k) {
        QCOMPARE(rects[1 + k].args[1], 50);
        QCOMPARE(rects[1 + k].args[3] - 50, tickLengths[k]);
        QCOMPARE(rects[1 + k].brush, Colour::Black);
    }
    QStringList written;
    for (const RecordingSurface::Call &text : surface.callsOf(Op::TextOut)) {
        written.append(text.text);
        QCOMPARE(text.fontSize, 5);
        QCOMPARE(text.brush, Colour::White);
    }
    QCOMPARE(written, numbers);
    QCOMPARE(surface.FontSize(), 31);
    QCOMPARE(surface.brush(), Colour::White);
}

void TestGuides::cornerRulers_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("millimetres"); // 0: none fits
    QTest::addColumn<int>("inches");

    QTest::newRow("4096 at 600 dpi") << 4096 << 600 << 50 << 2;
    QTest::newRow("8192 at 600 dpi") << 8192 << 600 << 100 << 4;
    QTest::newRow("4096 at 300 dpi") << 4096 << 300 << 100 << 4;
    QTest::newRow("2048 at 600 dpi") << 2048 << 600 << 20 << 0;
    QTest::newRow("1024 at 600 dpi") << 1024 << 600 << 0 << 0;
}

void TestGuides::cornerRulers()
{
    QFETCH(int, size);
    QFETCH(int, dpi);
    QFETCH(int, millimetres);
    QFETCH(int, inches);

    RecordingSurface surface;
    const QList<strobe::PlacedRuler> placed = strobe::cornerRulers(surface, size, dpi, dpi, 5);
    QList<strobe::Ruler> expected;
    if (millimetres)
        expected.append({strobe::RulerUnit::Millimetre, millimetres});
    if (inches)
        expected.append({strobe::RulerUnit::Inch, inches});
    QList<strobe::Ruler> rulers;
    for (const strobe::PlacedRuler &ruler : placed) {
        rulers.append(ruler.ruler);
        // Along the top edge, in its corner, half a millimetre in.
        const strobe::PixelBox box = strobe::rulerBox(surface, ruler.ruler, dpi, dpi, 5);
        const int inset = qRound(0.5 * dpi / 25.4);
        QCOMPARE(ruler.y, inset);
        if (ruler.ruler.unit == strobe::RulerUnit::Millimetre)
            QCOMPARE(ruler.x + box.left, inset);
        else
            QCOMPARE(ruler.x + box.right, size - inset);
    }
    QCOMPARE(rulers, expected);
}

void TestGuides::marginRulers_data()
{
    QTest::addColumn<strobe::PixelBox>("page");
    QTest::addColumn<strobe::PixelBox>("disc");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("below"); // the first lies below the disc, else above or beside

    // Pages of 200 x 290 mm at 600 dpi.
    const strobe::PixelBox portrait{0, 0, 4724, 6850};
    const strobe::PixelBox landscape{0, 0, 6850, 4724};
    QTest::newRow("filled portrait page")
        << portrait << strobe::PixelBox{0, 0, 4724, 4724} << 2 << true;
    QTest::newRow("175 mm centred")
        << portrait << strobe::PixelBox{295, 1358, 4429, 5492} << 2 << true;
    QTest::newRow("disc at the bottom")
        << portrait << strobe::PixelBox{0, 2126, 4724, 6850} << 2 << false;
    QTest::newRow("filled landscape page")
        << landscape << strobe::PixelBox{0, 0, 4724, 4724} << 0 << false;
    // 6.5 mm of margin below the disc: room for one ruler only, the other goes beside.
    QTest::newRow("one below, one beside")
        << strobe::PixelBox{0, 0, 7100, 4724} << strobe::PixelBox{0, 0, 4500, 4500} << 2 << true;
}

void TestGuides::marginRulers()
{
    QFETCH(strobe::PixelBox, page);
    QFETCH(strobe::PixelBox, disc);
    QFETCH(int, count);
    QFETCH(bool, below);

    RecordingSurface surface;
    const QList<strobe::PlacedRuler> placed =
        strobe::marginRulers(surface, page, disc, 600, 600, 5);
    QCOMPARE(placed.size(), count);
    QList<strobe::PixelBox> boxes;
    const int gap = qRound(3 * 600 / 25.4);
    for (const strobe::PlacedRuler &ruler : placed) {
        strobe::PixelBox box = strobe::rulerBox(surface, ruler.ruler, 600, 600, 5);
        box = {box.left + ruler.x, box.top + ruler.y, box.right + ruler.x, box.bottom + ruler.y};
        QVERIFY(box.left >= page.left && box.right <= page.right && box.top >= page.top &&
                box.bottom <= page.bottom);
        const strobe::PixelBox clearOfDisc{disc.left - gap + 1, disc.top - gap + 1,
                                           disc.right + gap - 1, disc.bottom + gap - 1};
        QVERIFY(!overlaps(box, clearOfDisc));
        for (const strobe::PixelBox &other : boxes)
            QVERIFY(!overlaps(box, other));
        boxes.append(box);
    }
    if (count > 0) {
        QCOMPARE(placed[0].ruler, (strobe::Ruler{strobe::RulerUnit::Millimetre, 100}));
        QCOMPARE(boxes[0].top >= disc.bottom, below);
    }
    if (count > 1)
        QCOMPARE(placed[1].ruler, (strobe::Ruler{strobe::RulerUnit::Inch, 4}));
}

void TestGuides::legendText_data()
{
    QTest::addColumn<Selection>("selection");
    QTest::addColumn<QString>("text");

    QTest::newRow("45 rpm, gap") << Selection{strobe::Rpm45, 50, false}
                                 << "Mains lamp, 100 flashes/s; 133.33 bands: 45.000 rpm";
    QTest::newRow("45 rpm, dual")
        << Selection{strobe::Rpm45, 50, true}
        << "Mains lamp, 100 flashes/s; 133 bands: 45.113 rpm, 134 bands: 44.776 rpm";
    QTest::newRow("33.3 and 45 rpm on 60 Hz")
        << Selection{strobe::Rpm33And45, 60, false}
        << "Mains lamp, 120 flashes/s; 216 bands: 33.333 rpm, 160 bands: 45.000 rpm";
    QTest::newRow("fine ring, LED lamp")
        << Selection{strobe::Rpm45, 50, false, Lamp{LampKind::Led, 0}, true}
        << "LED lamp, 50 flashes/s; 200 bands, 3 a flash: 45.000 rpm";
    QTest::newRow("strobe at 300 flashes/s")
        << Selection{strobe::Rpm45, 60, false, Lamp{LampKind::FixedRate, 300}, false}
        << "Strobe, 300 flashes/s; 400 bands: 45.000 rpm";
}

void TestGuides::legendText()
{
    QFETCH(Selection, selection);
    QFETCH(QString, text);
    QCOMPARE(strobe::legendText(selection, strobe::planDisc(selection, 0)), text);
}

void TestGuides::legendUnderTheSpeedsLine()
{
    const Selection selection{strobe::Rpm45, 50, true};
    RecordingSurface surface;
    record(selection, 4096, 600, {false, true}, surface);
    const QList<RecordingSurface::Call> texts = surface.callsOf(Op::TextOut);
    QCOMPARE(texts.size(), 3);
    const RecordingSurface::Call &legend = texts[2];
    QCOMPARE(legend.text, strobe::legendText(selection, strobe::planDisc(selection, 0)));
    // Small: six tenths of the title's 80 points; half a line under the speeds line.
    QCOMPARE(legend.fontSize, 48);
    QCOMPARE(legend.args,
             (QList<int>{(4096 - 7 * int(legend.text.size())) / 2, 2048 + 4 * 13 + 13 / 2}));
    QCOMPARE(surface.FontSize(), 80);
}

void TestGuides::diameters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("millimetres"); // 0: refused

    QTest::newRow("millimetres") << "175" << 175.0;
    QTest::newRow("with the unit") << "250 mm" << 250.0;
    QTest::newRow("decimals, no blank") << "180.5mm" << 180.5;
    QTest::newRow("inches") << "7in" << 177.8;
    QTest::newRow("inches, blank and capitals") << " 12 IN " << 304.8;
    QTest::newRow("zero") << "0" << 0.0;
    QTest::newRow("negative") << "-7in" << 0.0;
    QTest::newRow("unit alone") << "mm" << 0.0;
    QTest::newRow("other unit") << "7cm" << 0.0;
    QTest::newRow("two units") << "7 in mm" << 0.0;
    QTest::newRow("comma") << "17,5" << 0.0;
}

void TestGuides::diameters()
{
    QFETCH(QString, text);
    QFETCH(double, millimetres);
    const std::optional<double> parsed = strobe::parseDiameter(text);
    QCOMPARE(parsed.has_value(), millimetres > 0);
    if (parsed)
        QCOMPARE(*parsed, millimetres);
}

QTEST_MAIN(TestGuides)
#include "tst_guides.moc"
