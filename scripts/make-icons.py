#!/usr/bin/env python3
"""Draws the built-in node icons: a circuit card with two small parts, a chip and an edge connector.

An icon says what a node is, never how it is: the tile around it shows the state, so no icon
carries a lamp or a spot in a state colour (green, yellow, red), nor a card in one.

Writes data/icons/standard_sm.ico (32 x 32) and data/icons/standard_bg.ico (48 x 48), each one
16-colour image with a transparency mask. The drawing is made on a 32-unit grid and scaled, so
both sizes show the same card. Run it again after changing the drawing and commit the output
with it.

With --types FOLDER it writes the node-type icons of the example cell instead: for every type
stem a small (STEMSM.ICO, 32 x 32) and a big (STEMBG.ICO, 48 x 48) card in the type's colour
with its name on it.
"""
import os
import struct
import sys

# The classic 16-colour palette, as (red, green, blue).
PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
BLACK, NAVY, OLIVE, PURPLE, TEAL, SILVER, GREY = 0, 4, 3, 5, 6, 7, 8
BLUE, MAGENTA, WHITE = 12, 13, 15
CLEAR = None


def draw(size):
    """Returns size x size rows of palette indices (None = transparent), top row first."""
    s = size / 32.0
    px = [[CLEAR] * size for _ in range(size)]

    def at(v):
        # Halves round up everywhere, so that equal shapes stay equal when scaled.
        return int(v * s + 0.5)

    def fill(x0, y0, x1, y1, colour):
        # Pixel corners, end exclusive.
        for y in range(max(y0, 0), min(y1, size)):
            for x in range(max(x0, 0), min(x1, size)):
                px[y][x] = colour

    def rect(x0, y0, x1, y1, colour):
        # Corners on the 32-unit grid.
        fill(at(x0), at(y0), at(x1), at(y1), colour)

    def frame(x0, y0, x1, y1, colour):
        # Outlines stay one pixel wide at every size.
        l, t, r, b = at(x0), at(y0), at(x1), at(y1)
        fill(l, t, r, t + 1, colour)
        fill(l, b - 1, r, b, colour)
        fill(l, t, l + 1, b, colour)
        fill(r - 1, t, r, b, colour)

    # The board, with a lighter edge along the top and left as if lit from there.
    rect(3, 2, 29, 25, NAVY)
    rect(4, 3, 28, 4, BLUE)
    rect(4, 3, 5, 24, BLUE)
    frame(3, 2, 29, 25, BLACK)

    # Two small parts with their leads.
    for x in (7, 14):
        rect(x, 6, x + 1, 8, SILVER)
        rect(x + 1, 5, x + 5, 9, BLACK)
        rect(x + 5, 6, x + 6, 8, SILVER)

    # A mounting hole in the free corner.
    rect(23, 5, 26, 8, SILVER)
    frame(23, 5, 26, 8, GREY)
    rect(24, 6, 25, 7, BLACK)

    # The chip with its legs and a label line.
    rect(8, 12, 24, 21, BLACK)
    rect(10, 16, 22, 17, GREY)
    for x in range(9, 24, 3):
        rect(x, 11, x + 1, 12, SILVER)
        rect(x, 21, x + 1, 22, SILVER)

    # The edge connector: metal fingers below the board.
    rect(5, 25, 27, 26, BLACK)
    for x in range(6, 26, 3):
        rect(x, 26, x + 2, 30, OLIVE)
        rect(x, 26, x + 1, 29, SILVER)
    return px


# A 3 x 5 pixel font for the type names.
GLYPHS = {
    "B": ["110", "101", "110", "101", "110"], "C": ["011", "100", "100", "100", "011"],
    "D": ["110", "101", "101", "101", "110"], "F": ["111", "100", "110", "100", "100"],
    "G": ["011", "100", "101", "101", "011"], "H": ["101", "101", "111", "101", "101"],
    "I": ["111", "010", "010", "010", "111"], "K": ["101", "101", "110", "101", "101"],
    "O": ["010", "101", "101", "101", "010"], "P": ["110", "101", "110", "100", "100"],
    "R": ["110", "101", "110", "101", "101"], "S": ["011", "100", "010", "001", "110"],
    "T": ["111", "010", "010", "010", "010"], "W": ["101", "101", "101", "111", "101"],
    "X": ["101", "101", "010", "101", "101"], "1": ["010", "110", "010", "010", "111"],
    "2": ["110", "001", "010", "100", "111"],
}

# Node types of the example cell: icon stem and the card's colour, none a state colour.
TYPES = [
    ("TPX", BLUE), ("PWR", PURPLE), ("XSB", NAVY), ("IFB", TEAL), ("OPT", MAGENTA),
    ("GPB", OLIVE), ("CHK", BLACK), ("DOOR1", GREY), ("DOOR2", SILVER),
]


def draw_type(size, stem, colour):
    """A card in the type's colour with a lighter edge and the stem written on it."""
    px = [[CLEAR] * size for _ in range(size)]

    def fill(x0, y0, x1, y1, c):
        for y in range(max(y0, 0), min(y1, size)):
            for x in range(max(x0, 0), min(x1, size)):
                px[y][x] = c

    m = size // 16
    fill(m, 2 * m, size - m, size - 2 * m, colour)
    fill(m, 2 * m, size - m, 2 * m + 1, WHITE)
    fill(m, 2 * m, m + 1, size - 2 * m, WHITE)
    fill(m, size - 2 * m - 1, size - m, size - 2 * m, BLACK)
    fill(size - m - 1, 2 * m, size - m, size - 2 * m, BLACK)
    # The name in a white field.
    scale = 2 if size >= 48 else 1
    width = (len(stem) * 4 - 1) * scale
    x0 = (size - width) // 2
    y0 = size // 2
    fill(x0 - scale, y0 - scale, x0 + width + scale, y0 + 6 * scale, WHITE)
    for i, ch in enumerate(stem):
        for gy, row in enumerate(GLYPHS[ch]):
            for gx, bit in enumerate(row):
                if bit == "1":
                    x = x0 + (i * 4 + gx) * scale
                    y = y0 + gy * scale
                    fill(x, y, x + scale, y + scale, BLACK)
    return px


def ico(size, px=None):
    px = px if px is not None else draw(size)
    row_bytes = (size * 4 + 31) // 32 * 4
    mask_bytes = (size + 31) // 32 * 4
    xor = bytearray()
    mask = bytearray()
    for row in reversed(px):  # bitmaps are stored bottom row first
        line = bytearray(row_bytes)
        bits = bytearray(mask_bytes)
        for x, c in enumerate(row):
            idx = 0 if c is None else c
            line[x // 2] |= idx << (4 if x % 2 == 0 else 0)
            if c is None:
                bits[x // 8] |= 0x80 >> (x % 8)
        xor += line
        mask += bits
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, len(xor) + len(mask), 0, 0, 16, 0)
    image = header + palette + bytes(xor) + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    if len(sys.argv) > 2 and sys.argv[1] == "--types":
        out = sys.argv[2]
        os.makedirs(out, exist_ok=True)
        for stem, colour in TYPES:
            for suffix, size in (("SM.ICO", 32), ("BG.ICO", 48)):
                with open(os.path.join(out, stem + suffix), "wb") as f:
                    f.write(ico(size, draw_type(size, stem, colour)))
        return
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "data", "icons")
    os.makedirs(out, exist_ok=True)
    for name, size in (("standard_sm.ico", 32), ("standard_bg.ico", 48)):
        with open(os.path.join(out, name), "wb") as f:
            f.write(ico(size))


if __name__ == "__main__":
    main()
