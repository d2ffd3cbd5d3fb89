#include "checkringsdialog.h"

#include "checkrings.h"
#include "labelledrings.h"

#include <QCheckBox>

namespace {

RingListDialog::Kind checkKind()
{
    // The values fill Kind by position, so their order here and in speedsKind must be the same.
    // The hint and the parser belong together: change one list's syntax and both must follow.
    return {QStringLiteral("Speed-check rings"),
            QStringLiteral("&Draw speed-check rings"),
            QStringLiteral("One ring for each deviation from the selected speed, labelled with "
                           "it: the ring that stands still names the platter's speed."),
            QStringLiteral("De&viations (%):"),
            strobe::checkListHint(),
            strobe::parseCheckList};
}

RingListDialog::Kind speedsKind()
{
    return {QStringLiteral("Several speeds"),
            QStringLiteral("&Draw several speeds"),
            QStringLiteral("One ring for each speed, labelled with it, in place of the selected "
                           "type's rings: under the lamp the ring of the platter's speed stands "
                           "still."),
            QStringLiteral("S&peeds (rpm):"),
            strobe::speedListHint(),
            strobe::parseSpeedList};
}

} // namespace

CheckRingsDialog::CheckRingsDialog(QWidget *parent, bool on, const QString &listText, Judge judge)
    : RingListDialog(parent, checkKind(), on, listText, std::move(judge))
{
}

SpeedsDialog::SpeedsDialog(QWidget *parent, bool on, const QString &listText, bool narrow,
                           const WidthJudge &judge)
    : RingListDialog(parent, speedsKind(), on, listText,
                     [this, judge](const std::vector<double> &speeds) {
                         return judge ? judge(speeds, this->narrow()) : strobe::Outcome();
                     })
{
    m_narrow = new QCheckBox(QStringLiteral("&Narrow rings (1/8 in), so that more fit"), this);
    m_narrow->setObjectName(QStringLiteral("narrow"));
    m_narrow->setChecked(narrow);
    addRow(m_narrow);
}

bool SpeedsDialog::narrow() const
{
    return m_narrow->isChecked();
}
