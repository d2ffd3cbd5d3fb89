#include "printpreview.h"

#include "discprint.h"
#include "discsize.h"
#include "guarded.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScopeGuard>
#include <QToolBar>
#include <stdexcept>

namespace {

const QString kFillPage = QStringLiteral("Fill the page");
const QString kOtherSize = QStringLiteral("Other size\u2026");
const QString kLargest = QStringLiteral("Largest that fits");
const QString kSizeTitle = QStringLiteral("Disc size");
const QString kSizePrompt = QStringLiteral("Diameter in millimetres, or in inches as 7in:");
constexpr double kAskForSize = -1;  // the item that asks for a diameter
constexpr double kLargestSize = -2; // the item for the largest true size on the paper
constexpr int kRefusalPoints = 14;  // the reason a page shows instead of the disc

// The size list: filling the page, the record sizes, the diameter typed last, the item that
// asks for another and the largest true size on the paper.
class SizeList
{
public:
    explicit SizeList(QComboBox *combo) : m_combo(combo)
    {
        m_combo->addItem(kFillPage, 0.0);
        for (const strobe::RecordSize &size : strobe::kRecordSizes)
            m_combo->addItem(QString::fromLatin1(size.text), size.millimetres);
        m_combo->addItem(kOtherSize, kAskForSize);
        m_combo->addItem(kLargest, kLargestSize);
    }

    // Shows `millimetres`, adding it as a typed diameter when it is none of the list's.
    void show(double millimetres)
    {
        int index = m_combo->findData(millimetres);
        if (index < 0) {
            const int other = m_combo->findData(kAskForSize);
            if (other > int(strobe::kRecordSizes.size()) + 1)
                m_combo->removeItem(other - 1);
            index = m_combo->findData(kAskForSize);
            m_combo->insertItem(index, strobe::diameterText(millimetres), millimetres);
        }
        m_combo->setCurrentIndex(index);
    }

    double chosen() const { return m_combo->currentData().toDouble(); }
    bool largestChosen() const { return chosen() == kLargestSize; }

private:
    QComboBox *m_combo;
};

QAction *checkAction(QToolBar *bar, const QString &text, const char *name, bool on)
{
    QAction *action = bar->addAction(text);
    action->setObjectName(QLatin1String(name));
    action->setCheckable(true);
    action->setChecked(on);
    return action;
}

// Qt's own Print action of the preview, by its text; nothing if a Qt release renames it.
QAction *printAction(QPrintPreviewDialog &dialog)
{
    for (QAction *action : dialog.findChildren<QAction *>())
        if (action->text() == QLatin1String("Print"))
            return action;
    return nullptr;
}

// The reason, in a plain font of a size read on paper, wrapped across the printable area's
// middle.
void drawRefusal(QPainter &painter, const QPrinter &page, const QString &text)
{
    QFont font = QApplication::font();
    font.setPointSize(kRefusalPoints);
    painter.setFont(font);
    const QRect area(0, 0, page.width(), page.height());
    const int margin = area.width() / 10;
    painter.drawText(area.adjusted(margin, margin, -margin, -margin),
                     Qt::AlignCenter | Qt::TextWordWrap, text);
}

} // namespace

void showPrintPreview(QWidget *parent, QPrinter &printer, const strobe::DiscDescription &disc,
                      output::PrintOptions &options,
                      const std::function<bool(QPrinter &, QWidget *)> &print,
                      const DiscFollower &follow)
{
    strobe::DiscDescription shown = disc;
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("ppMain"));
    auto *bar = dialog.findChild<QToolBar *>();
    auto *preview = dialog.findChild<QPrintPreviewWidget *>();
    if (!bar || !preview) // Qt's dialog has always had both
        throw std::runtime_error("the print preview has no tool bar to hold the disc's size");

    bar->addSeparator();
    auto *sizes = new QComboBox(bar);
    sizes->setObjectName(QStringLiteral("cbDiscSize"));
    sizes->setToolTip(kSizeTitle);
    SizeList list(sizes);
    list.show(options.diameterMm);
    bar->addWidget(sizes);
    QAction *guides =
        checkAction(bar, QStringLiteral("Guides"), "actGuides", options.extras.guides);
    QAction *legend =
        checkAction(bar, QStringLiteral("Legend"), "actLegend", options.extras.legend);
    QAction *tiles = checkAction(bar, QStringLiteral("Tiles"), "actTiles", options.tiles);
    tiles->setToolTip(QStringLiteral("A true size too large for the paper on two or four sheets, "
                                     "with marks to join them"));
    // Why nothing can be printed, whole, under the page area: the tool bar would cut it off.
    auto *refusal = new QLabel(&dialog);
    refusal->setObjectName(QStringLiteral("lbRefusal"));
    refusal->setWordWrap(true);
    refusal->setTextInteractionFlags(Qt::TextSelectableByMouse);
    refusal->hide();
    dialog.layout()->addWidget(refusal);

    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter *page) {
        guarded(&dialog, kSizeTitle, [&] {
            // The largest that fits follows the paper chosen in the preview's page setup.
            if (list.largestChosen())
                options.diameterMm =
                    output::largestTrueSize(page->pageLayout(), page->resolution());
            const output::PrintLayout layout = output::layOutPrint(*page, shown, options);
            // A refused disc shows its reason on the page, as Print prints nothing; a preview
            // that nothing paints on would keep showing the last page.
            QPainter painter(page);
            if (!layout) {
                refusal->setText(layout.error().words);
                refusal->show();
                drawRefusal(painter, *page, layout.error().words);
                return;
            }
            refusal->clear();
            refusal->hide();
            output::drawPrint(painter, *page, layout, shown, options);
        });
    });
    const auto redraw = [&] {
        options.extras = {guides->isChecked(), legend->isChecked()};
        options.tiles = tiles->isChecked();
        preview->updatePreview();
    };
    QObject::connect(guides, &QAction::toggled, &dialog, redraw);
    QObject::connect(legend, &QAction::toggled, &dialog, redraw);
    QObject::connect(tiles, &QAction::toggled, &dialog, redraw);
    QObject::connect(sizes, &QComboBox::activated, &dialog, [&] {
        guarded(&dialog, kSizeTitle, [&] {
            if (list.chosen() == kAskForSize) {
                bool ok = false;
                const QString text = QInputDialog::getText(
                    &dialog, kSizeTitle, kSizePrompt, QLineEdit::Normal,
                    options.fillsPage() ? QString() : QString::number(options.diameterMm), &ok);
                const std::optional<double> typed = ok ? strobe::parseDiameter(text) : std::nullopt;
                if (ok && !typed)
                    QApplication::beep();
                list.show(typed ? *typed : options.diameterMm);
            }
            // The largest that fits is worked out for the paper as the page is drawn.
            if (!list.largestChosen())
                options.diameterMm = list.chosen();
            redraw();
        });
    });

    // The preview's Print runs the window's print command, with its queue checks and
    // messages, instead of Qt's own.
    if (QAction *printing = printAction(dialog)) {
        QObject::disconnect(printing, nullptr, &dialog, nullptr);
        QObject::connect(printing, &QAction::triggered, &dialog, [&] {
            if (print(printer, &dialog))
                dialog.accept();
        });
    }
    // A new disc, whatever field of it changed, is drawn anew; the same one is not.
    const QMetaObject::Connection following = follow([&](const strobe::DiscDescription &now) {
        if (now == shown)
            return;
        shown = now;
        printer.setDocName(shown.title);
        preview->updatePreview();
    });
    const auto stop = qScopeGuard([&] { QObject::disconnect(following); });
    dialog.exec();
}
