#pragma once

#include "drawsurface.h"

#include <QRect>
#include <vector>

namespace output {

// Text measured once, for drawing threads that must not load fonts of their own (fontconfig
// is not safe to call from several threads when memory runs short). Recording, it passes
// everything to the surface beneath and notes each text measure and cell; replaying, it
// draws the shapes, answers the measures in the same order, and writes no text: its
// thread draws only rows without text.
class MeasuredText final : public strobe::DrawSurface
{
public:
    struct Record
    {
        std::vector<int> measures; // TextWidth and TextHeight answers, in call order
        std::vector<QRect> cells;  // where text was written
    };

    MeasuredText(strobe::DrawSurface &surface, Record &record, bool replay)
        : m_surface(surface), m_record(record), m_replay(replay)
    {
    }

    void Ellipse(int x1, int y1, int x2, int y2) override { m_surface.Ellipse(x1, y1, x2, y2); }
    void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override
    {
        m_surface.Pie(x1, y1, x2, y2, x3, y3, x4, y4);
    }
    void FillRect(int left, int top, int right, int bottom) override
    {
        m_surface.FillRect(left, top, right, bottom);
    }
    void TextOut(int x, int y, const QString &text) override
    {
        if (m_replay)
            return;
        m_record.cells.push_back(QRect(x, y, TextWidth(text), TextHeight(text)));
        m_surface.TextOut(x, y, text);
    }
    int TextWidth(const QString &text) override { return measure(text, true); }
    int TextHeight(const QString &text) override { return measure(text, false); }
    int FontSize() const override { return m_surface.FontSize(); }
    void SetFontSize(int points) override { m_surface.SetFontSize(points); }
    int PixelsPerInchX() const override { return m_surface.PixelsPerInchX(); }
    int PixelsPerInchY() const override { return m_surface.PixelsPerInchY(); }
    void SetPenColour(strobe::Colour colour) override { m_surface.SetPenColour(colour); }
    void SetBrushColour(strobe::Colour colour) override { m_surface.SetBrushColour(colour); }

private:
    int measure(const QString &text, bool width)
    {
        if (m_replay)
            return m_next < m_record.measures.size() ? m_record.measures[m_next++] : 0;
        const int value = width ? m_surface.TextWidth(text) : m_surface.TextHeight(text);
        m_record.measures.push_back(value);
        return value;
    }

    strobe::DrawSurface &m_surface;
    Record &m_record;
    bool m_replay;
    std::size_t m_next = 0;
};

} // namespace output
