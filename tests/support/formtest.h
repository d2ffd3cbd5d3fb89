#pragma once

#include "form1.h"
#include "privatesettings.h"

#include <QCheckBox>
#include <QPointF>
#include <QTest>
#include <memory>

// The disc in the drawing area at 96 dpi: its centre, and the middle of ring 0's bands.
inline const QPointF kDiscCentre(236, 236);
inline constexpr double kRing0Radius = 212;

// The main window as a widget test opens it, and its controls by object name.
class FormTest
{
protected:
    // Shows a new window, with settings of its own that nothing has written; false when it
    // never became visible.
    bool openForm()
    {
        form.reset();
        settings = std::make_unique<PrivateSettings>();
        return showForm();
    }
    // Closes the window and shows a new one with the same settings, as the next run would.
    bool reopenForm()
    {
        form.reset();
        return showForm();
    }
    void closeForm()
    {
        form.reset();
        settings.reset();
    }

    template<typename T> T *child(const char *name) const
    {
        T *found = form->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("the window has no %s", name);
        return found;
    }
    QImage paintBox() const { return child<QWidget>("PaintBox1")->grab().toImage(); }
    // Clicks the dual-ring check box on its box, as a user does.
    void clickDualRing() const
    {
        auto *dual = child<QCheckBox>("cbDoubleRing");
        QTest::mouseClick(dual, Qt::LeftButton, {}, QPoint(8, dual->height() / 2));
    }

    std::unique_ptr<PrivateSettings> settings; // before the window, which outlives none of it
    std::unique_ptr<TForm1> form;

private:
    bool showForm()
    {
        form = std::make_unique<TForm1>();
        form->show();
        return QTest::qWaitForWindowExposed(form.get());
    }
};
