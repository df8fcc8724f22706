#!/usr/bin/python3
"""A folder mirrored through FUSE that answers each look-up and each open
only after DELAY seconds, as a hung network share does ("always"), or
only its first one, as a sleeping disc drive that then spins ("once").
Runs in the foreground until unmounted or killed.

    slow-fs.py SOURCE MOUNTPOINT DELAY [always|once]
"""
import errno
import os
import sys
import time

from fusepy import FUSE, FuseOSError, Operations


class SlowMirror(Operations):
    def __init__(self, source, delay, once):
        self.source = source
        self.delay = delay
        self.once = once
        self.awake = False

    def _wait(self):
        if not self.awake:
            time.sleep(self.delay)
            self.awake = self.once

    def _path(self, path):
        return os.path.join(self.source, path.lstrip("/"))

    def getattr(self, path, fh=None):
        if path != "/":
            self._wait()
        try:
            st = os.lstat(self._path(path))
        except OSError as error:
            raise FuseOSError(error.errno)
        return {key: getattr(st, key) for key in (
            "st_mode", "st_size", "st_uid", "st_gid", "st_nlink", "st_atime", "st_mtime", "st_ctime")}

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self._path(path))

    def open(self, path, flags):
        self._wait()
        if flags & (os.O_WRONLY | os.O_RDWR):
            raise FuseOSError(errno.EROFS)
        return os.open(self._path(path), os.O_RDONLY)

    def read(self, path, size, offset, fh):
        os.lseek(fh, offset, os.SEEK_SET)
        return os.read(fh, size)

    def release(self, path, fh):
        os.close(fh)
        return 0


if __name__ == "__main__":
    source, mountpoint, delay = sys.argv[1], sys.argv[2], float(sys.argv[3])
    once = len(sys.argv) > 4 and sys.argv[4] == "once"
    # No attribute cache: every look-up meets the delay.
    FUSE(SlowMirror(source, delay, once), mountpoint, foreground=True, ro=True, nothreads=False,
         attr_timeout=0, entry_timeout=0, negative_timeout=0, nonempty=True)
