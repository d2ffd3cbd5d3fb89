#include "discdrawing.h"
#include "discsession.h"
#include "recordingsurface.h"
#include "titles.h"

#include <QTest>

using Op = RecordingSurface::Op;
using strobe::Colour;
using strobe::DiscDescription;
using strobe::Selection;

namespace {

// The disc of a preset selection as the window makes it, choice by choice.
DiscDescription discFor(const Selection &selection)
{
    strobe::DiscSession session;
    session.chooseMains(selection.mainsHz);
    session.chooseDualRing(selection.dualRing);
    session.chooseType(selection.type);
    return session.disc();
}

// Wedge counts per ring, in drawing order, from consecutive pies on one box.
QList<int> wedgesPerRing(const RecordingSurface &surface)
{
    QList<int> counts;
    QList<int> lastBox;
    for (const auto &call : surface.callsOf(Op::Pie)) {
        const QList<int> box = call.args.mid(0, 4);
        // A new box means a new ring. lastBox starts empty, so the first pie opens a count before
        // counts.last() is touched. Two consecutive rings on the same box would be counted as one.
        if (box != lastBox)
            counts.append(0);
        ++counts.last();
        lastBox = box;
    }
    return counts;
}

} // namespace

class TestDiscDrawing : public QObject
{
    Q_OBJECT

private slots:
    void screenDiscAt96Dpi();
    void imageDiscAt600Dpi();
    void ringsForSelection_data();
    void ringsForSelection();
    void nothingWithoutType();
    void oddSizeCentresOnHalf();
    void fontOnlyGrows();
};

void TestDiscDrawing::screenDiscAt96Dpi()
{
    RecordingSurface surface(96, 96);
    const DiscDescription disc = discFor({strobe::Rpm45, 50, false});
    strobe::DrawDisc(surface, 472, 0, disc);

    const auto &calls = surface.calls();
    QCOMPARE(calls.size(), 1 + 131 + 3);

    // White disc with a black rim.
    QCOMPARE(calls[0].op, Op::Ellipse);
    QCOMPARE(calls[0].args, (QList<int>{0, 0, 472, 472}));
    QCOMPARE(calls[0].pen, Colour::Black);
    QCOMPARE(calls[0].brush, Colour::White);

    const QList<RecordingSurface::Call> pies = surface.callsOf(Op::Pie);
    QCOMPARE(pies.size(), 131);
    for (const auto &pie : pies) {
        QCOMPARE(pie.args.mid(0, 4), (QList<int>{12, 12, 460, 460}));
        QCOMPARE(pie.brush, Colour::Black);
        QCOMPARE(pie.pen, Colour::White);
    }
    QCOMPARE(pies.first().args.mid(4), (QList<int>{258, 707, 269, 706}));
    QCOMPARE(pies.last().args.mid(4), (QList<int>{185, 705, 196, 706}));

    // White centre, then the spindle circle in black.
    const auto &centre = calls[132];
    QCOMPARE(centre.op, Op::Ellipse);
    QCOMPARE(centre.args, (QList<int>{36, 36, 436, 436}));
    QCOMPARE(centre.brush, Colour::White);
    QCOMPARE(centre.pen, Colour::White);
    const auto &spindle = calls[133];
    QCOMPARE(spindle.args, (QList<int>{222, 222, 249, 249}));
    QCOMPARE(spindle.pen, Colour::Black);
    QCOMPARE(spindle.brush, Colour::White);

    // Only the title, centred, three text heights above the middle, at 10 points.
    const auto &title = calls[134];
    QCOMPARE(title.op, Op::TextOut);
    QCOMPARE(title.text, QStringLiteral("45 rpm @ 50 Hz"));
    QCOMPARE(title.args, (QList<int>{(472 - 7 * 14) / 2, 236 - 3 * 13}));
    QCOMPARE(title.fontSize, 10);
    QCOMPARE(strobe::fieldsOf(disc).sRingSpeeds, QStringLiteral("45.113 rpm"));

    QCOMPARE(surface.pen(), Colour::Black);
    QCOMPARE(surface.brush(), Colour::White);
}

void TestDiscDrawing::imageDiscAt600Dpi()
{
    RecordingSurface surface(96, 96); // a fixed resolution overrides the surface's own
    const Selection selection{strobe::Rpm45, 50, true};
    strobe::DrawDisc(surface, 4096, 600, discFor(selection));

    const QList<RecordingSurface::Call> ellipses = surface.callsOf(Op::Ellipse);
    // Rim; ring 0 centre and spindle; ring 1 centre and spindle.
    QCOMPARE(ellipses.size(), 5);
    QCOMPARE(ellipses[1].args, (QList<int>{225, 225, 4096 - 225, 4096 - 225}));
    QCOMPARE(ellipses[2].args, (QList<int>{1964, 1964, 2132, 2132}));
    QCOMPARE(ellipses[3].args, (QList<int>{412, 412, 4096 - 412, 4096 - 412}));

    const QList<RecordingSurface::Call> pies = surface.callsOf(Op::Pie);
    QCOMPARE(pies.size(), 133 + 134);
    QCOMPARE(pies.first().args.mid(0, 4), (QList<int>{75, 75, 4096 - 75, 4096 - 75}));
    QCOMPARE(pies.last().args.mid(0, 4), (QList<int>{262, 262, 4096 - 262, 4096 - 262}));

    const QList<RecordingSurface::Call> texts = surface.callsOf(Op::TextOut);
    QCOMPARE(texts.size(), 2);
    QCOMPARE(texts[0].fontSize, 80);
    QCOMPARE(texts[1].text, QStringLiteral("45.113 rpm, 44.776 rpm"));
    QCOMPARE(texts[1].args, (QList<int>{(4096 - 7 * 22) / 2, 2048 + 3 * 13}));
    QCOMPARE(texts[1].fontSize, 80);
}

void TestDiscDrawing::ringsForSelection_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("hz");
    QTest::addColumn<bool>("dual");
    QTest::addColumn<QList<int>>("wedges");
    QTest::addColumn<QString>("speedsLine"); // empty: no speeds line written

    // Wedges for a full circle are flashes a minute over rpm, with two flashes a mains cycle: 100
    // x 60 / 33.333 = 180. Being whole, it needs one ring even when dual, though dual still adds
    // the speeds line.
    QTest::newRow("exact") << 1 << 50 << false << QList<int>{180} << QString();
    QTest::newRow("exact, dual") << 1 << 50 << true << QList<int>{180}
                                 << QStringLiteral("33.333 rpm");
    QTest::newRow("45 @ 60") << 2 << 60 << false << QList<int>{160} << QString();
    // 6000 / 45 = 133.33 is not whole, so a single ring stops at 131 wedges and leaves a gap; dual
    // draws the whole counts on either side, 133 and 134.
    QTest::newRow("inexact") << 2 << 50 << false << QList<int>{131} << QString();
    QTest::newRow("inexact, dual")
        << 2 << 50 << true << QList<int>{133, 134} << QStringLiteral("45.113 rpm, 44.776 rpm");
    QTest::newRow("78.26 @ 50, dual")
        << 3 << 50 << true << QList<int>{76, 77} << QStringLiteral("78.947 rpm, 77.922 rpm");
    QTest::newRow("78.26 @ 60, dual")
        << 3 << 60 << true << QList<int>{92} << QStringLiteral("78.261 rpm");
    QTest::newRow("both @ 50") << 4 << 50 << false << QList<int>{180, 131} << QString();
    QTest::newRow("both @ 50, dual") << 4 << 50 << true << QList<int>{180, 133, 134}
                                     << QStringLiteral("33.333 rpm, 45.113 rpm, 44.776 rpm");
    QTest::newRow("both @ 60") << 4 << 60 << false << QList<int>{216, 160} << QString();
    QTest::newRow("both @ 60, dual")
        << 4 << 60 << true << QList<int>{216, 160} << QStringLiteral("33.333 rpm, 45.000 rpm");
}

void TestDiscDrawing::ringsForSelection()
{
    QFETCH(int, type);
    QFETCH(int, hz);
    QFETCH(bool, dual);
    QFETCH(QList<int>, wedges);
    QFETCH(QString, speedsLine);

    RecordingSurface surface;
    const Selection selection{type, hz, dual};
    const DiscDescription disc = discFor(selection);
    strobe::DrawDisc(surface, 472, 0, disc);

    QCOMPARE(wedgesPerRing(surface), wedges);
    const QList<RecordingSurface::Call> texts = surface.callsOf(Op::TextOut);
    QCOMPARE(texts.size(), speedsLine.isEmpty() ? 1 : 2);
    QCOMPARE(texts[0].text, strobe::withMains(strobe::strobeTypeTexts().value(type), hz));
    QCOMPARE(texts[0].text, strobe::fieldsOf(disc).sTitle);
    if (!speedsLine.isEmpty())
        QCOMPARE(texts[1].text, speedsLine);
}

void TestDiscDrawing::nothingWithoutType()
{
    RecordingSurface surface;
    strobe::DiscSession session;
    session.chooseDualRing(true);
    session.chooseType(strobe::Rpm45);
    session.chooseType(strobe::NoType);
    strobe::DrawDisc(surface, 472, 0, session.disc());
    QVERIFY(surface.calls().isEmpty());
    QCOMPARE(strobe::fieldsOf(session.disc()).sRingSpeeds, QString());
}

void TestDiscDrawing::oddSizeCentresOnHalf()
{
    RecordingSurface surface;
    strobe::DrawDisc(surface, 473, 0, discFor({strobe::Rpm45, 50, false}));
    const auto calls = surface.calls();
    QCOMPARE(calls.first().args, (QList<int>{0, 0, 473, 473}));
    // Wedge 1 points from c = 236: sin(2pi/133.3) * 473 = 22.28, cos * 473 = 472.47.
    QCOMPARE(surface.callsOf(Op::Pie).first().args.mid(4, 2), (QList<int>{258, 708}));
    QCOMPARE(surface.callsOf(Op::Ellipse)[2].args, (QList<int>{223, 223, 250, 250}));
}

void TestDiscDrawing::fontOnlyGrows()
{
    const Selection selection{strobe::Rpm33, 50, false};
    for (const auto &[start, dpi, expected] : {std::tuple{12, 0, 12}, {6, 0, 10}, {12, 150, 24}}) {
        RecordingSurface surface(96, 96, start);
        strobe::DrawDisc(surface, 472, dpi, discFor(selection));
        QCOMPARE(surface.callsOf(Op::TextOut).first().fontSize, expected);
    }
}

QTEST_APPLESS_MAIN(TestDiscDrawing)
#include "tst_discdrawing.moc"
