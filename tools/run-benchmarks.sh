#!/bin/sh
# Runs the benchmark harness against a private sound server and prints its
# figures as Markdown rows.   tools/run-benchmarks.sh BUILD_DIR
set -eu
build=${1:-build-release}
here=$(cd "$(dirname "$0")/.." && pwd)
pulse=$(mktemp -d)
trap '"$here/tests/sound/pulse-server.sh" stop "$pulse"; rm -rf "$pulse"' EXIT
"$here/tests/sound/pulse-server.sh" start "$pulse"
export PULSE_SERVER="unix:$pulse/native" QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$pulse/run"
"$build/tests/lumo_bench"
