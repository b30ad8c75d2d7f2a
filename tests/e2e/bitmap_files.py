#!/usr/bin/env python3
"""Writes bitmap files of every depth and both row orders into DIR, a
program DIR/show.bas that draws each with *DISPLAY (at its own size and
stretched to twice it) and prints the colours read back with TINT, and the
output that program must print, DIR/expected.out."""
import random
import struct
import sys

out = sys.argv[1]
rng = random.Random(1234)


def bitmap(bits, width, height, top_down, used):
    """The file bytes and the colour (r, g, b) of each pixel, rows from the
    bottom of the picture up."""
    colours = 1 << bits if bits <= 8 else 0
    table_entries = used if used else colours
    table = [(rng.randrange(256), rng.randrange(256), rng.randrange(256)) for _ in range(table_entries)]
    stride = (width * bits + 31) // 32 * 4
    picture = []
    rows = []
    for j in range(height):  # from the bottom
        row = bytearray(stride)
        line = []
        for i in range(width):
            if bits <= 8:
                index = rng.randrange(table_entries)
                line.append(table[index])
                bit = i * bits
                row[bit // 8] |= index << (8 - bits - bit % 8)
            elif bits == 16:
                v = rng.randrange(1 << 15)
                row[2 * i:2 * i + 2] = struct.pack('<H', v)
                five = [(v >> s) & 31 for s in (10, 5, 0)]
                line.append(tuple((c << 3) | (c >> 2) for c in five))
            else:
                c = (rng.randrange(256), rng.randrange(256), rng.randrange(256))
                k = bits // 8 * i
                row[k:k + 3] = bytes((c[2], c[1], c[0]))
                line.append(c)
        picture.append(line)
        rows.append(bytes(row))
    stored = list(reversed(rows)) if top_down else rows
    offset = 54 + 4 * table_entries
    pixels = b''.join(stored)
    header = b'BM' + struct.pack('<IHHIIiiHHIIiiII', offset + len(pixels), 0, 0, offset, 40, width,
                                 -height if top_down else height, 1, bits, 0, len(pixels), 2835, 2835, used, 0)
    colour_table = b''.join(bytes((b, g, r, 0)) for r, g, b in table)
    return header + colour_table + pixels, picture


def tint(c):
    return '%X' % (c[2] << 16 | c[1] << 8 | c[0])


cases = [(1, 5, 3, False, 0), (1, 33, 2, True, 0), (4, 7, 4, False, 0), (4, 3, 3, True, 0),
         (8, 6, 5, False, 0), (8, 5, 2, True, 20), (16, 5, 3, False, 0), (24, 5, 4, False, 0),
         (24, 3, 3, True, 0), (32, 4, 3, False, 0), (32, 3, 2, True, 0)]
# The text stays in a viewport at the top, so that scrolling leaves the
# pictures at the bottom alone.
program = ['REM Each file drawn at 100,100 and stretched at 400,100; its pixels read back.',
           'VDU 28,0,5,79,0']
expected = []
for n, (bits, width, height, top_down, used) in enumerate(cases):
    name = 'pic%d' % n
    data, picture = bitmap(bits, width, height, top_down, used)
    with open('%s/%s.bmp' % (out, name), 'wb') as f:
        f.write(data)
    program.append('CLG')
    program.append('*DISPLAY %s 100,100' % name)
    program.append('*DISPLAY %s.bmp 400,100,%d,%d' % (name, 4 * width, 4 * height))
    program.append('PRINT "%s";' % name)
    line = name
    for j in range(height):
        for i in range(width):
            program.append('PRINT " ";~TINT(%d,%d);' % (100 + 2 * i, 100 + 2 * j))
            program.append('PRINT " ";~TINT(%d,%d);~TINT(%d,%d);'
                           % (400 + 4 * i, 100 + 4 * j, 402 + 4 * i, 102 + 4 * j))
            c = tint(picture[j][i])
            line += ' %s %s%s' % (c, c, c)
    program.append('PRINT')
    expected.append(line)
with open(out + '/show.bas', 'w') as f:
    f.write('\n'.join(program) + '\n')
with open(out + '/expected.out', 'w') as f:
    f.write('\n'.join(expected) + '\n')
