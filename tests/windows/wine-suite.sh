#!/bin/sh
# The Windows zip under Wine: unpacked into a scratch folder, run in a fresh
# Wine prefix on a private X server with openbox and a private sound server, the three media roots
# mapped to folders that the suite fills (C:\Program files\lumo\ and
# C:\Program files (x86)\lumo\ inside the prefix, D:\lumo\ on a D: drive that
# is a folder), and judged from outside by tst_wine.
#   wine-suite.sh ZIP TST_WINE WORK_DIR DISPLAY_NUMBER [TEST ARGUMENTS...]
set -eu
zip=$1
test=$2
work=$3
number=$4
shift 4
here=$(cd "$(dirname "$0")" && pwd)
loader=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver

# What an interrupted run left running goes first: its servers would
# otherwise answer on this run's display and socket.
if [ -d "$work" ]; then
    WINEPREFIX="$work/prefix" "$wineserver" -k 2>/dev/null || true
    "$here/../x11/x-server.sh" stop "$work/x" || true
    "$here/../sound/sound-server.sh" stop "$work/sound" || true
fi
rm -rf "$work"
mkdir -p "$work/runtime"
chmod 700 "$work/runtime"
work=$(cd "$work" && pwd)
export XDG_RUNTIME_DIR="$work/runtime"
unzip -q "$zip" -d "$work/unpacked"
program=$(find "$work/unpacked" -maxdepth 2 -name lumo.exe)

export WINEPREFIX="$work/prefix" WINEARCH=win64 WINEDEBUG=-all
# No offer to install Mono or Gecko on the prefix's first start.
export WINEDLLOVERRIDES="mscoree=;mshtml="

stop() {
    "$wineserver" -k 2>/dev/null || true
    "$here/../x11/x-server.sh" stop "$work/x" || true
    "$here/../sound/sound-server.sh" stop "$work/sound" || true
}
trap stop EXIT # set first: a server that fails to start leaves none behind
# A sound device for Wine: a private sound server with a null sink.
"$here/../sound/sound-server.sh" start "$work/sound"
export PULSE_SERVER="unix:$work/sound/native"
"$here/../x11/x-server.sh" start "$work/x" "$number"
DISPLAY=":$number" "$loader" wineboot -i >"$work/wineboot.log" 2>&1
"$wineserver" -w
"$wineserver" -p # kept for the whole suite: each run of the program starts at once

mkdir -p "$work/roots" "$work/d"
ln -s "$work/roots/root1" "$WINEPREFIX/drive_c/Program Files/lumo"
ln -s "$work/roots/root2" "$WINEPREFIX/drive_c/Program Files (x86)/lumo"
ln -s "$work/roots/root3" "$work/d/lumo"
ln -s "$work/d" "$WINEPREFIX/dosdevices/d:"

LUMO_WINE_DISPLAY=":$number" LUMO_WINE_LOADER="$loader" LUMO_WINE_PROGRAM="$program" \
    LUMO_WINE_ROOTS="$work/roots" QT_QPA_PLATFORM=offscreen "$test" "$@"
