#!/bin/sh
# What a family's machine gets: the installed tree and the Debian package.
#   check-install.sh install BUILD_DIR SCRATCH   cmake --install into SCRATCH, check the tree
#   check-install.sh package BUILD_DIR SCRATCH   cpack a .deb, check it, unpack it and run its lumo
set -eu
action=$1
build=$2
scratch=$3
id=org.lumo.Lumo
rm -rf "$scratch"
mkdir -p "$scratch"
fail() {
    echo "check-install.sh: $*" >&2
    exit 1
}

check_tree() { # ROOT: a prefix holding bin/ and share/
    root=$1
    [ -x "$root/bin/lumo" ] || fail "no bin/lumo"
    # (Qt keeps its string literals in UTF-16)
    strings -el "$root/bin/lumo" | grep -x "$id" >/dev/null || fail "the program does not name its desktop entry $id"
    entry="$root/share/applications/$id.desktop"
    [ -f "$entry" ] || fail "no desktop entry"
    grep -qx 'Categories=Education;Languages;' "$entry" || fail "desktop entry categories"
    grep -qx "Icon=$id" "$entry" || fail "desktop entry icon"
    grep -qx 'Exec=lumo' "$entry" || fail "desktop entry command"
    for size in 16 24 32 48 64 128 256; do
        icon="$root/share/icons/hicolor/${size}x${size}/apps/$id.png"
        [ -f "$icon" ] || fail "no ${size}x${size} icon"
        file "$icon" | grep -q "PNG image data, $size x $size" || fail "$icon is not a ${size}x${size} PNG"
    done
    metainfo="$root/share/metainfo/$id.metainfo.xml"
    [ -f "$metainfo" ] || fail "no AppStream metainfo"
    appstreamcli validate --no-net "$metainfo" >"$scratch/validate.log" 2>&1 ||
        fail "appstreamcli rejects the metainfo: $(cat "$scratch/validate.log")"
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "metainfo launchable"
}

# The program from the tree runs: it stays up on a screen without a window
# system, and says one line without any display.
check_runs() { # PROGRAM
    program=$1
    QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$scratch" "$program" >"$scratch/run.log" 2>&1 &
    pid=$!
    sleep 2
    kill -0 "$pid" 2>/dev/null || fail "the installed lumo did not stay up: $(cat "$scratch/run.log")"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    status=0
    env -u DISPLAY -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY "$program" 2>"$scratch/nodisplay.log" || status=$?
    [ "$status" = 1 ] && grep -qx 'lumo: no display to show the book on' "$scratch/nodisplay.log" ||
        fail "the installed lumo without a display: status $status"
}

case "$action" in
install)
    cmake --install "$build" --prefix "$scratch/usr" >/dev/null
    check_tree "$scratch/usr"
    check_runs "$scratch/usr/bin/lumo"
    ;;
package)
    (cd "$build" && cpack -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1) ||
        fail "cpack failed: $(cat "$scratch/cpack.log")"
    deb=$(ls "$scratch"/out/lumo_*.deb)
    depends=$(dpkg-deb -f "$deb" Depends)
    for needed in libqt6widgets6 libqt6multimedia6 qt6-qpa-plugins gstreamer1.0-plugins-base \
        gstreamer1.0-plugins-good gstreamer1.0-libav gstreamer1.0-pulseaudio; do
        echo "$depends" | grep -q "$needed" || fail "the package does not depend on $needed: $depends"
    done
    dpkg-deb -f "$deb" Recommends | grep -q gstreamer1.0-plugins-bad ||
        fail "the package does not recommend gstreamer1.0-plugins-bad (the light AAC decoder)"
    dpkg-deb -f "$deb" Suggests | grep -q qt6-wayland || fail "the package does not suggest qt6-wayland"
    dpkg-deb --contents "$deb" | grep ' ./usr/bin/lumo$' >/dev/null || fail "the package holds no /usr/bin/lumo"
    dpkg-deb -x "$deb" "$scratch/root"
    check_tree "$scratch/root/usr"
    check_runs "$scratch/root/usr/bin/lumo"
    ;;
esac
echo "check-install.sh: $action ok"
