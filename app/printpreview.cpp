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
#include <QToolBar>
#include <stdexcept>

namespace {

const QString kFillPage = QStringLiteral("Fill the page");
const QString kOtherSize = QStringLiteral("Other size\u2026");
const QString kSizeTitle = QStringLiteral("Disc size");
const QString kSizePrompt = QStringLiteral("Diameter in millimetres, or in inches as 7in:");
constexpr double kAskForSize = -1; // the item that asks for a diameter
constexpr int kRefusalPoints = 14; // the reason a page shows instead of the disc

// The size list: filling the page, the record sizes, the diameter typed last, and the item
// that asks for another.
class SizeList
{
public:
    explicit SizeList(QComboBox *combo) : m_combo(combo)
    {
        m_combo->addItem(kFillPage, 0.0);
        for (const strobe::RecordSize &size : strobe::kRecordSizes)
            m_combo->addItem(QString::fromLatin1(size.text), size.millimetres);
        m_combo->addItem(kOtherSize, kAskForSize);
    }

    // Shows `millimetres`, adding it as a typed diameter when it is none of the list's.
    void show(double millimetres)
    {
        int index = m_combo->findData(millimetres);
        if (index < 0) {
            const int typed = m_combo->count() - 1;
            if (m_combo->count() > int(strobe::kRecordSizes.size()) + 2)
                m_combo->removeItem(typed - 1);
            m_combo->insertItem(m_combo->count() - 1, strobe::diameterText(millimetres),
                                millimetres);
            index = m_combo->count() - 2;
        }
        m_combo->setCurrentIndex(index);
    }

    double chosen() const { return m_combo->currentData().toDouble(); }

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
                      const std::function<bool(QPrinter &, QWidget *)> &print)
{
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
    // Why nothing can be printed, whole, under the page area: the tool bar would cut it off.
    auto *refusal = new QLabel(&dialog);
    refusal->setObjectName(QStringLiteral("lbRefusal"));
    refusal->setWordWrap(true);
    refusal->setTextInteractionFlags(Qt::TextSelectableByMouse);
    refusal->hide();
    dialog.layout()->addWidget(refusal);

    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter *page) {
        guarded(&dialog, kSizeTitle, [&] {
            const auto place = output::placeDisc(*page, disc, options);
            // A refused disc shows its reason on the page, as Print prints nothing; a preview
            // that nothing paints on would keep showing the last page.
            QPainter painter(page);
            if (const auto *text = std::get_if<QString>(&place)) {
                refusal->setText(*text);
                refusal->show();
                drawRefusal(painter, *page, *text);
                return;
            }
            refusal->clear();
            refusal->hide();
            output::drawPage(painter, std::get<output::DiscPlacement>(place), disc, options);
        });
    });
    const auto redraw = [&] {
        options.extras = {guides->isChecked(), legend->isChecked()};
        preview->updatePreview();
    };
    QObject::connect(guides, &QAction::toggled, &dialog, redraw);
    QObject::connect(legend, &QAction::toggled, &dialog, redraw);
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
    dialog.exec();
}
