/*
 * Looks up one named queue through CUPS and reads its option strings into a QueueState, or gives
 * nothing for an empty or unknown name.
 */
#include "printqueue.h"

#include <cups/cups.h>
#include <memory>

namespace output {

std::optional<QueueState> queueState(const QString &name)
{
    if (name.isEmpty())
        return std::nullopt;
    const QByteArray queue = name.toUtf8();
    const auto freeDest = [](cups_dest_t *dest) { cupsFreeDests(1, dest); };
    const std::unique_ptr<cups_dest_t, decltype(freeDest)> dest(
        cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.constData(), nullptr), freeDest);
    if (!dest)
        return std::nullopt;

    // A missing option comes back as an empty string, so a queue that reports nothing counts as
    // accepting and not stopped.
    const auto option = [&](const char *key) {
        return QString::fromUtf8(cupsGetOption(key, dest->num_options, dest->options));
    };
    QueueState state;
    state.accepting = option("printer-is-accepting-jobs") != QLatin1String("false");
    state.stopped = option("printer-state") == QLatin1String("5"); // IPP_PSTATE_STOPPED
    state.message = option("printer-state-message");
    return state;
}

} // namespace output
