#include "checkrings.h"
#include "exportoptions.h"

#include <QFile>
#include <QTest>

namespace {

// The message of a refused command line, or an empty string when the parser returned anything
// else. The table has no empty message, so a line that is wrongly accepted still fails its row.
QString parsedError(const QStringList &arguments)
{
    QString help;
    // The program's name has to come first, as in argv; without it the first real argument would
    // stand in its place.
    const ParsedCommandLine parsed =
        parseCommandLine(QStringList{"ringlume-export"} + arguments, &help);
    // get_if gives a pointer into parsed, or null for another alternative. The message is returned
    // by value, so it outlives parsed.
    const auto *error = std::get_if<UsageError>(&parsed);
    return error ? error->message : QString();
}

// Everything a request holds, for comparing two of them.
QString described(const ExportRequest &r)
{
    // A field added to the request has to be added here as well, or sameRequest cannot see that
    // two requests differ in it. Doubles are written with 17 significant digits, enough to tell
    // any two different values apart; with the default of 6, 50 and 50.00001 would both read 50.
    QStringList parts{
        QStringLiteral("type %1 hz %2 dual %3 fine %4 lamp %5/%6 check %7")
            .arg(r.selection.type)
            .arg(r.selection.mainsHz)
            .arg(r.selection.dualRing)
            .arg(r.selection.fineRings)
            .arg(int(r.selection.lamp.kind))
            .arg(r.selection.lamp.rate, 0, 'g', 17)
            .arg(r.selection.checkRings.size()),
        QStringLiteral("rpm %1 title %2 file %3 info %4")
            .arg(r.customRpm, 0, 'g', 17)
            .arg(r.title, r.file)
            .arg(r.info),
        QStringLiteral("size %1 dpi %2 guides %3 legend %4")
            .arg(r.options.size)
            .arg(r.options.dpi)
            .arg(r.options.extras.guides)
            .arg(r.options.extras.legend),
    };
    // The count of the rings is in the first line already; their values follow here in the order
    // held, so the same rings in another order count as a difference.
    for (const double deviation : r.selection.checkRings)
        parts.append(QString::number(deviation, 'g', 17));
    // An absent drift adds no line, which keeps it apart from a drift of 0. The ring is compared
    // only together with a drift.
    if (r.drift)
        parts.append(QStringLiteral("drift %1 on %2").arg(*r.drift, 0, 'g', 17).arg(r.driftRing));
    // The same holds for frames: no line without --simulate, otherwise the error, the pulse and
    // then one line for each moment.
    if (r.simulate) {
        parts.append(QStringLiteral("simulate %1 flash %2")
                         .arg(r.simulate->speedError, 0, 'g', 17)
                         .arg(r.simulate->flashMs, 0, 'g', 17));
        for (const double seconds : r.simulate->seconds)
            parts.append(QString::number(seconds, 'g', 17));
    }
    return parts.join(u'\n');
}

// The request of an accepted command line, or nothing. A refusal is logged here, because the
// caller's QVERIFY would only say that a request is missing and not why.
std::optional<ExportRequest> parsedRequest(const QStringList &arguments)
{
    QString help;
    const ParsedCommandLine parsed =
        parseCommandLine(QStringList{"ringlume-export"} + arguments, &help);
    if (const auto *request = std::get_if<ExportRequest>(&parsed))
        return *request;
    if (const auto *error = std::get_if<UsageError>(&parsed))
        qWarning() << error->message;
    return std::nullopt;
}

} // namespace

// The exporter's command line, read in this process: every usage error in one table.
class TestExportOptions : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the _data slot of the same name: it fills the table first, then
    // the test runs once for each row. Renaming one of the two breaks the pair.
    void refused_data();
    void refused();
    void sameRequest_data();
    void sameRequest();
    void everyOptionIsInTheManual();
};

void TestExportOptions::refused_data()
{
    QTest::addColumn<QStringList>("arguments");
    // How the message begins; one that ends in a new line is the whole message.
    QTest::addColumn<QString>("message");

    // The disc and the file.
    {
        QTest::newRow("no file") << QStringList{} << "FILE: missing";
        QTest::newRow("two files") << QStringList{"a.bmp", "b.bmp"} << "FILE: one file only";
        QTest::newRow("unknown extension")
            << QStringList{"a.xyz"}
            << "FILE: cannot write \"a.xyz\"; use one of .bmp, .png, "
               ".pdf, .svg";
        QTest::newRow("unknown option")
            << QStringList{"--colour", "a.bmp"} << "Unknown option 'colour'";
        QTest::newRow("type") << QStringList{"--type", "7", "a.bmp"}
                              << "--type: unknown strobe type \"7\"; use 0 to 6 or one of";
        QTest::newRow("hz") << QStringList{"--hz", "55", "a.bmp"}
                            << "--hz: \"55\" is not a mains frequency; use 50 or 60";
        QTest::newRow("size") << QStringList{"--size", "63", "a.bmp"}
                              << "--size: \"63\" is not a whole number from 64 to 16384";
        QTest::newRow("dpi") << QStringList{"--dpi", "4801", "a.bmp"}
                             << "--dpi: \"4801\" is not a whole number from 75 to 4800";
        QTest::newRow("rpm without its type")
            << QStringList{"--rpm", "45", "a.bmp"} << "--rpm: only for --type \"Custom rpm\"";
        QTest::newRow("bands without its type")
            << QStringList{"--type", "5", "--bands", "9", "a.bmp"}
            << "--bands: only for --type \"Custom no of bands\"";
        QTest::newRow("slow") << QStringList{"--type", "5", "--rpm", "9.99", "a.bmp"}
                              << "--rpm: \"9.99\" is refused: the speed is below 10 rpm";
        QTest::newRow("fast") << QStringList{"--type", "5", "--rpm", "500.01", "a.bmp"}
                              << "--rpm: \"500.01\" is refused: the speed is above 500 rpm";
        QTest::newRow("comma") << QStringList{"--type", "5", "--rpm", "45,5", "a.bmp"}
                               << "--rpm: \"45,5\" is refused: not a number";
        QTest::newRow("too many bands") << QStringList{"--type", "6", "--bands", "501", "a.bmp"}
                                        << "--bands: \"501\" is refused: more than 500 bands";
        QTest::newRow("no bands") << QStringList{"--type", "6", "--bands", "0", "a.bmp"}
                                  << "--bands: \"0\" is refused: a disc needs at least one band";
        QTest::newRow("negative bands")
            << QStringList{"--type", "6", "--bands", "-1", "a.bmp"}
            << "--bands: \"-1\" is refused: a disc needs at least one band";
        QTest::newRow("largest number of bands")
            << QStringList{"--type", "6", "--bands", "$7FFFFFFF", "a.bmp"}
            << "--bands: \"$7FFFFFFF\" is refused: more than 500 bands";
        QTest::newRow("bands past 32 bits")
            << QStringList{"--type", "6", "--bands", "2147483648", "a.bmp"}
            << "--bands: \"2147483648\" is refused: not a whole number that fits in 32 bits";
        // Formats Qt writes, but not faithfully: each is refused with the whole list.
        for (const char *name :
             {"a.wbmp", "a.ico", "a.cur", "a.icns", "a.webp", "a.xpm", "a.xbm", "a.ppm", "a.pgm"})
            QTest::addRow("%s", name)
                << QStringList{name}
                << QStringLiteral("FILE: cannot write \"%1\"; use one of .bmp, "
                                  ".png, .pdf, .svg, .tif, .tiff, .jpg, .jpeg, "
                                  ".pbm\n")
                       .arg(name);
        QTest::newRow("rings past the centre")
            << QStringList{"--size", "512", "--dpi", "600", "--type", "4", "--dual", "a.png"}
            << "--size: 512 pixels at --dpi 600 is too small for this disc: its rings would cover "
               "the spindle circle or the text; use --size ";
        QTest::newRow("no size holds it")
            << QStringList{"--type", "5",    "--rpm", QString(250, u'0') + "45",
                           "--dpi",  "4800", "a.png"}
            << "--size: 4096 pixels at --dpi 4800 is too small for this disc: its rings would "
               "cover "
               "the spindle circle or the text; no size up to 16384 holds it at this dpi";
    }
    // Speed-check rings and drift.
    {
        const QString rule =
            "; use percent from -10 to +10, separated by commas, with a point as the "
            "decimal separator";
        QTest::newRow("two speeds") << QStringList{"--type", "4", "--check", "1", "a.png"}
                                    << "--check: \"33.3 and 45 rpm\" has two speeds; speed-check "
                                       "rings are for a disc of one" +
                                           QStringLiteral("\n");
        QTest::newRow("too far") << QStringList{"--check", "-1,12", "a.png"}
                                 << "--check: \"12\" lies outside -10 to +10" + rule +
                                        QStringLiteral("\n");
        QTest::newRow("comma decimal")
            << QStringList{"--check", "0,5,0,5", "a.png"}
            << "--check: \"0\" is given twice" + rule + QStringLiteral("\n");
        QTest::newRow("eight on the file") << QStringList{"--check", "-4,-3,-2,-1,0,1,2,3", "a.png"}
                                           << "--check: 8 speed-check rings do not fit on a disc "
                                              "of 4096 pixels at 600 dpi with the "
                                              "title \u201c45 rpm @ 50 Hz\u201d: at most 7 do" +
                                                  QStringLiteral("\n");
        QTest::newRow("six on the window's size")
            << QStringList{"--check", "-3,-2,-1,0,1,2", "--size", "472", "--dpi", "96", "--info"}
            << "--check: 6 speed-check rings do not fit on a disc of 472 pixels at 96 dpi with the "
               "title \u201c45 rpm @ 50 Hz\u201d: at most 5 do" +
                   QStringLiteral("\n");
        // Lists longer than any disc takes are refused by their length, before their items are
        // read: each item here would pass on its own.
        const auto list = [](int count, double first, double step) {
            QStringList items;
            for (int i = 0; i < count; ++i)
                items.append(QString::number(first + i * step, 'f', 3));
            return items.join(u',');
        };
        QTest::newRow("10 000 speeds")
            << QStringList{"--speeds", list(10000, 8, 0.049), "a.png"}
            << "--speeds: 10000 speeds are more than one disc takes: give at most 64;";
        QTest::newRow("65 deviations")
            << QStringList{"--check", list(65, -0.32, 0.01), "a.png"}
            << "--check: 65 deviations are more than one disc takes: give at most 64;";
        QTest::newRow("10 000 moments")
            << QStringList{"--simulate", "1", "--at", list(10000, 0, 1), "a.png"}
            << "--at: 10000 moments are more than one run makes: give at most 1000 frames\n";
        QTest::newRow("1001 moments")
            << QStringList{"--simulate", "1", "--at", list(1001, 0, 1), "a.png"}
            << "--at: 1001 moments are more than one run makes: give at most 1000 frames\n";
        QTest::newRow("ring alone") << QStringList{"--ring", "1", "--info"}
                                    << "--ring: only with --drift" + QStringLiteral("\n");
        QTest::newRow("drift without seconds")
            << QStringList{"--drift", "3"}
            << "--drift: \"3\" is not BANDS/SECONDS; give the bands that passed and the seconds "
               "(above 0) they took, as -3/12 for 3 bands against the rotation in 12 s" +
                   QStringLiteral("\n");
        QTest::newRow("drift in no time")
            << QStringList{"--drift", "3/0"}
            << "--drift: \"3/0\" is not BANDS/SECONDS; give the bands that passed and the seconds "
               "(above 0) they took, as -3/12 for 3 bands against the rotation in 12 s" +
                   QStringLiteral("\n");
        QTest::newRow("drift past a standstill")
            << QStringList{"--dual", "--drift", "-150/1", "--ring", "2"}
            << "--drift: \"-150/1\" would mean a platter standing still or turning backwards: ring "
               "2 drifts less than 100 bands a second against the rotation" +
                   QStringLiteral("\n");
        QTest::newRow("fine ring stopped")
            << QStringList{"--fine", "--drift", "-3000/10", "--info"}
            << "--drift: \"-3000/10\" would mean a platter standing still or turning backwards: "
               "ring 1 drifts less than 300 bands a second against the rotation" +
                   QStringLiteral("\n");
        QTest::newRow("no such ring")
            << QStringList{"--drift", "1/2", "--ring", "2"}
            << "--ring: \"2\" is not a whole number from 1 to 1" + QStringLiteral("\n");
    }
    // Lamps and true sizes.
    {
        const QString lamp =
            "is not a lamp; use mains, led or a rate of 1 to 10000 flashes a second";
        QTest::newRow("lamp name") << QStringList{"--lamp", "xenon", "a.png"}
                                   << "--lamp: \"xenon\" " + lamp + QStringLiteral("\n");
        QTest::newRow("rate too low") << QStringList{"--lamp", "0.5", "a.png"}
                                      << "--lamp: \"0.5\" " + lamp + QStringLiteral("\n");
        QTest::newRow("rate too high") << QStringList{"--lamp", "10000.1", "a.png"}
                                       << "--lamp: \"10000.1\" " + lamp + QStringLiteral("\n");
        QTest::newRow("rate with a comma") << QStringList{"--lamp", "62,5", "a.png"}
                                           << "--lamp: \"62,5\" " + lamp + QStringLiteral("\n");
        QTest::newRow("diameter too small")
            << QStringList{"--diameter", "2.709", "a.png"}
            << "--diameter: \"2.709\" is not a diameter from 2.71 to 693.589 mm at 600 dpi (64 to "
               "16384 pixels)" +
                   QStringLiteral("\n");
        QTest::newRow("diameter at 75 dpi")
            << QStringList{"--diameter", "0", "--dpi", "75", "a.png"}
            << "--diameter: \"0\" is not a diameter from 21.675 to 5548.714 mm at 75 dpi (64 to "
               "16384 pixels)" +
                   QStringLiteral("\n");
        QTest::newRow("diameter not a number")
            << QStringList{"--diameter", "10cm", "a.png"}
            << "--diameter: \"10cm\" is not a diameter from 2.71 to 693.589 mm at 600 dpi (64 to "
               "16384 pixels)" +
                   QStringLiteral("\n");
        QTest::newRow("diameter in words")
            << QStringList{"--diameter", "7 inches", "a.png"}
            << "--diameter: \"7 inches\" is not a diameter from 2.71 to 693.589 mm at 600 dpi (64 "
               "to 16384 pixels)" +
                   QStringLiteral("\n");
        QTest::newRow("7 in at 4800 dpi")
            << QStringList{"--diameter", "7in", "--dpi", "4800", "a.png"}
            << "--diameter: \"7in\" is not a diameter from 0.339 to 86.698 mm at 4800 dpi (64 to "
               "16384 pixels)" +
                   QStringLiteral("\n");
        QTest::newRow("size and diameter")
            << QStringList{"--size", "100", "--diameter", "50", "a.png"}
            << "--diameter: give either --size or --diameter" + QStringLiteral("\n");
        QTest::newRow("too many bands for the lamp")
            << QStringList{"--lamp", "300", "--type", "0", "a.png"}
            << "16.66 rpm at 300 flashes/s needs 1080 bands; at most 1000 can be drawn" +
                   QStringLiteral("\n");
        QTest::newRow("too few bands for the lamp")
            << QStringList{"--lamp", "1", "--info"}
            << "45 rpm at 1 flashes/s needs 1.333 bands; at least 3 are needed" +
                   QStringLiteral("\n");
        QTest::newRow("custom bands above 1000")
            << QStringList{"--lamp", "300", "--type", "6", "--bands", "1001", "a.png"}
            << "--bands: \"1001\" is refused: more than 1000 bands" + QStringLiteral("\n");
        QTest::newRow("info with two files") << QStringList{"--info", "a.png", "b.png"}
                                             << "FILE: one file only, not 2" + QStringLiteral("\n");
    }
    // Frames.
    {
        QTest::newRow("error beyond 5 %") << QStringList{"--simulate", "5.01", "--at", "1", "a.png"}
                                          << "--simulate: \"5.01\" is not a speed error";
        QTest::newRow("no moment")
            << QStringList{"--simulate", "1", "a.png"} << "--simulate: say when with --at SECONDS";
        QTest::newRow("a moment without --simulate")
            << QStringList{"--at", "1", "a.png"} << "--at: only with --simulate";
        QTest::newRow("a bad moment in the list")
            << QStringList{"--simulate", "1", "--at", "0,-1,2", "a.png"}
            << "--at: \"-1\" is not a time in seconds from 0 to 1000000";
        QTest::newRow("a comma for a point")
            << QStringList{"--simulate", "0,5", "--at", "1", "a.png"}
            << "--simulate: \"0,5\" is not a speed error";
        QTest::newRow("a pulse for the mains lamp")
            << QStringList{"--simulate", "1", "--at", "1", "--flash", "1", "a.png"}
            << "--flash: only for a strobe, --lamp RATE";
        QTest::newRow("a pulse of nothing")
            << QStringList{"--lamp", "100", "--simulate", "1", "--at", "1", "--flash", "0", "a.png"}
            << "--flash: \"0\" is not a pulse in ms";
        QTest::newRow("a vector file") << QStringList{"--simulate", "1", "--at", "1", "a.pdf"}
                                       << "--simulate: frames are images";
        QTest::newRow("too large")
            << QStringList{"--size", "4097", "--simulate", "1", "--at", "1", "a.png"}
            << "--simulate: frames are at most 4096 pixels";
    }

    // Inputs that have no physical meaning.
    {
        const QString drift = "--drift: \"%1\" is faster than a drift can be seen: at %2 flashes "
                              "a second ring %3 shows at most %4 bands a second either way\n";
        QTest::newRow("drift of 1000 bands a second")
            << QStringList{"--drift", "1000/1"} << drift.arg("1000/1").arg(100).arg(1).arg(50);
        QTest::newRow("drift of 1e308 bands a second")
            << QStringList{"--drift", "1e308/1", "--info"}
            << drift.arg("1e308/1").arg(100).arg(1).arg(50);
        QTest::newRow("drift just past the limit, against the rotation")
            << QStringList{"--dual", "--drift", "-50.5/1", "--ring", "2"}
            << drift.arg("-50.5/1").arg(100).arg(2).arg(50);
        QTest::newRow("drift past the limit on 60 Hz")
            << QStringList{"--hz", "60", "--drift", "61/1"}
            << drift.arg("61/1").arg(120).arg(1).arg(60);
        // A ring of 3 pitches a flash stands still at 2 and 4 as well: it shows no more.
        QTest::newRow("drift past the limit on a fine ring")
            << QStringList{"--fine", "--drift", "51/1"}
            << drift.arg("51/1").arg(100).arg(1).arg(50);
        QTest::newRow("drift past the limit under a strobe")
            << QStringList{"--lamp", "300", "--drift", "-151/1"}
            << drift.arg("-151/1").arg(300).arg(1).arg(150);

        const QString flash = "--flash: \"%1\" is not shorter than the %2 ms between flashes at "
                              "%3 flashes a second\n";
        QTest::newRow("a pulse longer than the time between flashes")
            << QStringList{"--lamp", "100",  "--flash", "20",   "--simulate",
                           "0",      "--at", "0",       "a.png"}
            << flash.arg("20").arg(10).arg(100);
        QTest::newRow("a pulse as long as the time between flashes")
            << QStringList{"--lamp", "400",  "--flash", "2.5",  "--simulate",
                           "0",      "--at", "0",       "a.png"}
            << flash.arg("2.5").arg(2.5).arg(400);

        QTest::newRow("info on a disc too small to write")
            << QStringList{"--diameter", "7", "--info"}
            << "--size: 165 pixels at --dpi 600 is too small for this disc: its rings would cover "
               "the spindle circle or the text; use --size ";
        QTest::newRow("a drift read on a disc too small to write")
            << QStringList{"--size", "300", "--drift", "1/2"}
            << "--size: 300 pixels at --dpi 600 is too small for this disc";

        const QString twice = "--%1: given more than once; give each option once\n";
        QTest::newRow("a lamp given twice")
            << QStringList{"--lamp", "300", "--lamp", "led", "a.png"} << twice.arg("lamp");
        QTest::newRow("a value given twice alike")
            << QStringList{"--size=100", "--size", "100", "a.png"} << twice.arg("size");
        QTest::newRow("a switch given twice")
            << QStringList{"--dual", "--info", "--dual"} << twice.arg("dual");
        QTest::newRow("a custom speed given twice")
            << QStringList{"--type", "5", "--rpm", "45", "--rpm", "33", "a.png"}
            << twice.arg("rpm");

        // The custom entry keeps its rule: a blank after the number is not a number.
        QTest::newRow("custom speed with a trailing blank")
            << QStringList{"--type", "5", "--rpm", "45 ", "a.png"}
            << "--rpm: \"45 \" is refused: not a number\n";
        QTest::newRow("blanks inside a value")
            << QStringList{"--lamp", "10 0", "a.png"} << "--lamp: \"10 0\" is not a lamp";
    }
}

void TestExportOptions::refused()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const QString error = parsedError(arguments);
    // The new line added to the error is what lets a table entry ending in one stand for the whole
    // message: a longer error would have another character in that place. Entries without it match
    // as a beginning only.
    QVERIFY2((error + u'\n').startsWith(message), qPrintable(error));
}

// Spellings that mean the same: each reads as the plain one does.
void TestExportOptions::sameRequest_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("plain");

    // The tail shared by the rows for --at, which is valid only together with --simulate.
    const QStringList frames{"--simulate", "0", "a.png"};
    QTest::newRow("a blank before a rate")
        << QStringList{"--lamp", " 100", "--info"} << QStringList{"--lamp", "100", "--info"};
    QTest::newRow("a blank after a rate")
        << QStringList{"--lamp", "100 ", "--info"} << QStringList{"--lamp", "100", "--info"};
    QTest::newRow("blanks around a lamp's name")
        << QStringList{"--lamp", "\tled ", "--info"} << QStringList{"--lamp", "led", "--info"};
    QTest::newRow("blanks in a list of moments")
        << (QStringList{"--at", "0 ,1"} + frames) << (QStringList{"--at", "0,1"} + frames);
    QTest::newRow("blanks around moments")
        << (QStringList{"--at", " 0, 1 "} + frames) << (QStringList{"--at", "0,1"} + frames);
    // The plain line leaves out --ring, so this row also requires that a drift without it is read
    // on ring 1.
    QTest::newRow("blanks around whole numbers")
        << QStringList{"--hz", " 60 ",   "--size", "2000 ",   "--dpi",
                       " 300", "--ring", "1 ",     "--drift", "1/2"}
        << QStringList{"--hz", "60", "--size", "2000", "--dpi", "300", "--drift", "1/2"};
    // A type may be given by name or by number: "33.3 rpm" and 1 have to select the same one.
    QTest::newRow("blanks around a type")
        << QStringList{"--type", " 33.3 rpm ", "--info"} << QStringList{"--type", "1", "--info"};
    // 9.99 ms is just under the 10 ms between flashes at 100 a second, so this row also shows a
    // pulse that is still accepted next to the limit.
    QTest::newRow("blanks around a pulse and an error")
        << QStringList{"--lamp", "100",  "--flash", "9.99 ", "--simulate",
                       " 1",     "--at", "0",       "a.png"}
        << QStringList{"--lamp", "100", "--flash", "9.99", "--simulate", "1", "--at", "0", "a.png"};
    // A drift is kept as a rate: 50/1 and 100/2 are both 50 bands a second, and -25/0.5 below is
    // -50. At 100 flashes that is exactly the limit, which is accepted, whereas -50.5 is refused
    // in the other table.
    QTest::newRow("drift at the limit")
        << QStringList{"--drift", "50/1"} << QStringList{"--drift", "100/2"};
    QTest::newRow("drift at the limit against the rotation")
        << QStringList{"--dual", "--drift", "-50/1", "--ring", "2"}
        << QStringList{"--dual", "--drift", "-25/0.5", "--ring", "2"};
}

void TestExportOptions::sameRequest()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, plain);
    const std::optional<ExportRequest> read = parsedRequest(arguments);
    const std::optional<ExportRequest> expected = parsedRequest(plain);
    // Both have to be present before they are dereferenced below; QVERIFY leaves the test if one
    // is not. It also stops two refused lines from passing as equal.
    QVERIFY(read && expected);
    QCOMPARE(described(*read), described(*expected));
}

// An option added to the table is explained on the manual page too.
void TestExportOptions::everyOptionIsInTheManual()
{
    QFile page(QStringLiteral(MANPAGE));
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(page.readAll());
    const QStringList options = exporterOptions();
    // Guards the loop below: with an empty list it would check nothing and still pass.
    QVERIFY(options.contains("lamp") && options.contains("legend"));
    for (const QString &option : options) {
        // The page's source writes a hyphen as \-, so lamp is looked up as \-\-lamp. The
        // replacement works on a copy, because replace changes the string it is called on.
        const QString name = QStringLiteral("\\-\\-") + QString(option).replace("-", "\\-");
        // An option with a value stands on a .BI line followed by a blank, a switch on a .B line
        // of its own. The blank or new line after the name keeps a longer option that begins alike
        // from counting as this one.
        QVERIFY2(text.contains(".BI " + name + " ") || text.contains(".B " + name + "\n"),
                 qPrintable(option));
    }
}

// With Qt Gui linked, this macro creates a GUI application before the tests run, which Qt's font
// classes need.
QTEST_MAIN(TestExportOptions)
#include "tst_exportoptions.moc"
