#pragma once

#include "ringlistdialog.h"

// Asks whether to draw speed-check rings and for their deviations.
class CheckRingsDialog : public RingListDialog
{
    Q_OBJECT

public:
    CheckRingsDialog(QWidget *parent, bool on, const QString &listText, Judge judge);

    const std::vector<double> &deviations() const { return values(); }
};

// Asks whether to draw several speeds on one disc, for the speeds and for narrow rings.
class SpeedsDialog : public RingListDialog
{
    Q_OBJECT

public:
    // `judge` is asked with the narrow option as the box shows it.
    using WidthJudge =
        std::function<strobe::Outcome(const std::vector<double> &speeds, bool narrow)>;
    SpeedsDialog(QWidget *parent, bool on, const QString &listText, bool narrow,
                 const WidthJudge &judge);

    // Whether the rings are drawn an eighth of an inch wide instead of a quarter.
    bool narrow() const;

private:
    QCheckBox *m_narrow = nullptr;
};
