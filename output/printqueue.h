#pragma once

#include <QString>
#include <optional>

namespace output {

// What the print system says of a queue before a job is sent to it. Qt's printer does not
// report whether the print system took a job, so the window asks first.
struct QueueState
{
    bool accepting = true; // false: the queue refuses new jobs
    bool stopped = false;  // true: jobs wait in the queue until it is started again
    QString message;       // the print system's own words on its state, if any
};

// The state of the print queue `name`; nothing when the print system does not know it.
std::optional<QueueState> queueState(const QString &name);

} // namespace output
