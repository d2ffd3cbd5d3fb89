#pragma once

#include <QDialog>
#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;

// Asks whether to draw speed-check rings and for their deviations. A list that does not
// read, or that the disc cannot hold, keeps the dialog open and says why.
class CheckRingsDialog : public QDialog
{
    Q_OBJECT

public:
    // Why the disc cannot be drawn with these rings; empty when it can.
    using Judge = std::function<QString(const std::vector<double> &deviations)>;

    CheckRingsDialog(QWidget *parent, bool on, const QString &listText, Judge judge);

    // What was accepted: whether the rings are drawn, and their deviations when they are.
    bool ringsOn() const { return m_on; }
    const std::vector<double> &deviations() const { return m_deviations; }
    QString listText() const;

    void accept() override;

private:
    QCheckBox *m_draw = nullptr;
    QLineEdit *m_list = nullptr;
    QLabel *m_problem = nullptr;
    Judge m_judge;
    bool m_on = false;
    std::vector<double> m_deviations;
};
