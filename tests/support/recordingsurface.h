#pragma once

#include "drawsurface.h"

#include <QList>
#include <QString>
#include <QStringList>

// A surface that draws nothing and logs every call, so tests can check the exact geometry.
// Text cells are 7 pixels per character wide and 13 pixels high.
class RecordingSurface final : public strobe::DrawSurface
{
public:
    enum class Op { Ellipse, Pie, FillRect, TextOut };
    struct Call
    {
        Op op;
        QList<int> args;
        QString text;
        strobe::Colour pen;
        strobe::Colour brush;
        int fontSize;
    };

    // The font size given here holds until SetFontSize replaces it.
    explicit RecordingSurface(int dpiX = 96, int dpiY = 96, int fontSize = 8)
        : m_dpiX(dpiX), m_dpiY(dpiY), m_fontSize(fontSize)
    {
    }

    void Ellipse(int x1, int y1, int x2, int y2) override { log(Op::Ellipse, {x1, y1, x2, y2}); }
    void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override
    {
        log(Op::Pie, {x1, y1, x2, y2, x3, y3, x4, y4});
    }
    void FillRect(int l, int t, int r, int b) override { log(Op::FillRect, {l, t, r, b}); }
    void TextOut(int x, int y, const QString &text) override { log(Op::TextOut, {x, y}, text); }
    int TextWidth(const QString &text) override
    {
        m_measured.append(text);
        return 7 * int(text.size());
    }
    int TextHeight(const QString &text) override
    {
        m_measured.append(text);
        return 13;
    }
    int FontSize() const override { return m_fontSize; }
    void SetFontSize(int points) override { m_fontSize = points; }
    int PixelsPerInchX() const override { return m_dpiX; }
    int PixelsPerInchY() const override { return m_dpiY; }
    void SetPenColour(strobe::Colour colour) override { m_pen = colour; }
    void SetBrushColour(strobe::Colour colour) override { m_brush = colour; }

    const QList<Call> &calls() const { return m_calls; }
    QList<Call> callsOf(Op op) const
    {
        QList<Call> found;
        for (const Call &call : m_calls)
            if (call.op == op)
                found.append(call);
        return found;
    }
    // Every text measured, in order, once for each measurement.
    const QStringList &measured() const { return m_measured; }
    strobe::Colour pen() const { return m_pen; }
    strobe::Colour brush() const { return m_brush; }

private:
    void log(Op op, QList<int> args, const QString &text = {})
    {
        // The state is stored by value, so changing the pen after an Ellipse leaves that entry's
        // colour as it was.
        m_calls.append({op, std::move(args), text, m_pen, m_brush, m_fontSize});
    }

    int m_dpiX;
    int m_dpiY;
    int m_fontSize;
    strobe::Colour m_pen = strobe::Colour::Black;
    strobe::Colour m_brush = strobe::Colour::White;
    QList<Call> m_calls;
    QStringList m_measured;
};
