#!/bin/sh
# Runs CMD as root inside ROOT (a Debian 13 root from make-root.sh), with
# this source tree bound in at the same path, /proc, /sys and the host's
# /dev (its /dev/pts and /dev/fuse with it) and a fresh /dev/shm, /tmp and
# /run of its own. Everything lives in mount and process namespaces of its
# own: when CMD ends, whatever it left running there is killed and every
# mount goes with the namespace, however CMD ended; nothing is left mounted
# on the host and the cached root keeps no scratch files.
#   run-in-root.sh ROOT CMD [ARG...]
# The environment inside is a fresh one (HOME, PATH, LANG, TERM); name more
# with env: run-in-root.sh ROOT env QT_QPA_PLATFORM=offscreen CMD...
set -eu
if [ $# -lt 2 ]; then
    echo "usage: $0 ROOT CMD [ARG...]" >&2
    exit 2
fi
if [ "$(id -u)" -ne 0 ]; then
    exec sudo "$0" "$@"
fi
root=$(cd "$1" && pwd)
shift
[ -x "$root/usr/bin/env" ] || { echo "$0: $root is not a root made by make-root.sh" >&2; exit 2; }
src=$(cd "$(dirname "$0")/../.." && pwd)
# A git worktree keeps its history in another checkout's .git: that is
# bound in read-only, so that git inside sees the history and writes nothing there.
common_git=$(git -C "$src" rev-parse --path-format=absolute --git-common-dir 2>/dev/null || true)
case "$common_git" in "$src"/* | "") common_git="" ;; esac
cwd=/
case "$PWD/" in "$src"/*) cwd=$PWD ;; esac

export LUMO_ROOT="$root" LUMO_SRC="$src" LUMO_COMMON_GIT="$common_git" LUMO_CWD="$cwd"
exec unshare --mount --pid --fork --propagation private -- sh -eu -c '
r=$LUMO_ROOT
mount -t proc proc "$r/proc"
mount --rbind /sys "$r/sys"
mount --rbind /dev "$r/dev"
mount -t tmpfs -o mode=1777,nosuid,nodev shm "$r/dev/shm"
mount -t tmpfs -o mode=1777,nosuid,nodev tmp "$r/tmp"
mount -t tmpfs -o mode=755,nosuid,nodev run "$r/run"
mkdir -p "$r/run/lock" "$r$LUMO_SRC"
mount --bind "$LUMO_SRC" "$r$LUMO_SRC"
if [ -n "$LUMO_COMMON_GIT" ]; then
    mkdir -p "$r$LUMO_COMMON_GIT"
    mount -o bind,ro "$LUMO_COMMON_GIT" "$r$LUMO_COMMON_GIT"
fi
# Names of the archive for apt inside.
if [ -f /etc/resolv.conf ]; then
    [ -e "$r/etc/resolv.conf" ] || : >"$r/etc/resolv.conf"
    mount -o bind,ro /etc/resolv.conf "$r/etc/resolv.conf"
fi
cwd=$LUMO_CWD
# CMD runs as a child, not as this namespace'"'"'s first process, which reaps
# what CMD leaves behind; its status is this script'"'"'s.
status=0
chroot "$r" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 TERM="${TERM:-dumb}" sh -c "cd \"\$0\" && exec \"\$@\"" "$cwd" "$@" || status=$?
exit $status
' run-in-root "$@"
