#!/usr/bin/env bash
# Removes the print queues that cups-setup.sh added, with any jobs left in them; the
# scheduler keeps running, since other queues may be in use. Exits 77 (skipped) without root.
set -euo pipefail

if [[ $(id -u) -ne 0 ]]; then
    echo "skipped: removing print queues needs root"
    exit 77
fi
for queue in RinglumePDF RinglumeStopped RinglumeRejecting; do
    if lpstat -p "$queue" >/dev/null 2>&1; then
        cancel -a "$queue" 2>/dev/null || true
        lpadmin -x "$queue"
    fi
    ! lpstat -p "$queue" >/dev/null 2>&1 || { echo "the queue $queue is still there" >&2; exit 1; }
done
echo "removed the test queues"
