"""The bitmap strikes of the "MS Sans Serif" face from Debian's fonts-wine, read straight from the
font file, so that the end-to-end tests can tell a word on the screen without drawing it through
the program under test.

  ink(text, ascent): the pixels a line of text sets in the strike whose ascent is `ascent`
                     (11, 13 or 16: heights -11, -13 and -16), as (x, y) from the pen's start on
                     the line's top, and the line's advance.
"""
import struct

FONT = "/usr/share/wine/fonts/ms_sans_serif.ttf"


class Face:
    def __init__(self, path=FONT):
        self.data = open(path, "rb").read()
        self.tables = {}
        count, = struct.unpack(">H", self.data[4:6])
        for i in range(count):
            tag, _, offset, length = struct.unpack(">4sIII", self.data[12 + 16 * i:28 + 16 * i])
            self.tables[tag] = offset
        self.glyph_ids = self._cmap()

    def _u(self, fmt, at):
        return struct.unpack_from(">" + fmt, self.data, at)

    def _cmap(self):
        """Characters to glyphs, from the Windows Unicode subtable (format 4)."""
        cmap = self.tables[b"cmap"]
        count, = self._u("H", cmap + 2)
        for i in range(count):
            platform, encoding, offset = self._u("HHI", cmap + 4 + 8 * i)
            if (platform, encoding) == (3, 1):
                sub = cmap + offset
                break
        else:
            raise ValueError("no Windows Unicode character map")
        segments = self._u("H", sub + 6)[0] // 2
        ends = sub + 14
        starts = ends + 2 * segments + 2
        deltas = starts + 2 * segments
        ranges = deltas + 2 * segments
        ids = {}
        for s in range(segments):
            end, = self._u("H", ends + 2 * s)
            start, = self._u("H", starts + 2 * s)
            delta, = self._u("h", deltas + 2 * s)
            range_offset, = self._u("H", ranges + 2 * s)
            for ch in range(start, min(end, 0xFFFE) + 1):
                if range_offset == 0:
                    ids[ch] = (ch + delta) & 0xFFFF
                else:
                    at = ranges + 2 * s + range_offset + 2 * (ch - start)
                    g, = self._u("H", at)
                    ids[ch] = (g + delta) & 0xFFFF if g else 0
        return ids

    def _strike(self, ascent):
        eblc = self.tables[b"EBLC"]
        strikes, = self._u("I", eblc + 4)
        for s in range(strikes):
            record = eblc + 8 + 48 * s
            if self._u("b", record + 16)[0] == ascent:
                return record
        raise ValueError("no strike of ascent %d" % ascent)

    def glyph(self, ascent, glyph_id):
        """(width, height, bearing x, bearing y, advance, rows of bits) of a glyph."""
        eblc, ebdt = self.tables[b"EBLC"], self.tables[b"EBDT"]
        record = self._strike(ascent)
        array, _, subtables = self._u("III", record)
        for t in range(subtables):
            first, last, extra = self._u("HHI", eblc + array + 8 * t)
            if not first <= glyph_id <= last:
                continue
            sub = eblc + array + extra
            index_format, image_format, image_offset = self._u("HHI", sub)
            k = glyph_id - first
            if index_format == 1 and image_format == 2:
                start, end = self._u("II", sub + 8 + 4 * k)
                if end <= start:
                    return 0, 0, 0, 0, 0, []
                at = ebdt + image_offset + start
                h, w, bx, by, advance = self._u("BBbbB", at)
                bits = at + 5
            elif index_format == 2 and image_format == 5:
                size, = self._u("I", sub + 8)
                h, w, bx, by, advance = self._u("BBbbB", sub + 12)
                bits = ebdt + image_offset + k * size
            else:
                raise ValueError("glyph layout %d/%d" % (index_format, image_format))
            rows = []
            for y in range(h):
                row = []
                for x in range(w):
                    i = y * w + x
                    row.append(bool(self.data[bits + i // 8] & (0x80 >> (i % 8))))
                rows.append(row)
            return w, h, bx, by, advance, rows
        return 0, 0, 0, 0, 0, []

    def ink(self, text, ascent):
        pixels = set()
        pen = 0
        for ch in text:
            w, h, bx, by, advance, rows = self.glyph(ascent, self.glyph_ids.get(ord(ch), 0))
            for y, row in enumerate(rows):
                for x, on in enumerate(row):
                    if on:
                        pixels.add((pen + bx + x, ascent - by + y))
            pen += advance
        return pixels, pen
