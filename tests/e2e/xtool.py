#!/usr/bin/env python3
"""Small X11 helpers for the end-to-end tests, on libX11 through ctypes (no extra packages).

  xtool.py close WINDOW_ID          ask a window to close (WM_DELETE_WINDOW), as a close box does
  xtool.py shot FILE.png            save the whole screen as a PNG
  xtool.py pixel X Y                print the colour at a screen point as RRGGBB
  xtool.py region X Y W H           print the mean colour of a screen rectangle as RRGGBB
  xtool.py share X Y W H RRGGBB TOL print how many of a screen rectangle's pixels, per thousand,
                                    lie within TOL of the colour in each of red, green and blue
  xtool.py watch CAPTION            until killed, print what happens to windows with that
                                    caption: "ready" once listening, then "map ID MS" (the first
                                    map of a window, and any later one), "unmap ID MS",
                                    "destroy ID MS", "reparent ID MS" (decimal ids; MS the
                                    milliseconds since boot it was seen at, as the kernel counts
                                    process start times)
"""
import ctypes
import ctypes.util
import struct
import sys
import time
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
x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
x11.XGetWMName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
x11.XFree.argtypes = [ctypes.c_void_p]
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
x11.XSetErrorHandler.argtypes = [ERROR_HANDLER]
x11.XSetErrorHandler.restype = ctypes.c_void_p

ALL_PLANES = 0xFFFFFFFF
Z_PIXMAP = 2
CLIENT_MESSAGE = 33
DESTROY_NOTIFY, UNMAP_NOTIFY, MAP_NOTIFY, REPARENT_NOTIFY = 17, 18, 19, 21
STRUCTURE_NOTIFY_MASK, SUBSTRUCTURE_NOTIFY_MASK = 1 << 17, 1 << 19


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class WindowEvent(ctypes.Structure):
    """The start that map, unmap, destroy and reparent events share."""
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong), ("window", ctypes.c_ulong)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("xwindow", WindowEvent), ("pad", ctypes.c_long * 24)]


class TextProperty(ctypes.Structure):
    _fields_ = [("value", ctypes.POINTER(ctypes.c_ubyte)), ("encoding", ctypes.c_ulong),
                ("format", ctypes.c_int), ("nitems", ctypes.c_ulong)]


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


def caption(d, window):
    prop = TextProperty()
    if not x11.XGetWMName(d, window, ctypes.byref(prop)) or not prop.value:
        return None
    text = bytes(prop.value[:prop.nitems]).decode("utf-8", "replace")
    x11.XFree(prop.value)
    return text


def watch(name):
    """Reports the windows with that caption from their first map on. A known window is also
    watched itself, so that it is seen inside a window manager's frame too; an event that comes
    both ways is reported once."""
    d = display()
    # A window gone before its caption is read is no reason to stop watching.
    ignore = ERROR_HANDLER(lambda display, error: 0)
    x11.XSetErrorHandler(ignore)
    x11.XSelectInput(d, x11.XDefaultRootWindow(d), SUBSTRUCTURE_NOTIFY_MASK)
    x11.XSync(d, 0)
    print("ready", flush=True)
    known = set()
    seen = set()
    names = {MAP_NOTIFY: "map", UNMAP_NOTIFY: "unmap", DESTROY_NOTIFY: "destroy",
             REPARENT_NOTIFY: "reparent"}
    ev = XEvent()
    while True:
        x11.XNextEvent(d, ctypes.byref(ev))
        e = ev.xwindow
        if e.type not in names:
            continue
        if e.window not in known:
            if e.type != MAP_NOTIFY or caption(d, e.window) != name:
                continue
            known.add(e.window)
            x11.XSelectInput(d, e.window, STRUCTURE_NOTIFY_MASK)
        if (e.type, e.window, e.serial) not in seen:
            seen.add((e.type, e.window, e.serial))
            print(names[e.type], e.window, int(time.clock_gettime(time.CLOCK_BOOTTIME) * 1000), flush=True)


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
    elif cmd == "share" and len(argv) == 8:
        rows = grab(*(int(a) for a in argv[2:6]))
        want = tuple(int(argv[6][k:k + 2], 16) for k in (0, 2, 4))
        tol = int(argv[7])
        near = sum(1 for r in rows for px in r if all(abs(px[k] - want[k]) <= tol for k in range(3)))
        print(near * 1000 // sum(len(r) for r in rows))
    elif cmd == "watch" and len(argv) == 3:
        watch(argv[2])
    elif cmd == "region" and len(argv) == 6:
        rows = grab(*(int(a) for a in argv[2:6]))
        n = sum(len(r) for r in rows)
        mean = [sum(px[k] for r in rows for px in r) // n for k in range(3)]
        print("%02X%02X%02X" % tuple(mean))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
