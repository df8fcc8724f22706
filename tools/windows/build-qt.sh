#!/bin/sh
# Qt for 64-bit Windows, cross-built once from Debian's own Qt sources with
# MinGW-w64 (Debian ships no Windows Qt). The result is kept outside any
# build tree, under a folder named after a hash of everything that shapes it
# (this script, the toolchain file, the source patches, the source and
# compiler versions), and reused while those stay the same.
#   build-qt.sh            builds it if missing; prints its prefix
#   build-qt.sh --prefix   prints where it is (or would be), builds nothing
# LUMO_WINDOWS_QT_CACHE moves the cache (default ~/.cache/lumo-windows-qt).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
tools=$(dirname "$here")

# Debian's Qt 6.4.2 sources, the same release as the host Qt.
qtbase_src=qt6-base=6.4.2+dfsg-10
qtshadertools_src=qt6-shadertools=6.4.2-1
qtmultimedia_src=qt6-multimedia=6.4.2-5
triple=x86_64-w64-mingw32

cache=${LUMO_WINDOWS_QT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/lumo-windows-qt}
versions() {
    $triple-g++-posix -dumpfullversion 2>/dev/null || echo no-compiler
    dpkg-query -W -f='${Version}\n' qt6-base-dev qt6-shadertools-dev qt6-shader-baker 2>/dev/null || true
}
key=$({ cat "$0" "$here/mingw-w64.cmake" "$here"/qt-patches/*.patch; versions; } | sha256sum | cut -c1-16)
prefix=$cache/$key
if [ "${1:-}" = --prefix ]; then
    echo "$prefix"
    exit 0
fi
"$tools/install-deps.sh" windows >&2
# The dependencies may just have brought the compiler or a host Qt package.
key=$({ cat "$0" "$here/mingw-w64.cmake" "$here"/qt-patches/*.patch; versions; } | sha256sum | cut -c1-16)
prefix=$cache/$key
if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
say() { echo "windows-qt: $*" >&2; }

# apt-get source needs the archive's source entries: written beside the
# binary ones, for the same archive and suites, when they are missing.
if ! apt-cache showsrc "${qtbase_src%%=*}" 2>/dev/null | grep -q "^Version: ${qtbase_src#*=}\$"; then
    say "enabling the Debian source archive (deb-src)"
    list=/etc/apt/sources.list.d/lumo-deb-src.sources
    {
        for file in /etc/apt/sources.list.d/*.sources; do
            [ -f "$file" ] && [ "$file" != "$list" ] || continue
            # Each deb822 entry again, as a source entry.
            awk 'BEGIN { RS = ""; ORS = "\n\n" }
                 /(^|\n)Types:[^\n]*deb/ && !/(^|\n)Enabled: *no/ && /URIs:[^\n]*debian/ {
                     sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$file"
        done
        if [ -f /etc/apt/sources.list ]; then
            # One-line entries, in the deb822 form.
            awk '$1 == "deb" && $2 !~ /^\[/ && $2 ~ /debian/ {
                     printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents:", $2, $3
                     for (i = 4; i <= NF; i++) printf " %s", $i
                     printf "\n\n" }' /etc/apt/sources.list
        fi
    } | $sudo tee "$list" >/dev/null
    DEBIAN_FRONTEND=noninteractive $sudo apt-get update -qq
fi

rm -rf "$prefix" "$prefix.work"
mkdir -p "$prefix.work"
cd "$prefix.work"
log=$prefix.work/build.log
say "building Qt for Windows into $prefix (about half an hour on two cores; log: $log)"
run() { nice -n 10 "$@" >>"$log" 2>&1 || { tail -n 60 "$log" >&2; say "failed: $*"; exit 1; }; }

run apt-get source --only-source "$qtbase_src" "$qtshadertools_src" "$qtmultimedia_src"
qtbase=$(find . -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
qtshadertools=$(find . -maxdepth 1 -type d -name 'qt6-shadertools-*' | head -n 1)
qtmultimedia=$(find . -maxdepth 1 -type d -name 'qt6-multimedia-*' | head -n 1)
for patch in "$here"/qt-patches/*.patch; do
    run patch -d "$qtmultimedia" -p1 -i "$patch"
done

# Widgets need no OpenGL; the tarball has no wintab and no sqlite, and the
# program needs neither tablets nor SQL. -no-pkg-config keeps this machine's
# Linux .pc files out.
mkdir build-qtbase
(cd build-qtbase && run "../$qtbase/configure" -prefix "$prefix" -xplatform win32-g++ -qt-host-path /usr \
    -release -nomake examples -nomake tests -no-opengl -no-dbus -no-pkg-config \
    -no-feature-sql -no-feature-tabletevent -no-feature-testlib -no-feature-printsupport \
    -- -DCMAKE_TOOLCHAIN_FILE="$here/mingw-w64.cmake" \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake)
say "qtbase configured"
run cmake --build build-qtbase --parallel "$(nproc)"
run cmake --install build-qtbase
say "qtbase built"
for module in "$qtshadertools" "$qtmultimedia"; do
    name=$(basename "$module")
    mkdir "build-$name"
    (cd "build-$name" && run "$prefix/bin/qt-configure-module" "../$module")
    run cmake --build "build-$name" --parallel "$(nproc)"
    run cmake --install "build-$name"
    say "$name built"
done
# Without the Media Foundation backend Qt Multimedia still builds, silently.
[ -f "$prefix/plugins/multimedia/windowsmediaplugin.dll" ] || { say "no Media Foundation backend built"; exit 1; }
touch "$prefix/.complete"
cd /
rm -rf "$prefix.work"
echo "$prefix"
