#!/usr/bin/env python3
"""Small X11 helpers for the end-to-end tests, on libX11 through ctypes (no extra packages).

  xtool.py close WINDOW_ID          ask a window to close (WM_DELETE_WINDOW), as a close box does
  xtool.py shot FILE.png            save the whole screen as a PNG
  xtool.py pixel X Y                print the colour at a screen point as RRGGBB
  xtool.py region X Y W H           print the mean colour of a screen rectangle as RRGGBB
  xtool.py digest X Y W H           print a checksum of a screen rectangle's pixels
  xtool.py count X Y W H RRGGBB...  print how many pixels of the rectangle have each colour
  xtool.py runs X Y W H RRGGBB       print the runs of the rectangle's columns that hold a pixel of
                                    the colour, as screen columns FIRST-LAST, left to right
  xtool.py word X Y W H RRGGBB ASCENT TEXT
                                    print the screen point X Y where TEXT is drawn in the colour in
                                    the "MS Sans Serif" strike of that ascent (its box holds exactly
                                    the text's pixels of the colour); exit 1 when nowhere in the
                                    rectangle
  xtool.py place WINDOW_ID          print X Y W H of the window on the screen
  xtool.py frame WINDOW_ID          the same for the window's outermost frame (the window itself
                                    when nobody has reparented it)
  xtool.py share X Y W H RRGGBB TOL print how many of a screen rectangle's pixels, per thousand,
                                    lie within TOL of the colour in each of red, green and blue
  xtool.py handled WINDOW_ID [SECONDS]
                                    return once the window's program has handled everything sent to
                                    it before (xdotool's clicks and keys too) and come back to its
                                    event loop, or once the window is gone; exit 1 when it has not
                                    after SECONDS (600)
  xtool.py settled WINDOW_ID [SECONDS]
                                    the same, then once the window manager has handled all that
                                    came before, then once the program has handled what the window
                                    manager sent it meanwhile
  xtool.py watch CAPTION            until killed, print what happens to windows with that
                                    caption: "ready" once listening, then "map ID MS" (the first
                                    map of a window, and any later one), "unmap ID MS",
                                    "destroy ID MS", "reparent ID MS" (decimal ids; MS the
                                    milliseconds since boot it was seen at, as the kernel counts
                                    process start times)
"""
import ctypes
import ctypes.util
import random
import select
import struct
import sys
import time
import zlib

try:
    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
except OSError:  # find_library runs ldconfig, which costs more than the rest of a call
    x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XGetImage.restype = ctypes.c_void_p
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                          ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XDestroyImage = None  # a macro in Xlib; the image is freed with the process
x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                           ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p),
                           ctypes.POINTER(ctypes.c_uint)]
x11.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong)] + \
    [ctypes.POINTER(ctypes.c_int)] * 2 + [ctypes.POINTER(ctypes.c_uint)] * 4
x11.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                      ctypes.c_int, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                      ctypes.POINTER(ctypes.c_ulong)]
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
x11.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XPending.argtypes = [ctypes.c_void_p]
x11.XCreateSimpleWindow.restype = ctypes.c_ulong
x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                    ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
x11.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
x11.XGetWMName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
x11.XFree.argtypes = [ctypes.c_void_p]
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
x11.XSetErrorHandler.argtypes = [ERROR_HANDLER]
x11.XSetErrorHandler.restype = ctypes.c_void_p

ALL_PLANES = 0xFFFFFFFF
Z_PIXMAP = 2
CLIENT_MESSAGE = 33
DESTROY_NOTIFY, UNMAP_NOTIFY, MAP_NOTIFY, REPARENT_NOTIFY, PROPERTY_NOTIFY = 17, 18, 19, 21, 28
STRUCTURE_NOTIFY_MASK, SUBSTRUCTURE_NOTIFY_MASK, SUBSTRUCTURE_REDIRECT_MASK = 1 << 17, 1 << 19, 1 << 20
PROPERTY_CHANGE_MASK = 1 << 22


class XImage(ctypes.Structure):
    """The leading fields of Xlib's XImage."""
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class WindowEvent(ctypes.Structure):
    """The start that map, unmap, destroy and reparent events share."""
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong), ("window", ctypes.c_ulong)]


class PropertyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("atom", ctypes.c_ulong),
                ("time", ctypes.c_ulong), ("state", ctypes.c_int)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("xwindow", WindowEvent), ("xproperty", PropertyEvent),
                ("pad", ctypes.c_long * 24)]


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


def next_event(d, ev, deadline, who):
    """Waits for the next event into ev; exits 1 at the deadline: who stopped answering."""
    while not x11.XPending(d):
        left = deadline - time.monotonic()
        if left <= 0:
            sys.exit("xtool: %s did not answer" % who)
        select.select([x11.XConnectionNumber(d)], [], [], min(left, 1.0))
    x11.XNextEvent(d, ctypes.byref(ev))


def handled(window, rounds=3, guard=600):
    """Pings the window's program (_NET_WM_PING) until it has answered rounds times. Qt answers
    while it reads the X events, in the order the server sent them, and hands the input it read
    with the ping to the widgets right after: so the first answer says that everything sent to the
    program before has been read, the next ones that its loop came back for more after handling
    it and what that posted. A window destroyed (its program ended) counts as handled. Exits 1
    after guard seconds without an answer: the program hangs."""
    d = display()
    gone = []
    # An error here can only be the window gone (BadWindow); any other would show as no answer.
    on_error = ERROR_HANDLER(lambda display, error: gone.append(1) or 0)
    x11.XSetErrorHandler(on_error)
    root = x11.XDefaultRootWindow(d)
    protocols = x11.XInternAtom(d, b"WM_PROTOCOLS", 0)
    ping = x11.XInternAtom(d, b"_NET_WM_PING", 0)
    # Qt sends the answer to the root window, for whoever watches the root's own changes.
    x11.XSelectInput(d, root, STRUCTURE_NOTIFY_MASK)
    x11.XSelectInput(d, window, STRUCTURE_NOTIFY_MASK)
    x11.XSync(d, 0)
    deadline = time.monotonic() + guard
    ev = XEvent()
    for _ in range(rounds):
        token = random.getrandbits(31)
        out = XEvent()
        out.xclient.type = CLIENT_MESSAGE
        out.xclient.window = window
        out.xclient.message_type = protocols
        out.xclient.format = 32
        out.xclient.data[0] = ping
        out.xclient.data[1] = 0  # CurrentTime
        out.xclient.data[2] = window
        out.xclient.data[3] = token
        x11.XSendEvent(d, window, 0, 0, ctypes.byref(out))
        x11.XSync(d, 0)
        answered = False
        while not answered and not gone:
            next_event(d, ev, deadline, "the program of window %#x" % window)
            if ev.xwindow.type == DESTROY_NOTIFY and ev.xwindow.window == window:
                gone.append(1)
            c = ev.xclient
            answered = (c.type == CLIENT_MESSAGE and c.message_type == protocols and c.data[0] == ping and
                        c.data[2] == window and c.data[3] == token)
        if gone:
            break
    x11.XCloseDisplay(d)


def wm_handled(guard=600):
    """Returns once the window manager has handled everything sent to it before: it answers a
    request for the frame of a window it does not manage (_NET_REQUEST_FRAME_EXTENTS) by setting
    that window's _NET_FRAME_EXTENTS."""
    d = display()
    root = x11.XDefaultRootWindow(d)
    extents = x11.XInternAtom(d, b"_NET_FRAME_EXTENTS", 0)
    probe = x11.XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0)
    x11.XSelectInput(d, probe, PROPERTY_CHANGE_MASK)
    out = XEvent()
    out.xclient.type = CLIENT_MESSAGE
    out.xclient.window = probe
    out.xclient.message_type = x11.XInternAtom(d, b"_NET_REQUEST_FRAME_EXTENTS", 0)
    out.xclient.format = 32
    x11.XSendEvent(d, root, 0, SUBSTRUCTURE_REDIRECT_MASK | SUBSTRUCTURE_NOTIFY_MASK, ctypes.byref(out))
    x11.XSync(d, 0)
    deadline = time.monotonic() + guard
    ev = XEvent()
    while True:
        next_event(d, ev, deadline, "the window manager")
        p = ev.xproperty
        if p.type == PROPERTY_NOTIFY and p.window == probe and p.atom == extents:
            break
    x11.XDestroyWindow(d, probe)
    x11.XCloseDisplay(d)


def grab_raw(x, y, w, h):
    """The pixels of a screen rectangle: rows of w pixels, each blue, green, red and a pad byte."""
    d = display()
    root = x11.XDefaultRootWindow(d)
    img = x11.XGetImage(d, root, x, y, w, h, ALL_PLANES, Z_PIXMAP)
    if not img:
        sys.exit("xtool: cannot read the screen")
    info = ctypes.cast(img, ctypes.POINTER(XImage)).contents
    if info.bits_per_pixel != 32 or info.byte_order != 0:
        sys.exit("xtool: a screen of 32-bit little-endian pixels is needed")
    data = ctypes.string_at(info.data, info.bytes_per_line * h)
    x11.XCloseDisplay(d)
    return [data[j * info.bytes_per_line:j * info.bytes_per_line + 4 * w] for j in range(h)]


def grab(x, y, w, h):
    """Rows of (r, g, b) tuples of a screen rectangle."""
    return [[(line[k + 2], line[k + 1], line[k]) for k in range(0, len(line), 4)] for line in grab_raw(x, y, w, h)]


def luminance(c):
    """WCAG 2's relative luminance of an (r, g, b) colour: 0 for black to 1 for white."""
    def channel(v):
        s = v / 255
        return s / 12.92 if s <= 0.04045 else ((s + 0.055) / 1.055) ** 2.4
    return 0.2126 * channel(c[0]) + 0.7152 * channel(c[1]) + 0.0722 * channel(c[2])


def contrast(a, b):
    """WCAG 2's contrast of two colours: 1 for the same to 21 for black on white."""
    la, lb = sorted((luminance(a), luminance(b)))
    return (lb + 0.05) / (la + 0.05)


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


def place(window, outermost):
    """X, Y, W, H of a window on the screen, or of its ancestor that is a child of the root."""
    d = display()
    root, parent, children, n = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p(), ctypes.c_uint()
    while True:
        if not x11.XQueryTree(d, window, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(children),
                              ctypes.byref(n)):
            sys.exit("xtool: no window %#x" % window)
        if children:
            x11.XFree(children)
        if not outermost or parent.value == root.value:
            break
        window = parent.value
    r, gx, gy = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_int()
    gw, gh, border, depth = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
    x11.XGetGeometry(d, window, ctypes.byref(r), ctypes.byref(gx), ctypes.byref(gy), ctypes.byref(gw),
                     ctypes.byref(gh), ctypes.byref(border), ctypes.byref(depth))
    x, y, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
    x11.XTranslateCoordinates(d, window, root.value, 0, 0, ctypes.byref(x), ctypes.byref(y), ctypes.byref(child))
    x11.XCloseDisplay(d)
    return x.value, y.value, gw.value, gh.value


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
    elif cmd in ("handled", "settled") and len(argv) in (3, 4):
        window, guard = int(argv[2], 0), int(argv[3]) if len(argv) == 4 else 600
        handled(window, guard=guard)
        if cmd == "settled":
            wm_handled(guard)
            handled(window, guard=guard)
    elif cmd == "watch" and len(argv) == 3:
        watch(argv[2])
    elif cmd == "region" and len(argv) == 6:
        rows = grab(*(int(a) for a in argv[2:6]))
        n = sum(len(r) for r in rows)
        mean = [sum(px[k] for r in rows for px in r) // n for k in range(3)]
        print("%02X%02X%02X" % tuple(mean))
    elif cmd == "digest" and len(argv) == 6:
        print("%08X" % zlib.crc32(b"".join(grab_raw(*(int(a) for a in argv[2:6])))))
    elif cmd == "count" and len(argv) >= 7:
        rows = grab(*(int(a) for a in argv[2:6]))
        wanted = [tuple(bytes.fromhex(c)) for c in argv[6:]]
        print(" ".join(str(sum(px == c for r in rows for px in r)) for c in wanted))
    elif cmd == "runs" and len(argv) == 7:
        x0 = int(argv[2])
        rows = grab(*(int(a) for a in argv[2:6]))
        want = tuple(bytes.fromhex(argv[6]))
        held = [any(r[i] == want for r in rows) for i in range(len(rows[0]))] + [False]
        runs, start = [], None
        for i, h in enumerate(held):
            if h and start is None:
                start = i
            elif not h and start is not None:
                runs.append("%d-%d" % (x0 + start, x0 + i - 1))
                start = None
        print(" ".join(runs))
    elif cmd == "word" and len(argv) == 9:
        import raster_face
        x0, y0 = int(argv[2]), int(argv[3])
        rows = grab(*(int(a) for a in argv[2:6]))
        want = tuple(bytes.fromhex(argv[6]))
        ink, _ = raster_face.Face().ink(argv[8], int(argv[7]))
        left, top = min(x for x, _ in ink), min(y for _, y in ink)
        ink = {(x - left, y - top) for x, y in ink}
        bw, bh = max(x for x, _ in ink) + 1, max(y for _, y in ink) + 1
        for y in range(len(rows) - bh + 1):
            for x in range(len(rows[0]) - bw + 1):
                if all((rows[y + j][x + i] == want) == ((i, j) in ink) for j in range(bh) for i in range(bw)):
                    print(x0 + x, y0 + y)
                    return
        sys.exit(1)
    elif cmd in ("place", "frame") and len(argv) == 3:
        print("%d %d %d %d" % place(int(argv[2], 0), cmd == "frame"))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
