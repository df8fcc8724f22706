#!/bin/sh
# A private Wayland compositor (weston, headless) with Xwayland, for the
# tests that run the program in a Wayland session.
#   weston.sh start DIR SOCKET    the socket is made in DIR/run, which serves
#                                 as XDG_RUNTIME_DIR; the Xwayland display
#                                 (":N") is written to DIR/x-display
#   weston.sh stop DIR
set -eu
action=$1
dir=$2
case "$action" in
start)
    socket=$3
    "$0" stop "$dir" 2>/dev/null || true
    rm -rf "$dir"
    mkdir -p "$dir/run"
    chmod 700 "$dir/run"
    # --idle-time=0: the shell never locks the session during a long run.
    XDG_RUNTIME_DIR="$dir/run" weston --backend=headless-backend.so --xwayland --idle-time=0 \
        --width=1280 --height=800 --socket="$socket" --log="$dir/weston.log" >"$dir/weston.out" 2>&1 &
    echo $! >"$dir/weston.pid"
    for _ in $(seq 50); do
        display=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$dir/weston.log" 2>/dev/null || true)

        [ -S "$dir/run/$socket" ] && [ -n "$display" ] && break
        sleep 0.2
    done
    if [ -z "${display:-}" ]; then
        cat "$dir/weston.log" "$dir/weston.out" >&2
        exit 1
    fi
    echo "$display" >"$dir/x-display"
    ;;
stop)
    if [ -f "$dir/weston.pid" ]; then
        kill "$(cat "$dir/weston.pid")" 2>/dev/null || true
        rm -f "$dir/weston.pid"
    fi
    ;;
esac
