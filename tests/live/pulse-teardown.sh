#!/usr/bin/env bash
# Stops the test sound server that pulse-setup.sh started in $1, by the pid it recorded,
# and removes its folder.
set -euo pipefail

dir=${1:?usage: pulse-teardown.sh FOLDER}
[[ -f $dir/pid ]] || { echo "no test sound server was started in $dir"; exit 0; }
pid=$(cat "$dir/pid")
if kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid"
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid"
        echo "the test sound server did not stop when asked and was killed" >&2
    fi
fi
rm -rf "$dir"
echo "stopped the test sound server (pid $pid)"
