#pragma once

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

// Chooses `item` of `menu` in the window's menu bar with the mouse, as a user does: a click
// on the menu's title, then on the item. False when the menu did not open, or the item was
// disabled (the click then does nothing, and the menu is closed).
inline bool clickMenuItem(QMainWindow *window, QMenu *menu, QAction *item)
{
    QMenuBar *bar = window->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); }))
        return false;
    const bool enabled = item->isEnabled();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    if (menu->isVisible())
        menu->close();
    return enabled;
}
