#include "runtool.h"

#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

// Vector discs read back at 1200 dpi by decoders other than Qt's: every shape at the place its
// millimetres give it, whatever resolution the file was drawn for.
namespace {

constexpr double kReadDpi = 1200;
constexpr double kPixelsPerMm = kReadDpi / 25.4;
constexpr double kTolerance = 0.01;   // mm
constexpr double kLargeHoleMm = 38.2; // the guides' circle for a large-hole adapter
constexpr double kHoleLineMm = 0.2815 * 25.4;
constexpr double kOffMiddleMm = 1.5; // lines clear of the centre cross and the title

// Darkness of one line of pixels, 0 (white) to 1 (black), from an antialiased rendering.
using Line = std::vector<double>;

Line row(const QImage &image, int y)
{
    Line line(std::size_t(image.width()));
    const uchar *pixels = image.constScanLine(y);
    for (int x = 0; x < image.width(); ++x)
        line[std::size_t(x)] = 1 - pixels[x] / 255.0;
    return line;
}

Line column(const QImage &image, int x)
{
    Line line(std::size_t(image.height()));
    for (int y = 0; y < image.height(); ++y)
        line[std::size_t(y)] = 1 - image.constScanLine(y)[x] / 255.0;
    return line;
}

// A dark run: its middle weighted by darkness, and its edges half its darkness either side of
// that. Both hold whatever a renderer's antialiasing does at the edges, so long as it keeps the
// area and the symmetry of what it smooths.
struct Run
{
    double left;
    double right;
    double middle;
};

std::vector<Run> runs(const Line &line, std::size_t from, std::size_t to)
{
    constexpr double kDark = 0.02;
    std::vector<Run> found;
    to = std::min(to, line.size());
    for (std::size_t x = from; x < to;) {
        if (line[x] <= kDark) {
            ++x;
            continue;
        }
        double weight = 0;
        double moment = 0;
        for (; x < to && line[x] > kDark; ++x) {
            weight += line[x];
            moment += line[x] * (double(x) + 0.5);
        }
        const double middle = moment / weight;
        found.push_back({middle - weight / 2, middle + weight / 2, middle});
    }
    return found;
}

std::size_t px(double mm)
{
    return std::size_t(std::max(0.0, mm * kPixelsPerMm));
}

// The outer edges, in mm, of the circle of diameter `mm` around `middle` on a line: the left
// edge of the run nearest to where it should start, the right edge of the one nearest to where
// it should end; `chord` is the circle's chord on this line as a share of its diameter.
std::optional<std::pair<double, double>> circleEdges(const Line &line, double middle, double mm,
                                                     double chord = 1)
{
    const double half = mm / 2 * chord;
    const std::vector<Run> found = runs(line, px(middle - half - 1), px(middle + half + 1));
    if (found.empty())
        return std::nullopt;
    const auto nearest = [&](double target, auto edge) {
        const Run *best = &found.front();
        for (const Run &run : found)
            if (std::abs(edge(run) - target) < std::abs(edge(*best) - target))
                best = &run;
        return edge(*best);
    };
    const double left =
        nearest((middle - half) * kPixelsPerMm, [](const Run &r) { return r.left; });
    const double right =
        nearest((middle + half) * kPixelsPerMm, [](const Run &r) { return r.right; });
    return std::pair{left / kPixelsPerMm, right / kPixelsPerMm};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A circle read on rows and columns `offsets` mm off where its middle should be: its middle
// and its diameter, each the median of the lines read, so that no one line where a renderer's
// stroke runs a little wide decides them.
struct CircleReading
{
    double x = 0;
    double y = 0;
    double diameter = 0;
};

std::optional<CircleReading> readCircle(const QImage &page, double x, double y, double mm,
                                        const std::vector<double> &offsets)
{
    struct Chord
    {
        double at; // the middle of the line read, mm
        std::pair<double, double> edges;
    };
    std::vector<Chord> rows;
    std::vector<Chord> columns;
    for (const double off : offsets) {
        const double share = std::sqrt(1 - std::pow(2 * off / mm, 2));
        const int r = int((y + off) * kPixelsPerMm);
        const int c = int((x + off) * kPixelsPerMm);
        const auto h = circleEdges(row(page, r), x, mm, share);
        const auto v = circleEdges(column(page, c), y, mm, share);
        if (!h || !v)
            return std::nullopt;
        rows.push_back({(r + 0.5) / kPixelsPerMm, *h});
        columns.push_back({(c + 0.5) / kPixelsPerMm, *v});
    }
    const auto middles = [](const std::vector<Chord> &chords) {
        std::vector<double> values;
        for (const Chord &chord : chords)
            values.push_back((chord.edges.first + chord.edges.second) / 2);
        return median(values);
    };
    CircleReading reading{middles(rows), middles(columns), 0};
    std::vector<double> diameters;
    for (const Chord &chord : rows)
        diameters.push_back(
            2 * std::hypot((chord.edges.second - chord.edges.first) / 2, chord.at - reading.y));
    for (const Chord &chord : columns)
        diameters.push_back(
            2 * std::hypot((chord.edges.second - chord.edges.first) / 2, chord.at - reading.x));
    reading.diameter = median(diameters);
    return reading;
}

// The middles, in mm, of the ticks on the first row of the top 3 mm that crosses `ticks` of
// them between `leftMm` and `rightMm`.
std::vector<double> tickMiddles(const QImage &image, double leftMm, double rightMm, int ticks)
{
    for (int y = 0; y < int(3 * kPixelsPerMm) && y < image.height(); ++y) {
        const std::vector<Run> found = runs(row(image, y), px(leftMm), px(rightMm));
        if (int(found.size()) != ticks)
            continue;
        std::vector<double> middles;
        for (const Run &run : found)
            middles.push_back(run.middle / kPixelsPerMm);
        return middles;
    }
    return {};
}

double worstTick(const std::vector<double> &middles, double pitchMm)
{
    double worst = 0;
    for (std::size_t i = 0; i < middles.size(); ++i)
        worst = std::max(worst, std::abs(middles[i] - middles[0] - double(i) * pitchMm));
    return worst;
}

QString mm(double value)
{
    return QString::number(value, 'f', 4);
}

} // namespace

class TestVectorPlaces : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QImageReader::setAllocationLimit(1024); }
    void shapesAtTheirMillimetres_data();
    void shapesAtTheirMillimetres();
};

void TestVectorPlaces::shapesAtTheirMillimetres_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file");
    QTest::addColumn<double>("diameter"); // mm
    QTest::addColumn<double>("middleX");  // the disc's middle on the page, mm
    QTest::addColumn<double>("middleY");
    QTest::addColumn<bool>("cornerRulers");

    const QStringList guides{"--guides"};
    const auto disc = [&](const char *name, QStringList arguments, const char *file, double d,
                          double x, double y, bool rulers) {
        QTest::newRow(name) << guides + arguments << QString::fromLatin1(file) << d << x << y
                            << rulers;
    };
    // At 75 and 150 dpi the pixel grid put the disc 0.09 mm out, at 100 dpi the rings' unit of
    // an eighth of an inch is not a whole pixel, and at every resolution the guides' circles and
    // the ruler ticks were rounded to whole pixels.
    disc("PDF, 175 mm at 75 dpi", {"--diameter", "175", "--dpi", "75"}, "d.pdf", 175, 87.5, 87.5,
         true);
    disc("PDF, 175 mm at 100 dpi", {"--diameter", "175", "--dpi", "100"}, "d.pdf", 175, 87.5, 87.5,
         true);
    disc("PDF, 175 mm at 150 dpi", {"--diameter", "175", "--dpi", "150"}, "d.pdf", 175, 87.5, 87.5,
         true);
    disc("PDF, 175 mm at 600 dpi", {"--diameter", "175", "--dpi", "600"}, "d.pdf", 175, 87.5, 87.5,
         true);
    const double side = 4096 / 600.0 * 25.4;
    disc("PDF, 4096 pixels at 600 dpi", {"--size", "4096", "--dpi", "600"}, "d.pdf", side, side / 2,
         side / 2, true);
    disc("SVG, 175 mm at 75 dpi", {"--diameter", "175", "--dpi", "75"}, "d.svg", 175, 87.5, 87.5,
         true);
    disc("SVG, 250 mm at 300 dpi", {"--diameter", "250", "--dpi", "300"}, "d.svg", 250, 125, 125,
         true);
    // One A4 sheet of 595 by 842 points, the disc in the middle of its 10 mm margins.
    disc("tiled PDF, 175 mm at 75 dpi", {"--diameter", "175", "--dpi", "75", "--tile", "A4"},
         "d.pdf", 175, 595 / 72.0 * 25.4 / 2, 842 / 72.0 * 25.4 / 2, false);
}

void TestVectorPlaces::shapesAtTheirMillimetres()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    QFETCH(double, diameter);
    QFETCH(double, middleX);
    QFETCH(double, middleY);
    QFETCH(bool, cornerRulers);

    QTemporaryDir dir;
    const QString path = dir.filePath(file);
    const ProcessRun exported = runProgram(EXPORTER, arguments + QStringList{path});
    QVERIFY2(exported, qPrintable(exported.err));
    const QString rendered = dir.filePath("page.png");
    const ProcessRun decoded =
        file.endsWith(".pdf") ? runProgram(PDFTOCAIRO, {"-r", QString::number(kReadDpi), "-gray",
                                                        "-png", "-singlefile", "-f", "1", "-l", "1",
                                                        path, dir.filePath("page")})
                              : runProgram(RSVG_CONVERT, {"--dpi-x", QString::number(kReadDpi),
                                                          "--dpi-y", QString::number(kReadDpi),
                                                          "-b", "white", path, "-o", rendered});
    QVERIFY2(decoded, qPrintable(decoded.err));
    const QImage page = QImage(rendered).convertToFormat(QImage::Format_Grayscale8);
    QVERIFY(!page.isNull());

    // The disc's edges on lines through and beside its middle: its diameter and where it lies.
    const std::optional<CircleReading> disc =
        readCircle(page, middleX, middleY, diameter, {-20, -10, 0, 10, 20});
    QVERIFY(disc);
    QVERIFY2(
        std::abs(disc->diameter - diameter) <= kTolerance,
        qPrintable(
            QStringLiteral("a disc %1 mm across, for %2").arg(mm(disc->diameter), mm(diameter))));
    QVERIFY2(std::abs(disc->x - middleX) <= kTolerance && std::abs(disc->y - middleY) <= kTolerance,
             qPrintable(QStringLiteral("middle at %1, %2 mm").arg(mm(disc->x), mm(disc->y))));

    // The guides' circles, read on lines either side of the centre cross: each as large as its
    // millimetres say and on the disc's middle.
    for (const double circle : {kLargeHoleMm, kHoleLineMm}) {
        const std::optional<CircleReading> guide =
            readCircle(page, disc->x, disc->y, circle, {-kOffMiddleMm, kOffMiddleMm});
        QVERIFY(guide);
        QVERIFY2(std::abs(guide->x - disc->x) <= kTolerance &&
                     std::abs(guide->y - disc->y) <= kTolerance,
                 qPrintable(QStringLiteral("the %1 mm circle's middle %2, %3 mm off the disc's")
                                .arg(mm(circle), mm(guide->x - disc->x), mm(guide->y - disc->y))));
        QVERIFY2(std::abs(guide->diameter - circle) <= kTolerance,
                 qPrintable(QStringLiteral("a circle %1 mm across, for %2")
                                .arg(mm(guide->diameter), mm(circle))));
    }

    if (!cornerRulers)
        return;
    // Every tick of the rulers in the top corners at its millimetre and sixteenth of an inch.
    const std::vector<double> metric = tickMiddles(page, 0, 65, 51);
    const std::vector<double> inches = tickMiddles(page, diameter - 65, diameter, 33);
    QCOMPARE(metric.size(), std::size_t(51));
    QCOMPARE(inches.size(), std::size_t(33));
    const double worstMm = worstTick(metric, 1);
    const double worstInch = worstTick(inches, 25.4 / 16);
    QVERIFY2(
        worstMm <= kTolerance && worstInch <= kTolerance,
        qPrintable(
            QStringLiteral("ticks up to %1 mm and %2 mm off").arg(mm(worstMm), mm(worstInch))));
}

QTEST_GUILESS_MAIN(TestVectorPlaces)
#include "tst_vectorplaces.moc"
