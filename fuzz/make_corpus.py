#!/usr/bin/env python3
"""Writes the seed corpora in fuzz/corpus/: small valid BMP files of every kind the decoder reads,
small map files, Tiled maps in every layer encoding from the smallest stage to the largest (16384
tiles, as 1024 x 16 and 256 x 64), and operations for the stage maker. Run it again after changing
it; the files are committed."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def bmp(header, width, height, bpp, pixels, compression=0, palette=(), colours_used=0, masks=None):
    """A BMP file: 'header' is 12 (core), 40, 52, 56, 108 or 124; 'pixels' the stored pixel array."""
    if header == 12:
        info = struct.pack('<HHHH', width, height, 1, bpp)
        pal = b''.join(bytes((b, g, r)) for r, g, b in palette)
    else:
        info = struct.pack('<iiHHIIiiII', width, height, 1, bpp, compression, len(pixels), 2835, 2835,
                           colours_used, 0)
        m = list(masks or (0, 0, 0, 0))
        if header >= 52 or compression == 3:
            info += struct.pack('<III', *m[:3])
        if header >= 56:
            info += struct.pack('<I', m[3])
        if header >= 108:
            info += b'BGRs'
        want = header - 4 + (12 if header == 40 and compression == 3 else 0)
        info = info.ljust(want, b'\0')
        pal = b''.join(bytes((b, g, r, 0)) for r, g, b in palette)
    offset = 14 + 4 + len(info) + len(pal)
    return b'BM' + struct.pack('<IHHII', offset + len(pixels), 0, 0, offset, header) + info + pal + pixels


def rows(data_rows):
    """Pads each row of bytes to 4 bytes and joins them."""
    return b''.join(r + b'\0' * (-len(r) % 4) for r in data_rows)


GREYS = [(i * 17, i * 17, i * 17) for i in range(16)]
COLOURS = [(255, 255, 255), (0, 0, 0), (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0)]


def bmp_seeds():
    yield 'info24_bottom_up.bmp', bmp(40, 5, 3, 24, rows([bytes(range(i * 15, i * 15 + 15)) for i in range(3)]))
    yield 'core1.bmp', bmp(12, 9, 2, 1, rows([b'\xaa\x80', b'\x55\x00']), palette=[(0, 0, 0), (255, 255, 255)])
    yield 'core24.bmp', bmp(12, 2, 2, 24, rows([b'\x00\x00\xff\xff\xff\xff', b'\x00\xff\x00\xff\x00\x00']))
    yield 'info4_top_down_6_colours.bmp', bmp(40, 5, -2, 4, rows([b'\x01\x23\x40', b'\x54\x32\x10']),
                                              palette=COLOURS, colours_used=6)
    yield 'v5_8bit.bmp', bmp(124, 3, 2, 8, rows([b'\x00\x05\x0f', b'\x0a\x01\x02']), palette=GREYS,
                             colours_used=16)
    yield 'rle8_delta.bmp', bmp(40, 6, 3, 8, b'\x03\x02\x00\x02\x02\x00\x01\x01\x00\x00'
                                b'\x00\x03\x01\x02\x03\x00\x00\x02\x00\x01\x00\x01',
                                compression=1, palette=COLOURS, colours_used=6)
    yield 'rle4_absolute.bmp', bmp(40, 7, 2, 4, b'\x07\x12\x00\x00\x00\x05\x34\x51\x20\x00\x00\x01',
                                   compression=2, palette=COLOURS, colours_used=6)
    yield 'info16_565.bmp', bmp(40, 3, 2, 16, rows([b'\x00\xf8\xe0\x07\x1f\x00', b'\xff\xff\x00\x00\x10\x84']),
                                compression=3, masks=(0xF800, 0x07E0, 0x001F, 0))
    yield 'info16_555.bmp', bmp(40, 2, 2, 16, rows([b'\x00\x7c\xe0\x03', b'\x1f\x00\xff\x7f']))
    yield 'v4_32_bitfields.bmp', bmp(108, 2, 2, 32, b'\x00\x00\xff\x80\x00\xff\x00\x80\xff\x00\x00\x80\x10\x20\x30\x40',
                                     compression=3, masks=(0xFF0000, 0xFF00, 0xFF, 0xFF000000))
    yield 'info32_top_down.bmp', bmp(40, 2, -2, 32, bytes(range(16)))
    yield 'info52_565_top_down.bmp', bmp(52, 2, -1, 16, b'\x00\xf8\x1f\x00', compression=3,
                                         masks=(0xF800, 0x07E0, 0x001F, 0))


def map_file(width, height, cells, extra=b''):
    return struct.pack('<ii', width, height) + b''.join(struct.pack('<i', c) for c in cells) + extra


def map_seeds():
    stage = [(-1 if r < 11 else (r * 32 + c) % 48) for r in range(14) for c in range(32)]
    yield 'stage_512x224.dat', map_file(512, 224, stage)
    yield 'small_32x32.dat', map_file(32, 32, [-1, 0, 5, -2])
    yield 'odd_size_40x20.dat', map_file(40, 20, [1000, -1], extra=b'trailing')
    yield 'cut_short.dat', map_file(64, 48, list(range(7)))[:-2]
    yield 'no_cells_15x15.dat', map_file(15, 15, [])


def tiled_gids(columns=16, rows=14):
    return [0 if r < rows - 1 else 2 + c % 3 for r in range(rows) for c in range(columns)]


def tiled_b64(gids, compression=''):
    import base64
    import gzip
    import zlib
    raw = b''.join(struct.pack('<I', g) for g in gids)
    if compression == 'zlib':
        raw = zlib.compress(raw, 9)
    elif compression == 'gzip':
        raw = gzip.compress(raw, 9, mtime=0)
    return base64.b64encode(raw).decode()


def varied_gids(columns, rows):
    """Every gid of the 32-tile tileset and empty cells, spread over the whole map."""
    return [(c * 5 + r * 3) % 33 for r in range(rows) for c in range(columns)]


def marks_json(start=(40, 208), goal=(200, 160, 16, 48)):
    return ('{"type": "objectgroup", "name": "marks", "objects": [{"name": "start", "point": true, "x": %d, '
            '"y": %d}, {"name": "goal", "x": %d, "y": %d, "width": %d, "height": %d}]}' % (start + goal))


def stage_size_json(width, height):
    return ('"properties": [{"name": "stageWidth", "type": "int", "value": %d}, '
            '{"name": "stageHeight", "type": "int", "value": %d}], ' % (width, height))


def tiled_json(data, columns=16, rows=14, extra='', marks=None):
    return ('{"type": "map", "orientation": "orthogonal", "infinite": false, "width": %d, "height": %d, '
            '"tilewidth": 16, "tileheight": 16, %s"tilesets": [{"firstgid": 1, "tilewidth": 16, "tileheight": 16, '
            '"columns": 16, "tilecount": 32, "image": "zorvel.bmp"}], "layers": [{"type": "tilelayer", '
            '"name": "stage", "width": %d, "height": %d, %s}, %s]}\n'
            % (columns, rows, extra, columns, rows, data, marks or marks_json())).encode()


def tiled_json_seeds():
    gids = tiled_gids()
    yield 'array.tmj', tiled_json('"data": [%s]' % ','.join(map(str, gids)))
    yield 'base64.tmj', tiled_json('"encoding": "base64", "data": "%s"' % tiled_b64(gids))
    yield 'zlib.tmj', tiled_json('"encoding": "base64", "compression": "zlib", "data": "%s"' % tiled_b64(gids, 'zlib'))
    yield 'gzip.tmj', tiled_json('"encoding": "base64", "compression": "gzip", "data": "%s"' % tiled_b64(gids, 'gzip'))
    wide = tiled_gids(40, 20)
    yield 'wide_odd_size.tmj', tiled_json('"data": [%s]' % ','.join(map(str, wide)), 40, 20,
                                          '"properties": [{"name": "stageWidth", "type": "int", "value": 645}], ')
    yield 'named.tmj', tiled_json('"data": [%s]' % ','.join(map(str, gids)), extra=
                                  '"properties": [{"name": "name", "type": "string", "value": "Crystal Run"}], ')
    # The smallest stage with the most part-tile pixels, and the largest ones, marks on their far
    # edges: the longest maps a stage is (a CSV layer of 16384 tiles), and compressed ones.
    yield 'min_16x14_part_tiles.tmj', tiled_json('"encoding": "csv", "data": "%s"' % ','.join(map(str, gids)), 16, 14,
                                                 stage_size_json(271, 239), marks_json((271, 239), (255, 223, 16, 16)))
    big = varied_gids(1024, 16)
    yield 'max_1024x16_csv.tmj', tiled_json('"encoding": "csv", "data": "%s"' % ','.join(map(str, big)), 1024, 16,
                                            stage_size_json(16399, 271), marks_json((16399, 0), (16383, 255, 16, 16)))
    tall = varied_gids(256, 64)
    for compression in ('zlib', 'gzip'):
        yield 'max_256x64_%s.tmj' % compression, tiled_json(
            '"encoding": "base64", "compression": "%s", "data": "%s"' % (compression, tiled_b64(tall, compression)),
            256, 64, '', marks_json((0, 1024), (4080, 1008, 16, 16)))


def tmx(data, columns=16, rows=14, stage_size=None, start=(40, 208), goal=(200, 160, 16, 48), extra=''):
    properties = extra
    if stage_size:
        properties += (' <properties>\n  <property name="stageWidth" type="int" value="%d"/>\n'
                      '  <property name="stageHeight" type="int" value="%d"/>\n </properties>\n' % stage_size)
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<map version="1.10" orientation="orthogonal" '
            'renderorder="right-down" width="%d" height="%d" tilewidth="16" tileheight="16" infinite="0">\n%s'
            ' <tileset firstgid="1" name="tiles" tilewidth="16" tileheight="16" tilecount="32" columns="16">\n'
            '  <image source="zorvel.bmp" width="256" height="32"/>\n </tileset>\n'
            ' <layer id="1" name="stage" width="%d" height="%d">\n  %s\n </layer>\n'
            ' <objectgroup id="2" name="marks">\n  <object id="1" name="start" x="%d" y="%d"><point/></object>\n'
            '  <object id="2" name="goal" x="%d" y="%d" width="%d" height="%d"/>\n </objectgroup>\n</map>\n'
            % ((columns, rows, properties, columns, rows, data) + start + goal)).encode()


def tmx_seeds():
    gids = tiled_gids()
    yield 'csv.tmx', tmx('<data encoding="csv">%s</data>' % ','.join(map(str, gids)))
    yield 'base64.tmx', tmx('<data encoding="base64">%s</data>' % tiled_b64(gids))
    yield 'zlib.tmx', tmx('<data encoding="base64" compression="zlib">%s</data>' % tiled_b64(gids, 'zlib'))
    yield 'gzip.tmx', tmx('<data encoding="base64" compression="gzip">%s</data>' % tiled_b64(gids, 'gzip'))
    yield 'tiles.tmx', tmx('<data>%s</data>' % ''.join('<tile gid="%d"/>' % g if g else '<tile/>' for g in gids))
    yield 'named.tmx', tmx('<data encoding="csv">%s</data>' % ','.join(map(str, gids)),
                           extra=' <properties>\n  <property name="name" value="Crystal Run"/>\n </properties>\n')
    yield 'min_16x14_part_tiles.tmx', tmx('<data encoding="csv">%s</data>' % ','.join(map(str, gids)), 16, 14,
                                          (271, 239), (271, 239), (255, 223, 16, 16))
    big = varied_gids(1024, 16)
    yield 'max_1024x16_csv.tmx', tmx('<data encoding="csv">\n%s\n</data>' % ',\n'.join(
        ','.join(map(str, big[r * 1024:(r + 1) * 1024])) for r in range(16)), 1024, 16, (16399, 271), (16399, 0),
        (16383, 255, 16, 16))
    tall = varied_gids(256, 64)
    for compression in ('zlib', 'gzip'):
        yield 'max_256x64_%s.tmx' % compression, tmx(
            '<data encoding="base64" compression="%s">\n   %s\n  </data>' % (compression, tiled_b64(tall, compression)),
            256, 64, None, (0, 1024), (4080, 1008, 16, 16))


# The stage maker's operations (fuzz/editor_fuzz.cpp reads them): a byte for the operation, then
# its arguments, 16-bit for cells, points and resizes, 8-bit for tiles and blocks.
PAINT, ERASE, FILL, PICK, START, NO_START, GOAL, NO_GOAL, RESIZE, NEW, RESET, BEGIN, END, UNDO, REDO = range(15)
LEFT, RIGHT, TOP, BOTTOM = range(4)


def op(code, *args):
    """args: ('h', value) a signed 16-bit number, ('b', value) a signed byte, ('B', value) a byte."""
    return bytes([code]) + b''.join(struct.pack('<' + kind, value) for kind, value in args)


def cell(c, r):
    return (('h', c), ('h', r))


def editor_seeds():
    # The first stage is 16 x 14 tiles, 263 x 229 pixels; New's 32 x 14, 512 x 224.
    yield 'cells_at_the_edges.ops', b''.join([
        op(PAINT, *cell(0, 0), ('b', 5)), op(PAINT, *cell(15, 13), ('b', 31)), op(PAINT, *cell(16, 13), ('b', 1)),
        op(FILL, *cell(14, 12), ('b', 2), ('b', 2), ('b', 7)), op(FILL, *cell(14, 12), ('b', 3), ('b', 2), ('b', 7)),
        op(ERASE, *cell(15, 13)), op(PICK, *cell(15, 13)), op(PICK, *cell(-1, 0)), op(UNDO), op(REDO),
        op(FILL, *cell(0, 0), ('b', 16), ('b', 14), ('b', -1)), op(START, ('h', 263), ('h', 229)),
        op(GOAL, ('h', 247), ('h', 213), ('h', 16), ('h', 16)), op(RESIZE, ('B', LEFT), ('h', -1)), op(UNDO)])
    yield 'marks_and_resizes.ops', b''.join([
        op(NEW), op(START, ('h', 512), ('h', 224)), op(GOAL, ('h', 496), ('h', 208), ('h', 16), ('h', 16)),
        op(RESIZE, ('B', RIGHT), ('h', -1)), op(RESIZE, ('B', BOTTOM), ('h', 2)), op(RESIZE, ('B', TOP), ('h', -2)),
        op(RESIZE, ('B', LEFT), ('h', -16)), op(RESIZE, ('B', LEFT), ('h', -1)), op(NO_START), op(NO_GOAL),
        op(GOAL, ('h', 10), ('h', 10), ('h', 0), ('h', 0)), op(UNDO), op(UNDO), op(UNDO), op(REDO)])
    yield 'strokes_new_reset.ops', b''.join([
        op(BEGIN), op(PAINT, *cell(3, 3), ('b', 9)), op(PAINT, *cell(4, 3), ('b', 9)), op(PAINT, *cell(3, 3), ('b', 10)),
        op(END), op(NEW), op(PAINT, *cell(1, 1), ('b', 2)), op(BEGIN), op(RESET), op(ERASE, *cell(0, 13)), op(UNDO),
        op(UNDO), op(REDO), op(BEGIN), op(END), op(UNDO)])
    # To the most columns and then the most tiles a stage has, 1024 x 16, refused a column and a row
    # past them (the harness reads no more of an input than a few renders of so large a stage).
    yield 'to_the_most_tiles.ops', b''.join([
        op(RESIZE, ('B', RIGHT), ('h', 1008)), op(RESIZE, ('B', BOTTOM), ('h', 3)), op(RESIZE, ('B', LEFT), ('h', 1)),
        op(RESIZE, ('B', BOTTOM), ('h', 2))])
    # To the most rows, 64, and the fewest columns, 16, with the start on the edges as they move.
    yield 'to_the_most_rows.ops', b''.join([
        op(NEW), op(RESIZE, ('B', TOP), ('h', 50)), op(RESIZE, ('B', BOTTOM), ('h', 1)),
        op(RESIZE, ('B', LEFT), ('h', -16)), op(RESIZE, ('B', RIGHT), ('h', -1)), op(START, ('h', 256), ('h', 1024)),
        op(GOAL, ('h', 240), ('h', 0), ('h', 16), ('h', 1024)), op(RESIZE, ('B', TOP), ('h', -50)),
        op(RESIZE, ('B', RIGHT), ('h', 0)), op(PAINT, *cell(15, 13), ('b', 31)), op(UNDO), op(UNDO)])


def main():
    for kind, seeds in (('bmp', bmp_seeds()), ('map', map_seeds()), ('tiled_json', tiled_json_seeds()),
                        ('tmx', tmx_seeds()), ('editor', editor_seeds())):
        folder = os.path.join(HERE, 'corpus', kind)
        os.makedirs(folder, exist_ok=True)
        for name, data in seeds:
            with open(os.path.join(folder, name), 'wb') as f:
                f.write(data)


if __name__ == '__main__':
    main()
