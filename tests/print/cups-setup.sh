#!/usr/bin/env bash
# Starts a CUPS scheduler when none runs and adds the print queues the print tests use:
# three queues that write PDF files through cups-pdf, one ready, one stopped, one
# rejecting jobs; cups-teardown.sh removes them again. Exits 77 (skipped) where it cannot
# run: it needs root. The packages come from tools/test.sh.
set -euo pipefail

if [[ $(id -u) -ne 0 ]]; then
    echo "skipped: starting cupsd and adding print queues needs root"
    exit 77
fi
if ! lpstat -r 2>/dev/null | grep -q 'scheduler is running'; then
    # Without systemd the scheduler is started by hand; it detaches by itself.
    /usr/sbin/cupsd
    for _ in $(seq 50); do
        lpstat -r 2>/dev/null | grep -q 'scheduler is running' && break
        sleep 0.2
    done
fi
lpstat -r | grep -q 'scheduler is running' || { echo "cupsd did not start" >&2; exit 1; }

ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
for queue in RinglumePDF RinglumeStopped RinglumeRejecting; do
    lpadmin -p "$queue" -E -v cups-pdf:/ -P "$ppd"
done
cupsdisable RinglumeStopped
cupsreject RinglumeRejecting
lpstat -p -a
