#!/usr/bin/env python3
"""Small X11 helpers for the end-to-end tests, on libX11 through ctypes (no extra packages).

  xtool.py close WINDOW_ID          ask a window to close (WM_DELETE_WINDOW), as a close box does
  xtool.py shot FILE.png            save the whole screen as a PNG
  xtool.py pixel X Y                print the colour at a screen point as RRGGBB
  xtool.py region X Y W H           print the mean colour of a screen rectangle as RRGGBB
"""
import ctypes
import ctypes.util
import struct
import sys
import zlib

x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XGetImage.restype = ctypes.c_void_p
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                          ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XGetPixel.restype = ctypes.c_ulong
x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
x11.XDestroyImage = None  # a macro in Xlib; the image is freed with the process
x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
x11.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]

ALL_PLANES = 0xFFFFFFFF
Z_PIXMAP = 2
CLIENT_MESSAGE = 33


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]


def display():
    d = x11.XOpenDisplay(None)
    if not d:
        sys.exit("xtool: cannot open the display")
    return d


def close(window):
    d = display()
    ev = XEvent()
    ev.xclient.type = CLIENT_MESSAGE
    ev.xclient.window = window
    ev.xclient.message_type = x11.XInternAtom(d, b"WM_PROTOCOLS", 0)
    ev.xclient.format = 32
    ev.xclient.data[0] = x11.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
    ev.xclient.data[1] = 0  # CurrentTime
    x11.XSendEvent(d, window, 0, 0, ctypes.byref(ev))
    x11.XFlush(d)
    x11.XCloseDisplay(d)


def grab(x, y, w, h):
    """Rows of (r, g, b) tuples of a screen rectangle."""
    d = display()
    root = x11.XDefaultRootWindow(d)
    img = x11.XGetImage(d, root, x, y, w, h, ALL_PLANES, Z_PIXMAP)
    if not img:
        sys.exit("xtool: cannot read the screen")
    rows = []
    for j in range(h):
        row = []
        for i in range(w):
            p = x11.XGetPixel(img, i, j)
            row.append(((p >> 16) & 255, (p >> 8) & 255, p & 255))
        rows.append(row)
    x11.XCloseDisplay(d)
    return rows


def screen_size():
    d = display()
    size = (x11.XDisplayWidth(d, 0), x11.XDisplayHeight(d, 0))
    x11.XCloseDisplay(d)
    return size


def write_png(path, rows):
    h = len(rows)
    w = len(rows[0]) if h else 0
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        f.write(chunk(b"IEND", b""))


def main(argv):
    if len(argv) < 2:
        sys.exit(__doc__)
    cmd = argv[1]
    if cmd == "close" and len(argv) == 3:
        close(int(argv[2], 0))
    elif cmd == "shot" and len(argv) == 3:
        w, h = screen_size()
        write_png(argv[2], grab(0, 0, w, h))
    elif cmd == "pixel" and len(argv) == 4:
        r, g, b = grab(int(argv[2]), int(argv[3]), 1, 1)[0][0]
        print("%02X%02X%02X" % (r, g, b))
    elif cmd == "region" and len(argv) == 6:
        rows = grab(*(int(a) for a in argv[2:6]))
        n = sum(len(r) for r in rows)
        mean = [sum(px[k] for r in rows for px in r) // n for k in range(3)]
        print("%02X%02X%02X" % tuple(mean))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
