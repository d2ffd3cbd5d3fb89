#!/usr/bin/env bash
# Checks that every C++ file is laid out as .clang-format says; builds Ringlume twice, plain
# and with AddressSanitizer and UndefinedBehaviorSanitizer, and runs the whole test suite on
# both; then fuzzes the number parsers and a sound file's way
# through the meter to its report for half a minute each (installing what it needs).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/deps.sh build run test print package fuzz format

jobs=$(nproc)
status=0
echo "=== format"
tools/format-check.sh || status=1
for preset in dev asan fuzz; do
    echo "=== $preset: build"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    echo "=== $preset: tests"
    ctest --preset "$preset" -j "$jobs" || status=1
done
exit $status
