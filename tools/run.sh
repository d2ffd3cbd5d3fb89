#!/usr/bin/env bash
# Builds Ringlume (installing what it needs) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh build run
cmake --preset release >/dev/null
cmake --build --preset release
if [[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]]; then
    echo "run.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set): the window needs an X11 or Wayland session; build/release/export/ringlume-export writes discs without one." >&2
fi
exec build/release/app/ringlume "$@"
