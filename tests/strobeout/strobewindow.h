#pragma once

#include "formtest.h"
#include "menuclick.h"
#include "runtool.h"
#include "soundserver.h"
#include "strobedialog.h"

#include <QDoubleSpinBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

// The disc window's sound-card strobe, opened from Tools with the mouse.
class StrobeWindowTest : public FormTest
{
protected:
    StrobeDialog *openStrobe()
    {
        auto *tools = child<QMenu>("menuTools");
        QAction *entry = nullptr;
        for (QAction *action : tools->actions())
            if (action->text() == QStringLiteral("Sound-&card strobe\u2026"))
                entry = action;
        if (!entry || !clickMenuItem(form.get(), tools, entry))
            return nullptr;
        auto *dialog = form->findChild<StrobeDialog *>();
        return dialog && QTest::qWaitForWindowExposed(dialog) ? dialog : nullptr;
    }
    template<typename T> static T *part(StrobeDialog *dialog, const char *name)
    {
        return dialog->findChild<T *>(QLatin1String(name));
    }
    static QString text(StrobeDialog *dialog, const char *name)
    {
        return part<QLabel>(dialog, name)->text();
    }
    // The streams playing into the test sink, as the sound server lists them.
    static int streams()
    {
        const ProcessRun run =
            runProgram(QStringLiteral(PACTL), {QStringLiteral("list"), QStringLiteral("short"),
                                               QStringLiteral("sink-inputs")});
        return run ? int(run.out.count(u'\n')) : -1;
    }
};
