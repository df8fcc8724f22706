# Shell helpers for the scripts that start the tests' private servers;
# sourced, not run.

# stop_pid PIDFILE: ends the process named in PIDFILE and waits (up to 5 s)
# until it is gone, so that the next server can take its display or socket.
stop_pid() {
    [ -f "$1" ] || return 0
    pid=$(cat "$1")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    rm -f "$1"
}
