"""Keeps a virtual pointer plugged into a wlroots compositor until killed.

A headless compositor has no input devices, so its seat offers no pointer and
clients never ask for one: pointer events the compositor is told to send
(`swaymsg seat - cursor ...`) reach nobody. While this runs, the seat has a
pointer. It speaks the Wayland wire protocol itself, to need no bindings:
wl_display.get_registry, wl_registry.bind of
zwlr_virtual_pointer_manager_v1, create_virtual_pointer. Prints "ready" once
the compositor has made the device.
"""
import os
import socket
import struct
import sys

MANAGER = "zwlr_virtual_pointer_manager_v1"
# Object IDs: a client numbers its objects in order, from 2 (1 is the display).
DISPLAY, REGISTRY, FIRST_SYNC, MANAGER_ID, POINTER_ID, SECOND_SYNC = 1, 2, 3, 4, 5, 6

sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
sock.connect(os.path.join(os.environ["XDG_RUNTIME_DIR"], os.environ.get("WAYLAND_DISPLAY", "wayland-0")))


def send(obj, opcode, *args):
    body = b""
    for a in args:
        if isinstance(a, str):
            s = a.encode() + b"\0"
            body += struct.pack("<I", len(s)) + s + b"\0" * (-len(s) % 4)
        else:
            body += struct.pack("<I", a)
    sock.sendall(struct.pack("<II", obj, (8 + len(body)) << 16 | opcode) + body)


pending = b""


def messages():
    global pending
    while True:
        while len(pending) >= 8:
            obj, word = struct.unpack_from("<II", pending)
            size = word >> 16
            if len(pending) < size:
                break
            body, pending = pending[8:size], pending[size:]
            yield obj, word & 0xFFFF, body
        data = sock.recv(4096)
        if not data:
            sys.exit("the compositor closed the connection")
        pending += data


def string_at(body, offset):
    n = struct.unpack_from("<I", body, offset)[0]
    return body[offset + 4:offset + 3 + n].decode()


def roundtrip(callback):
    """Messages until the compositor has handled everything sent so far."""
    send(DISPLAY, 0, callback)  # wl_display.sync
    for obj, opcode, body in messages():
        if obj == DISPLAY and opcode == 0:  # wl_display.error
            sys.exit("wayland error %d: %s" % (struct.unpack_from("<I", body, 4)[0], string_at(body, 8)))
        if obj == callback:
            return
        yield obj, opcode, body


send(DISPLAY, 1, REGISTRY)  # wl_display.get_registry
names = {}
for obj, opcode, body in roundtrip(FIRST_SYNC):
    if obj == REGISTRY and opcode == 0:  # wl_registry.global
        names[string_at(body, 4)] = struct.unpack_from("<I", body)[0]
if MANAGER not in names:
    sys.exit("the compositor offers no " + MANAGER)
send(REGISTRY, 0, names[MANAGER], MANAGER, 1, MANAGER_ID)  # wl_registry.bind
send(MANAGER_ID, 0, 0, POINTER_ID)  # create_virtual_pointer(seat: default)
for _ in roundtrip(SECOND_SYNC):
    pass
print("ready", flush=True)
for _ in messages():
    pass
