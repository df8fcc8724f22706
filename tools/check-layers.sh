#!/bin/sh
# Checks that every #include between the program's folders points down the
# layers:  app -> books, info -> shell -> media, assets  (media and assets
# include no other folder). Prints each include that does not, and fails.
#   tools/check-layers.sh
set -eu
cd "$(dirname "$0")/.."
rank() {
    case "$1" in
    app) echo 3 ;; books | info) echo 2 ;; shell) echo 1 ;; media | assets) echo 0 ;; *) echo -1 ;;
    esac
}
bad=0
for folder in app books info shell media assets; do
    from=$(rank "$folder")
    for target in $(grep -ho '#include "[a-z]*/' "$folder"/*.h "$folder"/*.cpp 2>/dev/null |
                    sed 's/#include "//; s#/##' | sort -u); do
        [ "$target" = "$folder" ] && continue
        to=$(rank "$target")
        [ "$to" -lt 0 ] && continue
        if [ "$to" -ge "$from" ]; then
            grep -n "#include \"$target/" "$folder"/*.h "$folder"/*.cpp | sed "s/^/upward or sideways: /"
            bad=1
        fi
    done
done
[ "$bad" -eq 0 ] && echo "every include between folders points down"
exit "$bad"
