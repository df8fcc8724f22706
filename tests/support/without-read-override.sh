#!/bin/sh
# Runs a command without the power to read files that its user may not read:
# as root, the capabilities that override file permissions are dropped, so a
# file of mode 000 is unreadable to it as it would be to anyone else.
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
    exec setpriv --bounding-set -dac_override,-dac_read_search -- "$@"
fi
exec "$@"
