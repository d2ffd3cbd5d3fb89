#include "signalcleanup.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace output {

namespace {

constexpr std::array kSignals{SIGTERM, SIGINT, SIGHUP};
constexpr int kSlots = 16;

enum SlotState : int { Free, Filling, Guarded };

// Written by guards, read by the handler: the handler only looks at a slot whose name is
// whole, and only calls unlink(), which a handler may.
struct Slot
{
    std::atomic<int> state{Free};
    char path[PATH_MAX]{};
};

std::array<Slot, kSlots> guarded;

// The note said on a signal: two buffers, so that a new note is written into the one the
// handler is not reading and then made the one it reads. -1: nothing to say.
struct Note
{
    char text[kMaxSignalNoteBytes]{};
    std::size_t length = 0;
};
std::array<Note, 2> notes;
std::atomic<int> sayingNote{-1};
struct sigaction previous[kSignals.size()];
std::once_flag installed;

static_assert(std::atomic<int>::is_always_lock_free);

void onSignal(int signal, siginfo_t *info, void *context)
{
    for (Slot &slot : guarded)
        if (slot.state.load() == Guarded)
            ::unlink(slot.path);
    if (const int note = sayingNote.load(); note >= 0) {
        [[maybe_unused]] const ssize_t said =
            ::write(STDERR_FILENO, notes[std::size_t(note)].text, notes[std::size_t(note)].length);
    }
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        if (kSignals[i] != signal)
            continue;
        const struct sigaction &before = previous[i];
        if (before.sa_flags & SA_SIGINFO) {
            before.sa_sigaction(signal, info, context);
        } else if (before.sa_handler == SIG_DFL) {
            // Ends the process as the signal would have: it is delivered again as soon as
            // this handler returns, now with its default action.
            ::signal(signal, SIG_DFL);
            ::raise(signal);
        } else if (before.sa_handler != SIG_IGN) {
            before.sa_handler(signal);
        }
    }
}

void install()
{
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        if (::sigaction(kSignals[i], nullptr, &previous[i]) != 0 ||
            previous[i].sa_handler == SIG_IGN)
            continue; // as under nohup: the signal does not end the process
        struct sigaction action
        {
        };
        action.sa_sigaction = onSignal;
        action.sa_flags = SA_RESTART | SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        for (const int other : kSignals)
            sigaddset(&action.sa_mask, other);
        ::sigaction(kSignals[i], &action, nullptr);
    }
}

} // namespace

RemovedOnSignal::RemovedOnSignal(const QByteArray &path)
{
    std::call_once(installed, install);
    if (path.size() >= PATH_MAX)
        return;
    for (int i = 0; i < kSlots; ++i) {
        int expected = Free;
        if (!guarded[i].state.compare_exchange_strong(expected, Filling))
            continue;
        std::memcpy(guarded[i].path, path.constData(), std::size_t(path.size()) + 1);
        guarded[i].state.store(Guarded);
        m_slot = i;
        return;
    }
}

RemovedOnSignal::~RemovedOnSignal()
{
    if (m_slot >= 0)
        guarded[std::size_t(m_slot)].state.store(Free);
}

SaidOnSignal::SaidOnSignal()
{
    std::call_once(installed, install);
}

SaidOnSignal::~SaidOnSignal()
{
    sayingNote.store(-1);
}

void SaidOnSignal::say(const QByteArray &text)
{
    const int next = sayingNote.load() == 0 ? 1 : 0;
    Note &note = notes[std::size_t(next)];
    note.length = std::size_t(std::min<qsizetype>(text.size(), kMaxSignalNoteBytes));
    std::memcpy(note.text, text.constData(), note.length);
    sayingNote.store(next);
}

} // namespace output
