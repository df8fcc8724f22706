#!/bin/sh
# The Windows zip as a school gets it: one folder holding lumo.exe, a GUI
# program (no console window) that carries the book icon; every DLL that any
# file in it imports is in it, or is one of Windows' own (any DLL that Wine
# provides, or an API set); the Qt plugins that the program loads are in their folders; and
# nothing else is in it.
#   check-zip.sh ZIP BOOK_ICON
set -eu
zip=$1
book_icon=$2
triple=x86_64-w64-mingw32
windows_dlls=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/wine/x86_64-windows
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "check-zip: $*" >&2
    exit 1
}

unzip -q "$zip" -d "$work"
[ "$(ls "$work")" = "$(basename "$zip" .zip)" ] || fail "not one folder named after the zip: $(ls "$work")"
top=$work/$(basename "$zip" .zip)
[ -f "$top/lumo.exe" ] || fail "no lumo.exe"

$triple-objdump -p "$top/lumo.exe" | grep -q '^Subsystem.*(Windows GUI)' || fail "lumo.exe is not a GUI program"
# Its one icon image is the book icon's one image (the icon file without
# its 22-byte header and directory entry).
[ "$(wrestool -l -t 3 "$top/lumo.exe" | wc -l)" -eq 1 ] || fail "lumo.exe carries not one icon image"
wrestool -x --raw -t 3 "$top/lumo.exe" >"$work/icon.bin"
tail -c +23 "$book_icon" | cmp -s - "$work/icon.bin" || fail "lumo.exe's icon is not the book icon"
rm "$work/icon.bin"

plugins="platforms/qwindows.dll styles/qwindowsvistastyle.dll imageformats/qjpeg.dll imageformats/qico.dll
    multimedia/windowsmediaplugin.dll"
for plugin in $plugins; do
    [ -f "$top/$plugin" ] || fail "no $plugin"
done

# Every import resolved; every DLL beside the program imported by something.
imported=""
for file in $(cd "$top" && find . -type f | sed 's|^\./||'); do
    case "$file" in
    */*)
        case " $(echo $plugins) " in
        *" $file "*) ;;
        *) fail "a plugin that the program does not load: $file" ;;
        esac
        ;;
    lumo.exe | *.dll) ;;
    *) fail "a file that the program does not use: $file" ;;
    esac
    for dll in $($triple-objdump -p "$top/$file" | sed -n 's/^\s*DLL Name: //p'); do
        here=$(find "$top" -maxdepth 1 -iname "$dll" -print -quit)
        if [ -n "$here" ]; then
            imported="$imported $(basename "$here")"
        elif [ -z "$(find "$windows_dlls" -maxdepth 1 -iname "$dll" -print -quit)" ] &&
            ! echo "$dll" | grep -qi '^api-ms-win-'; then # API sets: names Windows resolves
            fail "$file imports $dll, which is neither in the zip nor part of Windows"
        fi
    done
done
for dll in $(cd "$top" && ls ./*.dll | sed 's|^\./||'); do
    case " $imported " in
    *" $dll "*) ;;
    *) fail "$dll is imported by nothing" ;;
    esac
done
echo "check-zip: $(basename "$zip"): $(find "$top" -type f | wc -l) files, every import resolved, the book icon, no console"
