"""Reading and writing 8-bit RGB/RGBA PNG files with the standard library,
for the end-to-end checks that look at the player's screenshots."""
import struct
import zlib


class Image:
    def __init__(self, width, height, channels, rows):
        self.width = width
        self.height = height
        self.channels = channels
        self.rows = rows  # list of bytearrays, top row first

    def pixel(self, x, y):
        """(r, g, b) at x, y counted from the top-left corner."""
        row = self.rows[y]
        i = x * self.channels
        return tuple(row[i:i + 3])


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG file")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError(f"{path}: only 8-bit RGB or RGBA without interlacing is read")
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev, pos = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[pos], bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            add = (0, a, b, (a + b) // 2, _paeth(a, b, c))[kind]
            line[i] = (line[i] + add) & 0xFF
        rows.append(line)
        prev = line
    return Image(width, height, channels, rows)


def write_rgb(path, width, height, pixel):
    """Writes an RGB PNG whose pixel (x, y) is pixel(x, y)."""
    def chunk(kind, body):
        c = struct.pack(">I", len(body)) + kind + body
        return c + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" +
                chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def compare(actual, golden, tolerance, diff_path):
    """Number of pixels whose channels differ by more than tolerance; when
    there are any, writes a diff image (differing pixels red over a dimmed
    copy of the actual image)."""
    if (actual.width, actual.height) != (golden.width, golden.height):
        raise ValueError("the images differ in size")
    bad = 0
    for y in range(actual.height):
        for x in range(actual.width):
            a, g = actual.pixel(x, y), golden.pixel(x, y)
            if max(abs(p - q) for p, q in zip(a, g)) > tolerance:
                bad += 1
    if bad:
        def pixel(x, y):
            a, g = actual.pixel(x, y), golden.pixel(x, y)
            if max(abs(p - q) for p, q in zip(a, g)) > tolerance:
                return (255, 0, 0)
            return tuple(v // 3 for v in a)
        write_rgb(diff_path, actual.width, actual.height, pixel)
    return bad
