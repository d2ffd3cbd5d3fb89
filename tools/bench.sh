#!/usr/bin/env bash
# Builds Ringlume for speed and runs its benchmark (installing what it needs);
# `tools/bench.sh --meter` gives the meter's figures alone.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh build run bench
cmake --preset release >/dev/null
cmake --build --preset release
exec build/release/bench/ringlume-bench "$@"
