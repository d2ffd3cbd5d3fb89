#!/usr/bin/env bash
# Starts a PulseAudio server of the tests' own in the folder $1: a null sink that the tests
# play tones into with paplay, and a source fed by its monitor that the meter reads as a
# line input (Qt Multimedia lists no monitor sources). The server's pid goes to $1/pid, for
# pulse-teardown.sh to stop it by. Clients find it through XDG_RUNTIME_DIR=$1 (the test
# properties set it). As root PulseAudio wants --system, which shares one server with the
# whole machine; a per-user server in a folder of its own is what is wanted here, and
# HOME points there too so that its cookie and state stay inside.
set -euo pipefail

dir=${1:?usage: pulse-setup.sh FOLDER}
sink=ringlume_sink
source=ringlume_line

# Running: there, and not a zombie its adopting parent has yet to reap (the server outlives
# the script that started it).
alive() {
    local state
    state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -c1) || return 1
    [[ -n $state && $state != Z ]]
}

if [[ -f $dir/pid ]] && alive "$(cat "$dir/pid")"; then
    echo "a test sound server still runs from an earlier run (pid $(cat "$dir/pid"))" >&2
    exit 1
fi
rm -rf "$dir"
mkdir -p "$dir"
chmod 700 "$dir"
export XDG_RUNTIME_DIR=$dir HOME=$dir PULSE_STATE_PATH=$dir/state
unset PULSE_SERVER

# -n: none of the machine's default.pa, only the modules named here.
pulseaudio --daemonize=no --exit-idle-time=-1 -n --use-pid-file=no --log-target=stderr \
    --load="module-native-protocol-unix" \
    --load="module-null-sink sink_name=$sink rate=48000 channels=2" \
    --load="module-remap-source master=$sink.monitor source_name=$source" \
    >"$dir/server.log" 2>&1 &
echo $! >"$dir/pid"

for _ in $(seq 100); do
    pactl list short sources 2>/dev/null | grep -q "^[0-9]*[[:space:]]$source[[:space:]]" && break
    alive "$(cat "$dir/pid")" || break
    sleep 0.1
done
if ! pactl list short sources 2>/dev/null | grep -q "[[:space:]]$source[[:space:]]"; then
    echo "the test sound server did not start:" >&2
    cat "$dir/server.log" >&2
    kill "$(cat "$dir/pid")" 2>/dev/null || true
    exit 1
fi
echo "test sound server running, pid $(cat "$dir/pid"), sink $sink, source $source"
