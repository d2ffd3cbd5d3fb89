#pragma once

#include "refusal.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <variant>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;

// Asks whether to draw a list of labelled rings and for the list. A list that does not read,
// or that the disc cannot hold, keeps the dialog open and says why.
class RingListDialog : public QDialog
{
    Q_OBJECT

public:
    // What the dialog asks for: its words and how a typed list reads.
    struct Kind
    {
        QString title;   // the window title
        QString draw;    // the box that turns the rings on
        QString explain; // one paragraph on what they show
        QString prompt;  // the list field's label
        QString hint;    // one line below the field
        std::function<strobe::Result<std::vector<double>>(QStringView)> parse;
    };
    // Why the disc cannot be drawn with these rings; nothing when it can.
    using Judge = std::function<strobe::Outcome(const std::vector<double> &values)>;

    RingListDialog(QWidget *parent, const Kind &kind, bool on, const QString &listText,
                   Judge judge);

    // What was accepted: whether the rings are drawn, and their values when they are.
    bool ringsOn() const { return m_on; }
    const std::vector<double> &values() const { return m_values; }
    QString listText() const;

    void accept() override;

protected:
    // The column the dialog's rows stand in, for a row of its own above the buttons.
    void addRow(QWidget *row);
    // Says why the list was refused and keeps the dialog open.
    void refuse(const QString &problem);

private:
    QCheckBox *m_draw = nullptr;
    QLineEdit *m_list = nullptr;
    QLabel *m_problem = nullptr;
    Kind m_kind;
    Judge m_judge;
    bool m_on = false;
    std::vector<double> m_values;
};
