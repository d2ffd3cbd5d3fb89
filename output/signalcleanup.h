#pragma once

#include <QByteArray>

namespace output {

// A temporary file's name that must not outlive the process: while the guard lives, a
// TERM, INT or HUP that ends the process removes the file first. A signal the process
// ignores stays ignored, and a handler installed before the first guard still runs after
// the removal. Guards may live in several threads at once, a few at a time.
class RemovedOnSignal
{
public:
    explicit RemovedOnSignal(const QByteArray &path);
    ~RemovedOnSignal();
    RemovedOnSignal(const RemovedOnSignal &) = delete;
    RemovedOnSignal &operator=(const RemovedOnSignal &) = delete;

private:
    int m_slot = -1; // none when every slot is taken: the name is then not guarded
};

// What the process says on standard error when a TERM, INT or HUP ends it while the guard
// lives: the last text given to say(), cut to kMaxSignalNoteBytes. One guard at a time.
inline constexpr int kMaxSignalNoteBytes = 16384;
class SaidOnSignal
{
public:
    SaidOnSignal();
    ~SaidOnSignal();
    SaidOnSignal(const SaidOnSignal &) = delete;
    SaidOnSignal &operator=(const SaidOnSignal &) = delete;

    void say(const QByteArray &text);
};

} // namespace output
