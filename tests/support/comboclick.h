#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QSignalSpy>
#include <QTest>

// Picks an item the way a user does: open the list, wait, click the item. A busy machine
// can swallow the click (the list ignores a release that comes too soon after it opened),
// so a pick that did not take is tried again.
inline bool chooseItem(QComboBox *combo, int index)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        combo->showPopup();
        QAbstractItemView *view = combo->view();
        if (!QTest::qWaitFor([view] { return view->isVisible(); }))
            continue;
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        QSignalSpy picked(combo, &QComboBox::activated);
        const QRect item = view->visualRect(view->model()->index(index, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
        if (!QTest::qWaitFor([view] { return !view->isVisible(); }))
            combo->hidePopup();
        if (!picked.isEmpty())
            return picked.first().first().toInt() == index;
    }
    return false;
}
