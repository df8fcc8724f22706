#!/bin/sh
# A private X server (Xvfb) with a real window manager (openbox), for the
# tests that ask the window system what it really holds.
#   x-server.sh start DIR DISPLAY_NUMBER [two-screens]
#   x-server.sh stop DIR
# With two-screens a second screen (1024x768) stands beside the first, as a
# desktop of its own with its own window manager. A start that does not end
# with this script's own server and window managers running fails, with
# their logs: another run's server on the same display is never taken for
# ours.
set -eu
action=$1
dir=$2

. "$(dirname "$0")/../support/processes.sh"

running() {
    kill -0 "$(cat "$dir/$1.pid")" 2>/dev/null
}

fail() {
    echo "x-server.sh: $1" >&2
    for log in "$dir"/*.log; do
        [ -f "$log" ] && sed "s|^|$(basename "$log"): |" "$log" >&2
    done
    "$0" stop "$dir"
    exit 1
}

case "$action" in
start)
    number=$3
    screens="-screen 0 1280x800x24"
    [ "${4:-}" = two-screens ] && screens="$screens -screen 1 1024x768x24"
    "$0" stop "$dir" 2>/dev/null || true
    mkdir -p "$dir"
    # -noreset: without it the server starts itself over each time its last
    # client leaves, and refuses connections meanwhile.
    # shellcheck disable=SC2086 # one word per option
    Xvfb ":$number" $screens -nolisten tcp -noreset >"$dir/xvfb.log" 2>&1 &
    echo $! >"$dir/xvfb.pid"
    answered=no
    for _ in $(seq 100); do
        running xvfb || fail "Xvfb did not start on :$number"
        if DISPLAY=":$number" xdpyinfo >/dev/null 2>&1; then
            answered=yes
            break
        fi
        sleep 0.1
    done
    [ "$answered" = yes ] || fail "Xvfb on :$number does not answer"
    managers="openbox"
    DISPLAY=":$number" openbox >"$dir/openbox.log" 2>&1 &
    echo $! >"$dir/openbox.pid"
    if [ "${4:-}" = two-screens ]; then
        DISPLAY=":$number.1" openbox >"$dir/openbox-1.log" 2>&1 &
        echo $! >"$dir/openbox-1.pid"
        managers="$managers openbox-1"
    fi
    # Ready once each window manager has announced itself on its root
    # window: a window shown before that is not managed.
    for manager in $managers; do
        screen=":$number"
        [ "$manager" = openbox-1 ] && screen=":$number.1"
        announced=no
        for _ in $(seq 100); do
            running "$manager" || fail "the window manager on $screen ended"
            if DISPLAY="$screen" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
                announced=yes
                break
            fi
            sleep 0.1
        done
        [ "$announced" = yes ] || fail "the window manager on $screen did not announce itself"
    done
    running xvfb || fail "Xvfb on :$number ended"
    ;;
stop)
    for name in openbox openbox-1 xvfb; do
        stop_pid "$dir/$name.pid"
    done
    ;;
esac
