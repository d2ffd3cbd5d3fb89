// The weighting filter against AES6-2008 Table 1, at the deviation rates the meter runs at.
#include "weighting.h"

#include <QTest>
#include <cmath>
#include <numbers>

class WeightingTest : public QObject
{
    Q_OBJECT
private slots:
    void tablePoints_data();
    void tablePoints();
};

void WeightingTest::tablePoints_data()
{
    QTest::addColumn<double>("rate");
    QTest::addColumn<double>("hz");
    QTest::addColumn<double>("db");
    struct Point
    {
        double hz, db;
    };
    // AES6-2008 Table 1.
    const Point table[] = {{0.1, -48.0}, {0.2, -30.6}, {0.315, -19.7}, {0.4, -15.0}, {0.63, -8.4},
                           {0.8, -6.0},  {1.0, -4.2},  {1.6, -1.8},    {2.0, -0.9},  {4.0, 0.0},
                           {6.3, -0.9},  {10, -2.1},   {20, -5.9},     {40, -10.4},  {63, -14.2},
                           {100, -17.3}, {200, -23.0}};
    // 48 and 8 kHz input run it at 4 kHz, 44.1 kHz at 4009 Hz, 11.025 kHz at 5512.5 Hz.
    for (const double rate : {4000.0, 44100.0 / 11, 5512.5})
        for (const Point &p : table)
            QTest::addRow("%g Hz at %.1f Hz", p.hz, rate) << rate << p.hz << p.db;
}

// A sine run through the filter itself; its amplitude after the start has died away, from
// its correlation with the sine and cosine over whole periods.
void WeightingTest::tablePoints()
{
    QFETCH(double, rate);
    QFETCH(double, hz);
    QFETCH(double, db);
    meter::Cascade<double> filter = meter::weightingFilter(rate);
    const double w = 2 * std::numbers::pi * hz / rate;
    const auto settle = long(30 * rate);
    const auto measured = long(std::ceil(20 * hz) / hz * rate); // whole periods, 20 s or more
    double inPhase = 0, quadrature = 0;
    for (long n = 0; n < settle + measured; ++n) {
        const double y = filter(std::sin(w * double(n)));
        if (n >= settle) {
            inPhase += y * std::sin(w * double(n));
            quadrature += y * std::cos(w * double(n));
        }
    }
    const double amplitude = 2 * std::hypot(inPhase, quadrature) / double(measured);
    const double response = 20 * std::log10(amplitude);
    QVERIFY2(std::abs(response - db) <= 0.5,
             qPrintable(QStringLiteral("%1 dB, table %2 dB").arg(response, 0, 'f', 3).arg(db)));
}

QTEST_APPLESS_MAIN(WeightingTest)
#include "tst_weighting.moc"
