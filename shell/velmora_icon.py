#!/usr/bin/env python3
"""Draws the window's icon, velmora.ico: a glass ball over a chequered floor, at 16, 32 and
48 pixels, each in 16 and in 256 colours. Run it again after changing the picture:
    python3 shell/velmora_icon.py shell/velmora.ico
The install's desktop icons are the same picture in full colour, drawn at build time:
    python3 shell/velmora_icon.py --png SIZE FILE.png
"""
import math
import struct
import sys
import zlib

SIZES = (16, 32, 48)
SUBSAMPLES = 4

# The 16 colours every display can show, in their usual order.
PALETTE_16 = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
    (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
    (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
# 256 colours: a 6 x 6 x 6 colour cube and 40 greys.
PALETTE_256 = [(r * 51, g * 51, b * 51) for r in range(6) for g in range(6) for b in range(6)]
PALETTE_256 += [(round(i * 255 / 39),) * 3 for i in range(40)]

LIGHT = (-0.45, 0.75, -0.5)
BALL_LIFT = 0.12
BALL_RADIUS = 0.62
HORIZON = -0.2


def normalised(v):
    length = math.sqrt(sum(c * c for c in v))
    return tuple(c / length for c in v)


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def scene_colour(u, v):
    """The colour at (u, v), both from -1 to 1, v upwards."""
    # The ball, seen from the front, lit from the upper left.
    dx, dy = u, v - BALL_LIFT
    if dx * dx + dy * dy < BALL_RADIUS * BALL_RADIUS:
        dz = -math.sqrt(BALL_RADIUS * BALL_RADIUS - dx * dx - dy * dy)
        normal = normalised((dx, dy, dz))
        light = normalised(LIGHT)
        diffuse = max(0.0, dot(normal, light))
        half = normalised((light[0], light[1], light[2] - 1.0))
        specular = max(0.0, dot(normal, half)) ** 30
        base = (235, 30, 20)
        return tuple(min(255.0, c * (0.3 + 0.7 * diffuse) + 255 * specular) for c in base)
    # Sky above the horizon, a chequered floor in perspective below it.
    if v > HORIZON:
        t = (v - HORIZON) / (1 - HORIZON)
        return (255 - 40 * t, 255 - 25 * t, 255.0)
    depth = 1.0 / (HORIZON - v + 0.35)
    dark = (math.floor(u * depth * 1.2 + 0.5) + math.floor(depth * 1.6)) % 2 == 0
    colour = (0, 0, 140) if dark else (250, 250, 250)
    # The ball's shadow on the floor.
    sx, sy = (u - 0.15) / 0.7, (v + 0.72) / 0.16
    if sx * sx + sy * sy < 1.0:
        colour = tuple(c * 0.5 for c in colour)
    return colour


def render(size):
    pixels = []
    for row in range(size):
        line = []
        for column in range(size):
            total = [0.0, 0.0, 0.0]
            for sy in range(SUBSAMPLES):
                for sx in range(SUBSAMPLES):
                    u = ((column + (sx + 0.5) / SUBSAMPLES) / size) * 2 - 1
                    v = 1 - ((row + (sy + 0.5) / SUBSAMPLES) / size) * 2
                    for i, c in enumerate(scene_colour(u, v)):
                        total[i] += c
            line.append(tuple(c / SUBSAMPLES**2 for c in total))
        pixels.append(line)
    return pixels


def nearest(palette, colour):
    return min(range(len(palette)),
               key=lambda i: sum((p - c) ** 2 for p, c in zip(palette[i], colour)))


BAYER_4 = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def quantised(pixels, palette, spread):
    """Palette indices for `pixels`, ordered-dithered by `spread` levels of one channel."""
    rows = []
    for y, line in enumerate(pixels):
        row = []
        for x, colour in enumerate(line):
            offset = (BAYER_4[y % 4][x % 4] / 16 - 0.5) * spread
            row.append(nearest(palette, tuple(min(255, max(0, c + offset)) for c in colour)))
        rows.append(row)
    return rows


def padded(row_bytes):
    return row_bytes + b"\0" * (-len(row_bytes) % 4)


def bitmap(indices, palette, bits):
    """One icon image: header, palette, colour rows bottom up, and an all-opaque mask."""
    size = len(indices)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0, 0, 0, 0,
                         len(palette), 0)
    colours = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    rows = b""
    for row in reversed(indices):
        if bits == 4:
            row = row + [0] * (len(row) % 2)
            data = bytes((row[i] << 4) | row[i + 1] for i in range(0, len(row), 2))
        else:
            data = bytes(row)
        rows += padded(data)
    mask = padded(b"\0" * ((size + 7) // 8)) * size
    return header + colours + rows + mask


def icon(images):
    """The .ico file for (size, colour count, bits per pixel, image bytes) entries."""
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    for size, colours, bits, data in images:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, colours % 256, 0, 1, bits,
                               len(data), offset)
        offset += len(data)
    return directory + entries + b"".join(data for _, _, _, data in images)


def png(pixels):
    """A true-colour PNG file of `pixels`."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data)))
    size = len(pixels)
    rows = b"".join(b"\0" + bytes(round(c) for colour in line for c in colour)
                    for line in pixels)
    header = struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--png":
        with open(sys.argv[3], "wb") as out:
            out.write(png(render(int(sys.argv[2]))))
        return
    target = sys.argv[1] if len(sys.argv) > 1 else "velmora.ico"
    images = []
    for size in SIZES:
        pixels = render(size)
        images.append((size, 16, 4, bitmap(quantised(pixels, PALETTE_16, 64), PALETTE_16, 4)))
        images.append((size, 256, 8,
                       bitmap(quantised(pixels, PALETTE_256, 24), PALETTE_256, 8)))
    with open(target, "wb") as out:
        out.write(icon(images))


if __name__ == "__main__":
    main()
