#!/usr/bin/env bash
# Builds Ringlume (installing what it needs) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh build run
cmake --preset release >/dev/null
cmake --build --preset release
exec build/release/app/ringlume "$@"
