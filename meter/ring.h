#pragma once
// A fixed number of the latest values, oldest first: the meter's histories, its spectrum's
// window and its recent phases, without growing.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace meter {

template<typename T> class Ring
{
public:
    explicit Ring(std::size_t capacity = 0) : m_items(capacity) {}

    void push(const T &value)
    {
        if (m_items.empty())
            return;
        m_items[m_next] = value;
        m_next = m_next + 1 == m_items.size() ? 0 : m_next + 1;
        m_size = std::min(m_size + 1, m_items.size());
    }
    void clear() { m_next = m_size = 0; }
    // Drops the oldest value.
    void popFront()
    {
        if (m_size > 0)
            --m_size;
    }

    std::size_t size() const { return m_size; }
    std::size_t capacity() const { return m_items.size(); }
    bool empty() const { return m_size == 0; }
    bool full() const { return m_size == m_items.size(); }

    // i = 0 is the oldest value held.
    const T &operator[](std::size_t i) const
    {
        const std::size_t at = m_next + m_items.size() - m_size + i;
        return m_items[at >= m_items.size() ? at - m_items.size() : at];
    }
    const T &front() const { return (*this)[0]; }
    const T &back() const { return (*this)[m_size - 1]; }

    std::vector<T> ordered() const
    {
        std::vector<T> out;
        out.reserve(m_size);
        for (std::size_t i = 0; i < m_size; ++i)
            out.push_back((*this)[i]);
        return out;
    }

private:
    std::vector<T> m_items;
    std::size_t m_next = 0;
    std::size_t m_size = 0;
};

} // namespace meter
