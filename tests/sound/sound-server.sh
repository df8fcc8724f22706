#!/bin/sh
# A private sound server with one null sink ("lumo_sink"), for the tests that
# listen: PulseAudio itself, or PipeWire with its PulseAudio server, as the
# desktops run them. Either way clients use PULSE_SERVER=unix:DIR/native.
#   sound-server.sh start DIR [pulseaudio|pipewire]   starts it (pulseaudio by default)
#   sound-server.sh stop DIR                          stops it, whichever it is
#   sound-server.sh restart DIR                       stops it and starts the same kind again,
#                                                     as a desktop's sound service restarts
# The socket keeps its path through a restart.
set -eu
action=$1
dir=$2
kind=${3:-pulseaudio}
export HOME="$dir" XDG_RUNTIME_DIR="$dir/run" PULSE_RUNTIME_PATH="$dir/run/pulse"
export PIPEWIRE_RUNTIME_DIR="$dir/run" DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/bus"

. "$(dirname "$0")/../support/processes.sh"

answers() {
    PULSE_SERVER="unix:$dir/native" pactl info >/dev/null 2>&1
}

wait_until_it_answers() {
    for _ in $(seq 100); do
        if answers; then return 0; fi
        sleep 0.1
    done
    echo "sound-server.sh: the $kind server did not start; see $dir/$kind.log" >&2
    exit 1
}

case "$action" in
restart)
    kind=$(cat "$dir/kind")
    "$0" stop "$dir" keep-bus
    exec "$0" start "$dir" "$kind"
    ;;
start)
    "$0" stop "$dir" keep-bus 2>/dev/null || true
    mkdir -p "$dir/run/pulse"
    chmod 700 "$dir/run"
    case "$kind" in
    pulseaudio)
        # Rewinds are off: a rewinding null sink drops what its monitor records.
        pulseaudio -n --daemonize=yes --exit-idle-time=-1 --disallow-exit=yes --use-pid-file=yes \
            --disable-shm=yes --log-target="file:$dir/pulseaudio.log" \
            --load="module-null-sink sink_name=lumo_sink rate=48000 norewinds=1" \
            --load="module-native-protocol-unix socket=$dir/native auth-anonymous=1"
        wait_until_it_answers
        cp "$dir/run/pulse/pid" "$dir/pulseaudio.pid"
        ;;
    pipewire)
        # Its session manager wants a session bus; the bus outlives restarts.
        if [ ! -f "$dir/dbus.pid" ] || ! kill -0 "$(cat "$dir/dbus.pid")" 2>/dev/null; then
            dbus-daemon --session --fork --address="$DBUS_SESSION_BUS_ADDRESS" --print-pid >"$dir/dbus.pid"
        fi
        for program in pipewire wireplumber pipewire-pulse; do
            setsid "$program" >>"$dir/pipewire.log" 2>&1 </dev/null &
            echo $! >"$dir/$program.pid"
            [ "$program" = pipewire ] && for _ in $(seq 50); do [ -S "$dir/run/pipewire-0" ] && break; sleep 0.1; done
        done
        ln -sf "$dir/run/pulse/native" "$dir/native"
        wait_until_it_answers
        PULSE_SERVER="unix:$dir/native" pactl load-module module-null-sink sink_name=lumo_sink \
            rate=48000 channels=2 >/dev/null
        # The default sink is the session manager's to keep, which it can do
        # once it has seen the new sink: until then the server says "Not
        # supported".
        for _ in $(seq 100); do
            PULSE_SERVER="unix:$dir/native" pactl set-default-sink lumo_sink 2>/dev/null &&
                [ "$(PULSE_SERVER="unix:$dir/native" pactl get-default-sink)" = lumo_sink ] && break
            sleep 0.1
        done
        [ "$(PULSE_SERVER="unix:$dir/native" pactl get-default-sink)" = lumo_sink ] || {
            echo "sound-server.sh: PipeWire did not take lumo_sink as its default; see $dir/pipewire.log" >&2
            exit 1
        }
        ;;
    *)
        echo "sound-server.sh: no such server: $kind" >&2
        exit 2
        ;;
    esac
    echo "$kind" >"$dir/kind"
    ;;
stop)
    for program in pulseaudio pipewire-pulse wireplumber pipewire; do
        [ -f "$dir/$program.pid" ] && kill "$(cat "$dir/$program.pid")" 2>/dev/null || true
    done
    for program in pulseaudio pipewire-pulse wireplumber pipewire; do
        stop_pid "$dir/$program.pid"
    done
    # What an earlier version of this script left behind.
    stop_pid "$dir/run/pid"
    if [ "${3:-}" != keep-bus ]; then
        stop_pid "$dir/dbus.pid"
        rm -f "$dir/kind"
    fi
    rm -f "$dir/native"
    ;;
esac
