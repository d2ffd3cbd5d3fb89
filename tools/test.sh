#!/usr/bin/env bash
# Builds Ringlume twice, plain and with AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs the whole test suite on both; then fuzzes the number parsers and a sound file's way
# through the meter to its report for half a minute each (installing what it needs).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh build run test print package fuzz

jobs=$(nproc)
status=0
for preset in dev asan fuzz; do
    echo "=== $preset: build"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    echo "=== $preset: tests"
    ctest --preset "$preset" -j "$jobs" || status=1
done
exit $status
