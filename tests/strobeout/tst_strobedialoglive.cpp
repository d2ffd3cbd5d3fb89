#include "pulsetrain.h"
#include "strobewindow.h"

#include <QComboBox>
#include <QTest>

// Tools › Sound-card strobe… playing into the test sound server's sink.
class TestStrobeDialogLive : public QObject, StrobeWindowTest
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(openForm()); }
    void cleanup() { closeForm(); }
    void takesTheLimitsAndTheDiscsRate();
    void startsAndStops();
};

void TestStrobeDialogLive::takesTheLimitsAndTheDiscsRate()
{
    StrobeDialog *dialog = openStrobe();
    QVERIFY(dialog);
    auto *rate = part<QDoubleSpinBox>(dialog, "rate");
    auto *pulse = part<QDoubleSpinBox>(dialog, "pulse");
    QCOMPARE(rate->minimum(), timing::kMinPulseRate);
    QCOMPARE(rate->maximum(), timing::kMaxPulseRate);
    QCOMPARE(rate->value(), 100.0); // the disc's lamp: the mains lamp on 50 Hz
    QCOMPARE(pulse->minimum(), timing::kMinPulseMs);
    QCOMPARE(pulse->maximum(), 5.0);
    QCOMPARE(pulse->value(), 0.167);
    rate->setValue(1000);
    QCOMPARE(pulse->maximum(), 0.5);
    QVERIFY(pulse->value() <= 0.5);
    auto *output = part<QComboBox>(dialog, "output");
    QCOMPARE(output->count(), 2); // the default, and the test sink
    QCOMPARE(output->itemData(1).toString(), soundserver::kSink);
}

void TestStrobeDialogLive::startsAndStops()
{
    StrobeDialog *dialog = openStrobe();
    QVERIFY(dialog);
    auto *start = part<QPushButton>(dialog, "start");
    auto *stop = part<QPushButton>(dialog, "stop");
    QVERIFY(start->isEnabled() && !stop->isEnabled());
    QCOMPARE(streams(), 0);
    QTest::mouseClick(start, Qt::LeftButton);
    QVERIFY2(text(dialog, "state").startsWith(QStringLiteral("Playing 100.000 flashes a second")),
             qPrintable(text(dialog, "state")));
    QVERIFY(!start->isEnabled() && stop->isEnabled());
    QVERIFY(QTest::qWaitFor([] { return streams() == 1; }, 5000));
    // After the start-up, the clock.
    QVERIFY2(QTest::qWaitFor([&] { return text(dialog, "clock").contains(QStringLiteral("ppm")); },
                             10000),
             qPrintable(text(dialog, "clock")));
    QVERIFY(text(dialog, "clock").contains(QStringLiteral("CLOCK_MONOTONIC")));
    QTest::mouseClick(stop, Qt::LeftButton);
    QCOMPARE(text(dialog, "state"), QStringLiteral("Stopped."));
    QVERIFY(start->isEnabled() && !stop->isEnabled());
    QVERIFY(QTest::qWaitFor([] { return streams() == 0; }, 5000));
    // Closing the window stops it too.
    QTest::mouseClick(start, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([] { return streams() == 1; }, 5000));
    dialog->close();
    QVERIFY(QTest::qWaitFor([] { return streams() == 0; }, 5000));
}

QTEST_MAIN(TestStrobeDialogLive)
#include "tst_strobedialoglive.moc"
