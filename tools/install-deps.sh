#!/bin/sh
# Installs the Debian packages named in the given lists, only those missing.
# Usage: tools/install-deps.sh LIST...   (a no-op when everything is there)
set -eu
here=$(dirname "$0")
missing=""
for list in "$@"; do
    for pkg in $(grep -v '^#' "$here/packages-$list.txt"); do
        status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
        case "$status" in
            *"install ok installed"*) ;;
            *) missing="$missing $pkg" ;;
        esac
    done
done
[ -z "$missing" ] && exit 0
echo "installing:$missing"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
# shellcheck disable=SC2086
$sudo apt-get install -y -qq --no-install-recommends $missing
