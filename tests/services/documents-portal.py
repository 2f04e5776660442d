#!/usr/bin/env python3
"""A stand-in for the document portal on a test desktop's private bus.

The screen-cast portal asks the document portal where its files are mounted
when it starts, and newer versions give up when nobody answers.  The real one
needs FUSE; this one owns the name and names a folder of the test's own.

    documents-portal.py MOUNT_DIR
"""
import os
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.portal.Documents"


class Documents(dbus.service.Object):
    def __init__(self, bus, mount):
        super().__init__(bus, "/org/freedesktop/portal/documents")
        self.mount = mount

    @dbus.service.method(NAME, out_signature="ay", byte_arrays=True)
    def GetMountPoint(self):
        # A byte string, terminated as GLib's bytestrings are.
        return dbus.ByteArray(os.fsencode(self.mount) + b"\0")


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: documents-portal.py MOUNT_DIR")
    mount = os.path.abspath(sys.argv[1])
    os.makedirs(mount, exist_ok=True)
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    # Kept in a name so that the object lives as long as the loop.
    service = Documents(bus, mount)
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    loop = GLib.MainLoop()
    bus.call_on_disconnection(lambda connection: loop.quit())
    loop.run()
    del service, name


if __name__ == "__main__":
    main()
