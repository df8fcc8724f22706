#!/bin/sh
# Runs the benchmark harness against a private sound server and prints its
# figures as Markdown rows.   tools/run-benchmarks.sh BUILD_DIR
set -eu
build=${1:-build-release}
here=$(cd "$(dirname "$0")/.." && pwd)
# The private X server's display number; another checkout running beside
# this one picks its own.
display=${LUMO_BENCH_DISPLAY:-94}
pulse=$(mktemp -d)
xdir=$(mktemp -d)
trap '"$here/tests/sound/sound-server.sh" stop "$pulse"; "$here/tests/x11/x-server.sh" stop "$xdir"; rm -rf "$pulse" "$xdir"' EXIT
"$here/tests/sound/sound-server.sh" start "$pulse"
"$here/tests/x11/x-server.sh" start "$xdir" "$display"
mkdir -p "$pulse/run" && chmod 700 "$pulse/run"
export PULSE_SERVER="unix:$pulse/native" XDG_RUNTIME_DIR="$pulse/run"
# What a user meets: a real X server with a window manager. The program timed
# at start-up is the build whose roots are the end-to-end folders, with the
# start-up sound in root 3.
roots="$build/tests/e2e"
mkdir -p "$roots/root1" "$roots/root2" "$roots/root3"
ffmpeg -loglevel error -y -f lavfi -i "sine=frequency=220:duration=2" -c:a aac "$roots/root3/2020.mp4"
# Every page's narration, for the memory walk (which plays them all).
for name in 1 2 3 4 5 6 7 8 9 10 11 a1 a2 a3 a4 a5 a6 a7 a8 a9; do
    ffmpeg -loglevel error -y -f lavfi -i "sine=frequency=330:duration=2" -c:a aac "$roots/root3/$name.m4a"
done
DISPLAY=":$display" QT_QPA_PLATFORM=xcb LUMO_BENCH_PROGRAM="$build/tests/lumo-e2e" \
    LUMO_BENCH_WALK="$build/tests/lumo-walk" LUMO_BENCH_EMPTY="$build/tests/lumo-empty-window" "$build/tests/lumo_bench"
# A page's narration beside the start-up sound, 20 runs idle and 20 with a
# busy loop on every core: click to sound, against paplay of the same sound
# as a WAV (the server's floor), runs with a 5 ms gap, runs with a clipped
# start.
echo
echo "| option | load | click to sound (median) | paplay floor (median) | runs with gaps | runs with a clipped start |"
echo "|---|---|---|---|---|---|"
QT_QPA_PLATFORM=offscreen "$build/tests/lumo_bench" narration "this build, PulseAudio" 20
# The same on PipeWire's PulseAudio server, as Debian's and Ubuntu's desktops run it.
pipewire=$(mktemp -d)
"$here/tests/sound/sound-server.sh" start "$pipewire" pipewire
PULSE_SERVER="unix:$pipewire/native" QT_QPA_PLATFORM=offscreen \
    "$build/tests/lumo_bench" narration "this build, PipeWire" 20 || true
"$here/tests/sound/sound-server.sh" stop "$pipewire"
rm -rf "$pipewire"
echo
# The same start-up in a Wayland session: the program finds Xwayland there.
weston=$(mktemp -d)
"$here/tests/wayland/weston.sh" start "$weston" lumo-bench
(
    export DISPLAY="$(cat "$weston/x-display")" WAYLAND_DISPLAY=lumo-bench XDG_RUNTIME_DIR="$weston/run" \
        XDG_SESSION_TYPE=wayland QT_QPA_PLATFORM=offscreen
    LUMO_BENCH_PROGRAM="$build/tests/lumo-e2e" "$build/tests/lumo_bench" startup "weston + Xwayland" | tail -n 1
)
"$here/tests/wayland/weston.sh" stop "$weston"
rm -rf "$weston"
export QT_QPA_PLATFORM=offscreen

# The longest event-loop stall while a trio meets each bad file (the sound
# tests' table, in this build), against the floor: the same watch, with the
# recorder running, while the trio finds nothing in any root and makes no
# player at all.
"$here/tests/support/without-read-override.sh" "$build/tests/tst_sound" badFilesInAnyRoot 2>&1 |
    sed -n 's/^QINFO *: TestSound::badFilesInAnyRoot(\(.*\)) stall \([0-9.]*\) ms$/\1|\2/p' |
    awk -F'|' '
        { kind = $1; sub(/ in root [0-9].*/, "", kind); alone = ($1 !~ /good copy/)
          key = kind (alone ? " (alone)" : " (beside a good copy)")
          if (!(key in worst) || $2 > worst[key]) worst[key] = $2
          if (!(key in seen)) { order[++n] = key; seen[key] = 1 }
          if (kind == "none" && alone) { base += $2; bases++ }
          if ($2 > top) top = $2 }
        END {
          b = base / bases
          for (i = 1; i <= n; i++)
              printf "| longest event-loop stall, %s, worst of 3 roots | %.1f ms | %.1f ms (nothing in any root) | %.2f |\n", order[i], worst[order[i]], b, worst[order[i]] / b
          printf "| longest event-loop stall, all %d bad-file cases | %.1f ms | %.1f ms (nothing in any root) | %.2f |\n", NR, top, b, top / b
        }'

# Resident memory over the seeded monkey run and the hundred rounds of
# opening and closing every window.
"$build/tests/tst_monkey" 2>&1 | sed -n 's/^QINFO *: TestMonkey::\([A-Za-z]*\)() resident memory: /\1: /p'
