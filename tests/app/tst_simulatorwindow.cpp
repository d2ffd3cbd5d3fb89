#include "comboclick.h"
#include "dialogdriver.h"
#include "discgeometry.h"
#include "disclayout.h"
#include "formtest.h"
#include "paintersurface.h"
#include "rastersurface.h"
#include "simulatorview.h"
#include "simulatorwindow.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <cmath>

// The strobe simulator's window, opened from the main window and driven as a user would.
class TestSimulatorWindow : public QObject, private FormTest
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void opensBesideTheMainWindow();
    void speedEntries_data();
    void speedEntries();
    void sliderSteps();
    void pictureFollowsTheSpeed();
    void followsTheMainWindow();
    void followsEveryFieldOfTheDisc_data();
    void followsEveryFieldOfTheDisc();
    void pictureHoldsTheDisc();
    void lampSettings();
    void measuredMains_data();
    void measuredMains();
    void playAndPause();
    void closesLeavingTheMainWindowWorking();

private:
    template<typename T> T *control(const char *name) const
    {
        T *found = simulator->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("the simulator has no %s", name);
        return found;
    }
    QString drift() const { return control<QLabel>("driftReadout")->text(); }
    QImage picture() const { return control<QWidget>("simulatorView")->grab().toImage(); }
    // The disc's radius on the picture: from the middle to its rim's first dark pixel.
    static int rimRadius(const QImage &image)
    {
        const int y = image.height() / 2;
        for (int x = 0; x < image.width() / 2; ++x)
            if (qGray(image.pixel(x, y)) < 128)
                return image.width() / 2 - x;
        return 0;
    }
    // Types into a spin box as a user does: select what it holds, type, press Enter.
    void typeInto(const char *name, const QString &text) const
    {
        auto *box = control<QDoubleSpinBox>(name);
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    }
    void pauseAt(double seconds)
    {
        QTest::mouseClick(control<QPushButton>("playPause"), Qt::LeftButton);
        QVERIFY(!simulator->isPlaying());
        QVERIFY(simulator->seconds() >= seconds);
    }

    bool openFromMenu(bool mouse);

    SimulatorWindow *simulator = nullptr;
};

void TestSimulatorWindow::init()
{
    QVERIFY(openForm());
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QVERIFY(openFromMenu(false));
}

// Tools, "Strobe simulator…", by Alt and the underlined letters or by the mouse.
bool TestSimulatorWindow::openFromMenu(bool mouse)
{
    QMenu *tools = form->findChild<QMenu *>(QStringLiteral("menuTools"));
    if (!tools)
        return false;
    QAction *item = tools->actions().value(0);
    if (mouse)
        QTest::mouseClick(form->menuBar(), Qt::LeftButton, {},
                          form->menuBar()->actionGeometry(tools->menuAction()).center());
    else
        QTest::keyClick(form.get(), Qt::Key_T, Qt::AltModifier);
    if (!QTest::qWaitFor([tools] { return tools->isVisible(); }))
        return false;
    if (mouse)
        QTest::mouseClick(tools, Qt::LeftButton, {}, tools->actionGeometry(item).center());
    else
        QTest::keyClick(tools, Qt::Key_S);
    simulator = form->findChild<SimulatorWindow *>();
    return simulator && QTest::qWaitForWindowExposed(simulator);
}

void TestSimulatorWindow::cleanup()
{
    simulator = nullptr;
    closeForm();
}

void TestSimulatorWindow::opensBesideTheMainWindow()
{
    if (qEnvironmentVariableIsSet("SIMSHOT")) {
        QTest::qWait(300);
        simulator->grab().save(qEnvironmentVariable("SIMSHOT"));
    }
    QVERIFY(simulator->isWindow());
    QVERIFY(!simulator->isModal());
    QVERIFY(form->isVisible() && form->isEnabled());
    QCOMPARE(simulator->windowTitle(), QStringLiteral("Strobe simulator"));
    // The start-up disc, 45 rpm on 50 Hz: its gap ring stands still at 45.000 rpm.
    QCOMPARE(simulator->speedError(), 0.0);
    QCOMPARE(control<QDoubleSpinBox>("platterRpm")->value(), 45.0);
    QCOMPARE(drift(), QStringLiteral("Ring 1, 133.333 bands: stands still"));
    QCOMPARE(control<QLabel>("lampName")->text(),
             QStringLiteral("Mains lamp (2 flashes per cycle)"));
    // Resizable: the disc grows with the window, once the size settles.
    const int before = rimRadius(picture());
    QVERIFY(before > 100);
    simulator->resize(simulator->width() + 200, simulator->height() + 200);
    QTRY_VERIFY(rimRadius(picture()) > before + 50);
}

void TestSimulatorWindow::speedEntries_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("error");
    QTest::addColumn<QString>("drift");

    // The gap ring stands at 45 rpm: at 100 flashes a second e % fast drifts e bands a second.
    QTest::newRow("1.5 % fast") << QByteArray("speedError") << "1.5" << 1.5
                                << "Ring 1, 133.333 bands: 1.500 bands/s with the rotation, "
                                   "0.7 s a band";
    QTest::newRow("a quarter percent slow")
        << QByteArray("speedError") << "-0.25" << -0.25
        << "Ring 1, 133.333 bands: 0.250 bands/s against the rotation, 4.0 s a band";
    QTest::newRow("as rpm") << QByteArray("platterRpm") << "45.45" << 1.0
                            << "Ring 1, 133.333 bands: 1.000 bands/s with the rotation, 1.0 s "
                               "a band";
    QTest::newRow("beyond the limit keeps the last value")
        << QByteArray("speedError") << "7" << 0.0 << "Ring 1, 133.333 bands: stands still";
}

void TestSimulatorWindow::speedEntries()
{
    QFETCH(QByteArray, field);
    QFETCH(QString, typed);
    QFETCH(double, error);
    QFETCH(QString, drift);

    typeInto(field.constData(), typed);
    QCOMPARE(simulator->speedError(), error);
    QCOMPARE(control<QDoubleSpinBox>("speedError")->value(), error);
    QCOMPARE(control<QSlider>("speedSlider")->value(), qRound(error * 100));
    // The speed in rpm, to its three decimals.
    QCOMPARE(control<QDoubleSpinBox>("platterRpm")->value(),
             std::round(45 * (1 + error / 100) * 1000) / 1000);
    QCOMPARE(this->drift(), drift);
}

// The slider moves by a hundredth of a percent a step.
void TestSimulatorWindow::sliderSteps()
{
    auto *slider = control<QSlider>("speedSlider");
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Right);
    QTest::keyClick(slider, Qt::Key_Right);
    QCOMPARE(simulator->speedError(), 0.02);
    QTest::keyClick(slider, Qt::Key_End);
    QCOMPARE(simulator->speedError(), SimulatorWindow::kMaxSpeedError);
    QCOMPARE(control<QDoubleSpinBox>("speedError")->value(), 5.0);
}

// At one moment, another speed shows the disc turned elsewhere.
void TestSimulatorWindow::pictureFollowsTheSpeed()
{
    QTest::qWait(100);
    pauseAt(0.05);
    const QImage still = picture();
    QCOMPARE(picture(), still); // paused, the picture holds
    typeInto("speedError", QStringLiteral("3"));
    QTRY_VERIFY(picture() != still);
    typeInto("speedError", QStringLiteral("0"));
    QTRY_COMPARE(picture(), still);
}

void TestSimulatorWindow::followsTheMainWindow()
{
    const QImage single = picture();
    clickDualRing();
    QCOMPARE(drift(),
             QStringLiteral("Ring 1, 133 bands: 0.250 bands/s against the rotation, 4.0 s a band"
                            "\nRing 2, 134 bands: 0.500 bands/s with the rotation, 2.0 s a band"));
    QTRY_VERIFY(picture() != single);
    // A disc the lamp cannot show leaves the simulator empty, saying why.
    form->setLamp({strobe::LampKind::FixedRate, 1});
    QVERIFY(form->refusal().has_value());
    QCOMPARE(drift(), form->refusal().value_or(strobe::Refusal{}).words);
    form->setMainsLamp();
    QVERIFY(drift().startsWith(QStringLiteral("Ring 1, 133 bands")));
}

enum class Change { Type, Mains, Dual, LedLamp, FixedRate, FineRings, CheckRings, CustomRpm, Dots };

void TestSimulatorWindow::followsEveryFieldOfTheDisc_data()
{
    QTest::addColumn<Change>("change");
    QTest::newRow("type") << Change::Type;
    QTest::newRow("mains") << Change::Mains;
    QTest::newRow("dual") << Change::Dual;
    QTest::newRow("LED lamp") << Change::LedLamp;
    QTest::newRow("fixed rate") << Change::FixedRate;
    QTest::newRow("fine rings") << Change::FineRings;
    QTest::newRow("check rings") << Change::CheckRings;
    QTest::newRow("custom rpm") << Change::CustomRpm;
    QTest::newRow("dots") << Change::Dots;
}

// Each change of the main window's disc shows on the simulator's picture: it is the picture
// a simulator opened on the new disc draws at the same moment, speed and light.
void TestSimulatorWindow::followsEveryFieldOfTheDisc()
{
    QFETCH(Change, change);
    InputDialogDriver driver;
    if (change == Change::CustomRpm) { // from one custom speed to another
        driver.answer(InputDialogDriver::Answer::TypeThenOk, QStringLiteral("40"));
        QVERIFY(chooseItem(child<QComboBox>("cbType"), strobe::CustomRpm));
        QVERIFY(driver.answered());
    }
    QTest::qWait(50);
    pauseAt(0.02);
    const QImage before = picture();

    switch (change) {
    case Change::Type:
        QVERIFY(chooseItem(child<QComboBox>("cbType"), strobe::Rpm33));
        break;
    case Change::Mains:
        QVERIFY(chooseItem(child<QComboBox>("cbHz"), 1));
        break;
    case Change::Dual:
        clickDualRing();
        break;
    case Change::LedLamp:
        form->setLedLamp();
        break;
    case Change::FixedRate:
        form->setLamp({strobe::LampKind::FixedRate, 300});
        break;
    case Change::Dots:
        form->setPattern(strobe::Pattern::Dots);
        break;
    case Change::FineRings:
        form->setLamp({strobe::LampKind::FixedRate, 300});
        QTRY_VERIFY(picture() != before);
        form->setFineRings(true);
        break;
    case Change::CheckRings:
        form->setCheckRings({-1, 0, 1});
        break;
    case Change::CustomRpm:
        driver.answer(InputDialogDriver::Answer::TypeThenOk, QStringLiteral("41"));
        QVERIFY(chooseItem(child<QComboBox>("cbType"), strobe::CustomRpm));
        QVERIFY(driver.answered());
        break;
    }
    QVERIFY(!form->refusal());

    auto *shown = control<SimulatorView>("simulatorView");
    SimulatorView fresh;
    fresh.resize(shown->size());
    fresh.setDisc(form->description());
    fresh.setPlatterRpm(simulator->platterRpm());
    fresh.setLight(simulator::lightFor(form->lamp(), form->selection().mainsHz));
    fresh.setSeconds(simulator->seconds());
    const QImage expected = fresh.grab().toImage();
    QVERIFY(expected != before);
    QTRY_COMPARE(picture(), expected);
}

// Five speed-check rings and their five drift lines: the picture keeps a side on which the
// rings leave the title and the spindle circle their white centre, as the main window does.
void TestSimulatorWindow::pictureHoldsTheDisc()
{
    form->setCheckRings({-1, -0.5, 0, 0.5, 1});
    QVERIFY(!form->refusal());
    auto *view = control<SimulatorView>("simulatorView");
    QTRY_VERIFY(!view->size().isEmpty());
    QTest::qWait(200);
    QImage probe(1, 1, QImage::Format_RGB32);
    probe.setDotsPerMeterX(strobe::dotsPerMetre(view->logicalDpiX()));
    probe.setDotsPerMeterY(strobe::dotsPerMetre(view->logicalDpiY()));
    surface::RasterSurface measure(probe, surface::discFont());
    QVERIFY2(
        strobe::centreHolds(strobe::layOutDisc(measure, view->discSide(), 0, form->description())),
        qPrintable(QString::number(view->discSide())));
    // Shrinking the window stops there.
    simulator->resize(200, 200);
    QTest::qWait(50);
    QVERIFY(
        strobe::centreHolds(strobe::layOutDisc(measure, view->discSide(), 0, form->description())));
}

// The light curve's settings belong to their lamps; a strobe ignores the mains' error.
void TestSimulatorWindow::lampSettings()
{
    QVERIFY(control<QDoubleSpinBox>("mainsError")->isEnabled());
    QVERIFY(!control<QDoubleSpinBox>("ledLit")->isEnabled());
    QVERIFY(!control<QDoubleSpinBox>("pulseLength")->isEnabled());
    typeInto("mainsError", QStringLiteral("0.5"));
    // 100.5 flashes a second: the gap ring stands at 45.225 rpm, 45 rpm drifts back.
    QCOMPARE(drift(), QStringLiteral("Ring 1, 133.333 bands: 0.500 bands/s against the "
                                     "rotation, 2.0 s a band"));

    form->setLamp({strobe::LampKind::FixedRate, 300});
    QCOMPARE(control<QLabel>("lampName")->text(), QStringLiteral("Strobe at 300 flashes/s"));
    QVERIFY(!control<QDoubleSpinBox>("mainsError")->isEnabled());
    QVERIFY(control<QDoubleSpinBox>("pulseLength")->isEnabled());
    QCOMPARE(drift(), QStringLiteral("Ring 1, 400 bands: stands still"));

    form->setLedLamp();
    QCOMPARE(control<QLabel>("lampName")->text(), QStringLiteral("LED lamp (1 flash per cycle)"));
    QVERIFY(control<QDoubleSpinBox>("ledLit")->isEnabled());
}

void TestSimulatorWindow::measuredMains_data()
{
    QTest::addColumn<int>("mainsIndex");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("mainsError");
    QTest::addColumn<QString>("drift");

    // 45 rpm on a platter at 45: the bands pass a mark 133.333 x 45 / 60 = 100 times a
    // second; on 49.90 Hz the lamp shows 99.8 of them, so the ring drifts 0.2 a second
    // with the rotation.
    QTest::newRow("49.90 Hz") << 0 << "49.9" << -0.2
                              << "Ring 1, 133.333 bands: 0.200 bands/s with the rotation, "
                                 "5.0 s a band";
    // 160 bands on 60 Hz pass 120 times a second; 60.10 Hz flashes 120.2 times.
    QTest::newRow("60.10 Hz") << 1 << "60.1" << (60.1 / 60 - 1) * 100
                              << "Ring 1, 160 bands: 0.200 bands/s against the rotation, "
                                 "5.0 s a band";
}

// The grid frequency as the user reads it sets the mains error, and the drift follows it.
void TestSimulatorWindow::measuredMains()
{
    QFETCH(int, mainsIndex);
    QFETCH(QString, typed);
    QFETCH(double, mainsError);
    QFETCH(QString, drift);
    if (mainsIndex != 0)
        QVERIFY(chooseItem(child<QComboBox>("cbHz"), mainsIndex));
    auto *hz = control<QDoubleSpinBox>("mainsFrequency");
    QCOMPARE(hz->value(), mainsIndex == 0 ? 50.0 : 60.0); // the nominal, until typed
    typeInto("mainsFrequency", typed);
    QCOMPARE(control<QDoubleSpinBox>("mainsError")->value(), std::round(mainsError * 100) / 100);
    QCOMPARE(this->drift(), drift);
}

void TestSimulatorWindow::playAndPause()
{
    QVERIFY(simulator->isPlaying());
    QTRY_VERIFY(simulator->seconds() > 0.2);
    pauseAt(0.2);
    const double held = simulator->seconds();
    const QString shown = control<QLabel>("timeReadout")->text();
    QCOMPARE(shown, QLocale().toString(held, 'f', 2) + QStringLiteral(" s"));
    QTest::qWait(100);
    QCOMPARE(simulator->seconds(), held);
    QCOMPARE(control<QPushButton>("playPause")->text(), QStringLiteral("&Play"));
    QTest::mouseClick(control<QPushButton>("playPause"), Qt::LeftButton);
    QTRY_VERIFY(simulator->seconds() > held);
}

void TestSimulatorWindow::closesLeavingTheMainWindowWorking()
{
    QVERIFY(simulator->close());
    QVERIFY(!simulator->isVisible());
    QVERIFY(!simulator->isPlaying());
    QVERIFY(form->isVisible());
    // The main window goes on: a new type draws a new disc.
    const QImage before = paintBox();
    QVERIFY(chooseItem(child<QComboBox>("cbType"), strobe::Rpm33));
    QVERIFY(paintBox() != before);
    // Opened again, by the mouse this time, the simulator shows that disc.
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QVERIFY(openFromMenu(true));
    QCOMPARE(drift(), QStringLiteral("Ring 1, 180 bands: stands still"));
}

QTEST_MAIN(TestSimulatorWindow)
#include "tst_simulatorwindow.moc"
