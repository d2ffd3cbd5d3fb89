// Linked into every test of the program's windows: the settings such a test starts with.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QStyleHints>

namespace {

// A combo box's list ignores a click for a double-click interval after it opens, and
// chooseItem waits that long before every pick; a user's 400 ms would make the widget tests
// mostly waiting.
constexpr int kDoubleClickMs = 40;

void setUpWidgetTest()
{
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(kDoubleClickMs);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(setUpWidgetTest)
