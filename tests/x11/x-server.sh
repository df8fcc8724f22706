#!/bin/sh
# A private X server (Xvfb) with a real window manager (openbox), for the
# tests that ask the window system what it really holds.
#   x-server.sh start DIR DISPLAY_NUMBER [two-screens]
#   x-server.sh stop DIR
# With two-screens a second screen (1024x768) stands beside the first, as a
# desktop of its own with its own window manager.
set -eu
action=$1
dir=$2
case "$action" in
start)
    number=$3
    screens="-screen 0 1280x800x24"
    [ "${4:-}" = two-screens ] && screens="$screens -screen 1 1024x768x24"
    "$0" stop "$dir" 2>/dev/null || true
    mkdir -p "$dir"
    # shellcheck disable=SC2086 # one word per option
    Xvfb ":$number" $screens -nolisten tcp >"$dir/xvfb.log" 2>&1 &
    echo $! >"$dir/xvfb.pid"
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        DISPLAY=":$number" xdpyinfo >/dev/null 2>&1 && break
        sleep 0.3
    done
    DISPLAY=":$number" openbox >"$dir/openbox.log" 2>&1 &
    echo $! >"$dir/openbox.pid"
    if [ "${4:-}" = two-screens ]; then
        DISPLAY=":$number.1" openbox >"$dir/openbox-1.log" 2>&1 &
        echo $! >"$dir/openbox-1.pid"
    fi
    sleep 0.5
    ;;
stop)
    for name in openbox openbox-1 xvfb; do
        [ -f "$dir/$name.pid" ] && kill "$(cat "$dir/$name.pid")" 2>/dev/null || true
        rm -f "$dir/$name.pid"
    done
    ;;
esac
