#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <variant>

namespace strobe {

// Why something the user asked for cannot be done: the one way every room of the disc side
// fails. `what` names the choice or option refused ("size", "check", "rpm"; empty when it is
// the disc itself), `words` say why in the words the user sees.
struct Refusal
{
    QString what;
    QString words;

    // As a sentence in a message box or the status line: the words and a full stop.
    QString sentence() const { return words + u'.'; }

    friend bool operator==(const Refusal &, const Refusal &) = default;
};

// A step that gives nothing but may be refused: no value when it went through.
using Outcome = std::optional<Refusal>;

// A value, or the refusal that stands in its place: what std::expected<T, Refusal> is in
// later C++.
template<typename T> class [[nodiscard]] Result
{
public:
    Result(T value) : m_held(std::in_place_index<0>, std::move(value)) {}
    Result(Refusal refusal) : m_held(std::in_place_index<1>, std::move(refusal)) {}

    bool has_value() const { return m_held.index() == 0; }
    explicit operator bool() const { return has_value(); }

    const T &value() const & { return std::get<0>(m_held); }
    T &value() & { return std::get<0>(m_held); }
    T &&value() && { return std::get<0>(std::move(m_held)); }
    const T &operator*() const & { return value(); }
    T &operator*() & { return value(); }
    const T *operator->() const { return &value(); }
    T *operator->() { return &value(); }
    // The refusal; only when there is no value.
    const Refusal &error() const { return std::get<1>(m_held); }

    // Nothing when there is a value, else the refusal: for steps that only pass it on.
    Outcome refusal() const { return has_value() ? Outcome() : Outcome(error()); }

private:
    std::variant<T, Refusal> m_held;
};

} // namespace strobe
