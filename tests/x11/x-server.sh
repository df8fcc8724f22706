#!/bin/sh
# A private X server (Xvfb) with a real window manager (openbox), for the
# tests that ask the window system what it really holds.
#   x-server.sh start DIR DISPLAY_NUMBER
#   x-server.sh stop DIR
set -eu
action=$1
dir=$2
case "$action" in
start)
    number=$3
    "$0" stop "$dir" 2>/dev/null || true
    mkdir -p "$dir"
    Xvfb ":$number" -screen 0 1280x800x24 -nolisten tcp >"$dir/xvfb.log" 2>&1 &
    echo $! >"$dir/xvfb.pid"
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        DISPLAY=":$number" xdpyinfo >/dev/null 2>&1 && break
        sleep 0.3
    done
    DISPLAY=":$number" openbox >"$dir/openbox.log" 2>&1 &
    echo $! >"$dir/openbox.pid"
    sleep 0.5
    ;;
stop)
    for name in openbox xvfb; do
        [ -f "$dir/$name.pid" ] && kill "$(cat "$dir/$name.pid")" 2>/dev/null || true
        rm -f "$dir/$name.pid"
    done
    ;;
esac
