#!/bin/sh
# A private PulseAudio server with one null sink, for the tests that listen.
# Rewinds are off: a rewinding null sink drops what its monitor records.
#   pulse-server.sh start DIR   starts it; clients use PULSE_SERVER=unix:DIR/native
#   pulse-server.sh stop DIR    stops it
set -eu
action=$1
dir=$2
export HOME="$dir" PULSE_RUNTIME_PATH="$dir/run" XDG_RUNTIME_DIR="$dir/run"
case "$action" in
start)
    "$0" stop "$dir" 2>/dev/null || true
    mkdir -p "$dir/run"
    pulseaudio -n --daemonize=yes --exit-idle-time=-1 --disallow-exit=yes --use-pid-file=yes \
        --disable-shm=yes --log-target="file:$dir/pulse.log" \
        --load="module-null-sink sink_name=lumo_sink rate=48000 norewinds=1" \
        --load="module-native-protocol-unix socket=$dir/native auth-anonymous=1"
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        PULSE_SERVER="unix:$dir/native" pactl info >/dev/null 2>&1 && exit 0
        sleep 0.3
    done
    echo "pulse-server.sh: the sound server did not start; see $dir/pulse.log" >&2
    exit 1
    ;;
stop)
    if [ -f "$dir/run/pid" ]; then
        kill "$(cat "$dir/run/pid")" 2>/dev/null || true
        rm -f "$dir/run/pid"
    fi
    ;;
esac
