#!/usr/bin/env bash
# Stops the test sound server that pulse-setup.sh started in $1, by the pid it recorded,
# and removes its folder.
set -euo pipefail

dir=${1:?usage: pulse-teardown.sh FOLDER}

# Running: there, and not a zombie its adopting parent has yet to reap (the server outlives
# the script that started it).
alive() {
    local state
    state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -c1) || return 1
    [[ -n $state && $state != Z ]]
}

[[ -f $dir/pid ]] || { echo "no test sound server was started in $dir"; exit 0; }
pid=$(cat "$dir/pid")
if alive "$pid"; then
    kill -TERM "$pid"
    for _ in $(seq 50); do
        alive "$pid" || break
        sleep 0.1
    done
    if alive "$pid"; then
        kill -KILL "$pid"
        echo "the test sound server did not stop when asked and was killed" >&2
    fi
fi
rm -rf "$dir"
echo "stopped the test sound server (pid $pid)"
