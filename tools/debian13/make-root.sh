#!/bin/sh
# A Debian 13 ("trixie") root holding the program's build, runtime and test
# packages and git, made once with mmdebstrap and kept outside any build tree,
# under a folder named after a hash of this script and those package lists;
# reused while they stay the same. Two runs at once do not undo each other:
# each makes its root in a folder of its own, renamed into place in one step,
# and the second waits for the first under a lock and then takes its root.
#   make-root.sh            makes it if missing; prints its path
#   make-root.sh --path     prints where it is (or would be), makes nothing
# LUMO_DEBIAN13_CACHE moves the cache (default ~/.cache/lumo-debian13).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
tools=$(dirname "$here")
lists="build runtime test"

cache=${LUMO_DEBIAN13_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/lumo-debian13}
key=$({
    cat "$0"
    for list in $lists; do cat "$tools/packages-$list.txt"; done
} | sha256sum | cut -c1-16)
root=$cache/$key
if [ "${1:-}" = --path ]; then
    echo "$root"
    exit 0
fi
if [ -f "$root/.complete" ]; then
    echo "$root"
    exit 0
fi
say() { echo "debian13-root: $*" >&2; }

"$tools/install-deps.sh" debian13 >&2
mkdir -p "$cache"
# One maker at a time per root; a second run finds the first one's root.
exec 9>"$root.lock"
if ! flock -n 9; then
    say "another run is making $root; waiting for it"
    flock 9
fi
if [ -f "$root/.complete" ]; then
    echo "$root"
    exit 0
fi

packages=$(for list in $lists; do grep -v '^#' "$tools/packages-$list.txt"; done | sort -u | tr '\n' ',')git
work=$(mktemp -d "$cache/.$key.XXXXXX")
log=$work.log
trap 'rm -rf "$work"' EXIT
say "making $root (several minutes; log: $log)"
start=$(date +%s)
# The archive's point releases and security updates, as an installed system
# has them; its source entries so that apt-get source works inside.
# Manuals and docs are left out: nothing here reads them.
if ! nice -n 10 mmdebstrap --variant=apt --components=main --include="$packages" \
    --aptopt='Acquire::Languages "none"' \
    --dpkgopt='path-exclude=/usr/share/man/*' --dpkgopt='path-exclude=/usr/share/doc/*' \
    --dpkgopt='path-include=/usr/share/doc/*/copyright' \
    trixie "$work" \
    "deb http://deb.debian.org/debian trixie main" \
    "deb http://deb.debian.org/debian trixie-updates main" \
    "deb http://deb.debian.org/debian-security trixie-security main" \
    "deb-src http://deb.debian.org/debian trixie main" >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    say "mmdebstrap failed (log: $log)"
    exit 1
fi
echo "$(($(date +%s) - start)) s" >"$work/.complete"
# Whole or not at all: a root that another run has put there meanwhile stays.
if ! mv -T "$work" "$root" 2>/dev/null; then
    say "$root appeared meanwhile; this copy is dropped"
fi
rm -f "$log"
say "made in $(cat "$root/.complete")"
echo "$root"
