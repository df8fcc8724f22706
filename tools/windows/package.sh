#!/bin/sh
# Packs the Windows program into a zip that runs wherever it is unpacked:
# lumo.exe, the Qt plugins it loads (window system, style, the JPEG and icon
# decoders, the Media Foundation player), and every DLL that these import from
# Qt or from the MinGW runtime, found by reading their import tables (Debian's
# Qt has no windeployqt for Windows). Windows' own DLLs are left out.
#   package.sh LUMO_EXE QT_PREFIX ZIP
set -eu
exe=$1
qt=$2
zip=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
triple=x86_64-w64-mingw32
gcc_runtime=$(dirname "$($triple-g++-posix -print-libgcc-file-name)")
# Where the DLLs come from, in this order.
set -- "$qt/bin" "$gcc_runtime" "/usr/$triple/lib"

name=$(basename "$zip" .zip)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
top=$stage/$name
mkdir -p "$top"
cp "$exe" "$top/lumo.exe"
for plugin in platforms/qwindows.dll styles/qwindowsvistastyle.dll imageformats/qjpeg.dll \
    imageformats/qico.dll multimedia/windowsmediaplugin.dll; do
    mkdir -p "$top/$(dirname "$plugin")"
    cp "$qt/plugins/$plugin" "$top/$plugin"
done

# The DLLs that a file imports, by name, as its import table spells them.
imports() { $triple-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p'; }
# A DLL in the folders above, by a name that may differ in case.
find_dll() {
    for folder in "$@"; do
        found=$(find "$folder" -maxdepth 1 -iname "$dll" -print -quit 2>/dev/null)
        [ -n "$found" ] && { echo "$found"; return 0; }
    done
    return 0
}
pending=$(find "$top" -name '*.exe' -o -name '*.dll')
while [ -n "$pending" ]; do
    next=""
    for file in $pending; do
        for dll in $(imports "$file"); do
            [ -e "$top/$dll" ] && continue
            source=$(find_dll "$@")
            [ -z "$source" ] && continue # Windows' own
            cp "$source" "$top/$dll"
            next="$next $top/$dll"
        done
    done
    pending=$next
done
find "$top" -name '*.exe' -o -name '*.dll' | xargs $triple-strip --strip-unneeded
rm -f "$zip"
(cd "$stage" && zip -q -9 -r -X "$zip" "$name")
echo "$zip: $(du -k "$zip" | cut -f1) KiB, $(find "$top" -type f | wc -l) files"
