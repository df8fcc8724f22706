#!/usr/bin/python3
"""A folder mirrored through FUSE that answers each look-up and each open
only after DELAY seconds, as a hung network share does ("always"), or
only its first one, as a sleeping disc drive that then spins ("once"), or
none of them until the file CONTROL/released appears ("held").
Runs in the foreground until unmounted or killed.

    slow-fs.py SOURCE MOUNTPOINT DELAY [always|once|held] [CONTROL]

With CONTROL, each look-up and open that waits is written to CONTROL/record
as "asked PATH" when it comes and "answered PATH" once it is answered.
"""
import errno
import os
import sys
import threading
import time

from fusepy import FUSE, FuseOSError, Operations


class SlowMirror(Operations):
    def __init__(self, source, delay, mode, control):
        self.source = source
        self.delay = delay
        self.mode = mode
        self.control = control
        self.awake = False
        self.recording = threading.Lock()

    def _note(self, what, path):
        if not self.control:
            return
        with self.recording, open(os.path.join(self.control, "record"), "a") as record:
            record.write(f"{what} {path}\n")

    def _wait(self, path):
        if self.awake:
            return
        self._note("asked", path)
        if self.mode == "held":
            while not os.path.exists(os.path.join(self.control, "released")):
                time.sleep(0.02)
        else:
            time.sleep(self.delay)
            self.awake = self.mode == "once"
        self._note("answered", path)

    def _path(self, path):
        return os.path.join(self.source, path.lstrip("/"))

    def getattr(self, path, fh=None):
        if path != "/":
            self._wait(path)
        try:
            st = os.lstat(self._path(path))
        except OSError as error:
            raise FuseOSError(error.errno)
        return {key: getattr(st, key) for key in (
            "st_mode", "st_size", "st_uid", "st_gid", "st_nlink", "st_atime", "st_mtime", "st_ctime")}

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self._path(path))

    def open(self, path, flags):
        self._wait(path)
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
    mode = sys.argv[4] if len(sys.argv) > 4 else "always"
    control = sys.argv[5] if len(sys.argv) > 5 else None
    if mode == "held" and not control:
        sys.exit("slow-fs.py: held needs a CONTROL folder")
    # No attribute cache: every look-up meets the delay.
    FUSE(SlowMirror(source, delay, mode, control), mountpoint, foreground=True, ro=True, nothreads=False,
         attr_timeout=0, entry_timeout=0, negative_timeout=0, nonempty=True)
