#!/usr/bin/env python3
"""Draws the game's pixel art and writes it out as XPM files in assets/.

Run from the repo root:  python3 tools/draw_sprites.py [--check]
Pictures are character grids; '.' leaves what is underneath.
"""
import math
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ASSETS = os.path.join(ROOT, 'assets')


def rgb(h):
    h = h.lstrip('#')
    return (int(h[0:2], 16), int(h[2:4], 16), int(h[4:6], 16))


WHITE = rgb('FFFFFF')
BLACK = rgb('000000')
FLOOR = rgb('00FF80')
SKY = rgb('00A0FF')


class Img:
    def __init__(self, w, h, fill=WHITE):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def get(self, x, y):
        return self.px[y][x]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x, y, w, h, c):
        for j in range(y, y + h):
            for i in range(x, x + w):
                self.set(i, j, c)

    def paste(self, other, x0, y0):
        for j in range(other.h):
            for i in range(other.w):
                self.set(x0 + i, y0 + j, other.px[j][i])

    def crop(self, x0, y0, w, h):
        out = Img(w, h)
        for j in range(h):
            for i in range(w):
                out.px[j][i] = self.px[y0 + j][x0 + i]
        return out

    def flipped(self):
        out = Img(self.w, self.h)
        out.px = [row[::-1] for row in self.px]
        return out


def mirror(half, swap=None):
    """Rows drawn for the left half only; the right half is the reflection.
    swap maps chars on the reflected side (shade the right, light comes
    from the top left)."""
    swap = swap or {}
    if len(set(len(r) for r in half)) != 1:
        raise ValueError('ragged half rows: %s' % [len(r) for r in half])
    out = []
    for r in half:
        out.append(r + ''.join(swap.get(ch, ch) for ch in reversed(r)))
    return out


def draw(img, rows, pal, x0=0, y0=0, name='?'):
    """Paints a grid; '.' and ' ' are see-through."""
    for j, row in enumerate(rows):
        if x0 + len(row) > img.w:
            raise ValueError('%s: row %d too wide (%d)' % (name, j, len(row)))
        for i, ch in enumerate(row):
            if ch in '. ':
                continue
            if ch not in pal:
                raise KeyError('%s: no colour for %r (row %d col %d)' % (name, ch, j, i))
            img.set(x0 + i, y0 + j, rgb(pal[ch]))


def picture(rows, pal, bg, name, w=32, h=32):
    if len(rows) != h:
        raise ValueError('%s: %d rows, want %d' % (name, len(rows), h))
    for j, row in enumerate(rows):
        if len(row) != w:
            raise ValueError('%s: row %d is %d wide, want %d' % (name, j, len(row), w))
    img = Img(w, h, bg)
    draw(img, rows, pal, name=name)
    return img


# Safe pixel characters: no quote, no backslash, no space.
PIXEL_CHARS = ('abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ'
               '0123456789#$%&*+-=@!?<>()[]{};:,/|~^_`\'')


def write_xpm(img, path, name):
    colours = []
    seen = {}
    for row in img.px:
        for c in row:
            if c not in seen:
                seen[c] = len(colours)
                colours.append(c)
    if len(colours) > len(PIXEL_CHARS):
        raise ValueError('%s: too many colours (%d)' % (name, len(colours)))
    lines = ['"%d %d %d 1"' % (img.w, img.h, len(colours))]
    for i, c in enumerate(colours):
        lines.append('"%s c #%02X%02X%02X"' % (PIXEL_CHARS[i], c[0], c[1], c[2]))
    for row in img.px:
        lines.append('"%s"' % ''.join(PIXEL_CHARS[seen[c]] for c in row))
    with open(path, 'w') as f:
        f.write('/* XPM */\n')
        f.write('static const char *%s[] = {\n' % name)
        f.write(',\n'.join(lines))
        f.write('\n};\n')
    return len(colours)


def read_xpm(path):
    """Reads back what write_xpm writes, for the checks."""
    with open(path) as f:
        text = f.read()
    strings = []
    for line in text.splitlines():
        line = line.strip()
        if line.startswith('"'):
            strings.append(line[1:line.rindex('"')])
    w, h, n, cpp = (int(v) for v in strings[0].split())
    assert cpp == 1
    pal = {}
    for s in strings[1:1 + n]:
        pal[s[0]] = rgb(s.split()[-1])
    rows = strings[1 + n:]
    assert len(rows) == h, path
    img = Img(w, h)
    for j, r in enumerate(rows):
        assert len(r) == w, (path, j)
        img.px[j] = [pal[ch] for ch in r]
    return img


# ---------------------------------------------------------------- floor tiles

def tile_floor(hook=False, box=False):
    t = Img(16, 16, FLOOR)
    dark = rgb('008000')
    if hook:
        for x, y in ((8, 9), (9, 9), (10, 9), (10, 10), (10, 11)):
            t.set(x, y, dark)
    if box:
        for i in range(1, 15):
            t.set(i, 1, dark)
            t.set(i, 14, dark)
            t.set(1, i, dark)
            t.set(14, i, dark)
    return t


WARP = [
    '................',
    '.....oooooo.....',
    '...ooBBBBBBoo...',
    '..oBBBBBBBBBBo..',
    '..oBwwBBBBwwBo..',
    '..oBwnBooBwnBo..',
    '..oBBBoyyoBBBo..',
    '..oBBoyyyyoBBo..',
    '..oBBoyyyyoBBo..',
    '..oBBBoyyoBBBo..',
    '..oBwwBooBwwBo..',
    '..oBwnBBBBwnBo..',
    '..oBBBBBBBBBBo..',
    '...ooBBBBBBoo...',
    '.....oooooo.....',
    '................',
]

WARP_PAL = {'o': '0064C8', 'B': '0AA0FF', 'y': 'FFFF80',
            'w': 'FFFFFF', 'n': '004C9A'}


def tile_warp():
    t = Img(16, 16, rgb('FFFF80'))
    draw(t, WARP, WARP_PAL, name='warp')
    return t


def tile_wall():
    t = Img(16, 16, FLOOR)
    bars = (3, 4, 10, 11)
    shade = rgb('800080')
    # shadow first, wrapped so neighbouring walls join up
    for b in bars:
        for i in range(16):
            t.set((b + 1) % 16, (i + 1) % 16, shade)
            t.set((i + 1) % 16, (b + 1) % 16, shade)
    t.rect(6, 6, 4, 4, rgb('C0FF80'))
    mag = rgb('FF00FF')
    for b in bars:
        for i in range(16):
            t.set(b, i, mag)
            t.set(i, b, mag)
    return t


class Layer:
    """Loose pixels with no background, for shapes built in code."""

    def __init__(self):
        self.px = {}

    def set(self, x, y, c):
        self.px[(x, y)] = rgb(c) if isinstance(c, str) else c

    def outline(self, c, diagonal=False):
        c = rgb(c) if isinstance(c, str) else c
        steps = [(1, 0), (-1, 0), (0, 1), (0, -1)]
        if diagonal:
            steps += [(1, 1), (1, -1), (-1, 1), (-1, -1)]
        add = set()
        for (x, y) in self.px:
            for dx, dy in steps:
                if (x + dx, y + dy) not in self.px:
                    add.add((x + dx, y + dy))
        for q in add:
            self.px[q] = c

    def stamp(self, img, x0=0, y0=0):
        for (x, y), c in self.px.items():
            img.set(x0 + x, y0 + y, c)


def text_rows(glyphs, gap=1):
    """Lays small glyph grids side by side, bottoms aligned."""
    h = max(len(g) for g in glyphs)
    rows = []
    for j in range(h):
        parts = []
        for g in glyphs:
            pad = h - len(g)
            w = len(g[0])
            parts.append(g[j - pad] if j >= pad else '.' * w)
        rows.append(('.' * gap).join(parts))
    return rows


# ---------------------------------------------------------------- items

MISO_PAL = {'o': '3A1408', 'R': 'A8401C', 'r': 'D0663A', 'e': 'E88050',
            'D': '76280E', 'd': '5A1C0C', 'F': '6A2410', 's': 'C8904A',
            't': 'E4B46C', 'S': 'A06C30', 'G': '24802A', 'g': '6CD040',
            'u': 'FFF8E0', 'U': 'E0D0A8', 'w': 'FFFFFF', 'v': 'C8FFE4'}


def item_miso():
    img = Img(32, 32, FLOOR)
    bowl = mirror([
        '..........oooooo',
        '.......ooorrrrrr',
        '.....oorrrdddddd',
        '....orrdddssssss',
        '...ordssssssssss',
        '...oedssssssssss',
        '...oerssssssssss',
        '...oerrsssssssss',
        '...oeRrrrrssssss',
        '...oeRRRrrrrrrrr',
        '....oeRRRRRRRRRR',
        '....oeRRRRRRRRRR',
        '.....oeRRRRRRRRR',
        '......oeRRRRRRRR',
        '.......ooeRRRRRR',
        '........ooDDDDDD',
        '.........oFFFFFF',
        '.........ooooooo',
    ], swap={'e': 'D'})
    draw(img, bowl, MISO_PAL, 0, 12, 'miso')
    draw(img, [
        '..........SSSSSSSSSSSS..........',
        '.......SSSS...gG.....SSSS.......',
        '.........gG..uu.......uU..G.....',
        '.......t....uU...gg...UU.gG.....',
        '........ttt....GG.........S.....',
    ], MISO_PAL, 0, 15, 'miso soup')
    draw(img, [
        '..............v.................',
        '.........v....w.......v.........',
        '........w....w.......w..........',
        '........w.....w......w..........',
        '.........w.....w......w.........',
        '..........w....w.......w........',
        '..........w...w........w........',
        '.........w...w........w.........',
        '.........w...w........w.........',
        '..........w...w........w........',
    ], MISO_PAL, 0, 1, 'miso steam')
    return img


KANA_BA = [
    '......b.b',
    '..b.b.b.b',
    '..b..b...',
    '.b...b...',
    '.b....b..',
    'b.....b..',
    'b........',
]
KANA_TA = [
    '..b....',
    '.bbbbbb',
    'b....b.',
    '.bb..b.',
    '...bb..',
    '..bb...',
    'bb.....',
]
KANA_BAR = [
    '.....',
    '.....',
    '.....',
    'bbbbb',
    '.....',
    '.....',
    '.....',
]

BUTTER_PAL = {'o': '8A6A1C', 'T': 'FFF6C0', 't': 'FFFFEE', 'E': 'FFFFF4',
              'F': 'F6E38A', 'f': 'E2C860', 'h': 'FFF0A8', 'b': '1848D8'}


def item_butter():
    img = Img(32, 32, FLOOR)
    slab = mirror([
        '.....ooooooooooo',
        '....oTTTTTTTTTTT',
        '....oTtTTTTTTTTT',
        '...oTttTTTTTTTTT',
        '...oTTTTTTTTTTTT',
        '..oTTTTTTTTTTTTT',
        '..oEEEEEEEEEEEEE',
        '..ohFFFFFFFFFFFF',
        '..ohFFFFFFFFFFFF',
        '..ohFFFFFFFFFFFF',
        '..ohFFFFFFFFFFFF',
        '..ohFFFFFFFFFFFF',
        '..ohFFFFFFFFFFFF',
        '..ohFFFFFFFFFFFF',
        '..ohFFFFFFFFFFFF',
        '..ohFFFFFFFFFFFF',
        '..ohFFFFFFFFFFFF',
        '..offfffffffffff',
        '..oooooooooooooo',
    ], swap={'h': 'f', 't': 'T'})
    draw(img, slab, BUTTER_PAL, 0, 7, 'butter')
    draw(img, text_rows([KANA_BA, KANA_TA, KANA_BAR]), BUTTER_PAL, 4, 16, 'butter text')
    return img


PIG_PAL = {'p': 'FF7AB8', 'k': '181420', 'K': '4A4258', 'w': 'FFFFFF',
           'x': '000000', 'P': 'FFB4D8', 'q': 'E0508E'}


def item_pork():
    img = Img(32, 32, FLOOR)
    pig = mirror([
        '................',
        '...pp...........',
        '...pPpp.........',
        '...pPPkppppppppp',
        '...pPkkkkkkkkkkk',
        '....pkkkkkkkkkkk',
        '...pkKkkkkkkkkkk',
        '...pkKkkkkkkkkkk',
        '...pkKkkkwkkkkkk',
        '..pkkKkkkwkkkkkk',
        '..pkkkkkkkkqqqqq',
        '..pkkkkkkkqPPPPP',
        '..pkkkkkkkqPPqPP',
        '..pkkkkkkkqPPqPP',
        '..pkkkkkkkqPPPPP',
        '...pkkkkkkkqqqqq',
        '...pkkkkkkkkkkkk',
        '....pkkkkkkkkkkk',
        '.....ppkkkkkkkkk',
        '....pkkkkkkkkkkk',
        '...pkKkpkkkkkkkk',
        '...pkKkpkkkkkkkk',
        '...pkkkpkkkkkkkk',
        '...pPPPpkkkkkkkk',
        '....pppkkkkkkkkk',
        '.....pkkkkkkkkkk',
        '.....pkkkkkkkkkk',
        '......pkkkkkkkpp',
        '......pkkkkkp...',
        '......pPPPPPp...',
        '.......ppppp....',
        '................',
    ])
    draw(img, pig, PIG_PAL, 0, 0, 'pork')
    return img


ONION_PAL = {'o': '145A22', 'w': 'FFFFFF', 'W': 'D8E8D0', 'l': 'C8F0A0',
             'L': 'A0D870', 'g': '48B838', 'G': '2A8A2A', 'h': '80E060',
             'r': 'E8D8A0'}


def item_onion():
    img = Img(32, 32, FLOOR)
    pal = {k: rgb(v) for k, v in ONION_PAL.items()}
    stalk = Layer()
    # main stalk on a 45 degree band; s runs across it, t along it
    for y in range(32):
        for x in range(32):
            s, t = x + y, x - y
            if 29 <= s <= 34 and -22 <= t <= 20:
                edge = 'hi' if s == 29 else ('lo' if s == 34 else 'mid')
                if t < -9:
                    c = {'hi': 'w', 'mid': 'w', 'lo': 'W'}[edge]
                elif t < -4:
                    c = {'hi': 'l', 'mid': 'l', 'lo': 'L'}[edge]
                else:
                    c = {'hi': 'h', 'mid': 'g', 'lo': 'G'}[edge]
                stalk.set(x, y, pal[c])
    # second leaf splitting off upwards
    for y in range(2, 15):
        cx = 16 + (14 - y) // 3
        for x in range(cx, cx + 3):
            if (x, y) not in stalk.px:
                stalk.set(x, y, pal['h' if x == cx else ('G' if x == cx + 2 else 'g')])
    stalk.outline(pal['o'])
    stalk.stamp(img)
    draw(img, [
        '...r',
        '..r.',
        '.r.r',
        '...r',
    ], ONION_PAL, 1, 27, 'onion roots')
    # a sliced ring
    ring = Layer()
    cx, cy = 24.5, 24.5
    for y in range(32):
        for x in range(32):
            d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
            if 2.2 < d <= 5.3:
                if d > 4.3:
                    c = 'G' if x + y > 49 else 'g'
                else:
                    c = 'l'
                ring.set(x, y, pal[c])
            elif 1.6 < d <= 2.2:
                ring.set(x, y, pal['L'])
    ring.outline(pal['o'])
    # the hole: floor shows through, rimmed in dark green
    for y in range(32):
        for x in range(32):
            d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
            if d <= 1.6:
                ring.px.pop((x, y), None)
    ring.stamp(img)
    return img


KANJI_GYO = [
    '.r....r..',
    'r.r.rrrrr',
    'rrr..r.r.',
    'r.r.r...r',
    'rrr..r.r.',
    'r.r...r..',
    'rr...r.r.',
    'r.r.r...r',
]
KANJI_KO = [
    '.rrrrr.',
    '.....r.',
    '....r..',
    '...r...',
    'rrrrrrr',
    '...r...',
    '...r...',
    '.rr....',
]

GYOZA_PAL = {'o': '6A4A2A', 'P': 'FFF4DC', 'w': 'FFFFFF', 'S': 'E6CC9C',
             'B': 'C07838', 'b': '8E4E1C', 'q': '4A5A78', 'W': 'FFFFFF',
             'g': 'D4DEEC', 'G': 'A8B6CC', 'r': 'E01818'}

DUMPLING = [
    '.....oooooo.....',
    '...ooPPSPPSoo...',
    '..oPPPSPPSPPSo..',
    '.oPwPSPPSPPSPSo.',
    'oPwPPPPPPPPPPPSo',
    'oBPPPPPPPPPPPSBo',
    '.oBBBBBBBBBBBBo.',
    '..oooooooooooo..',
]


def item_gyoza():
    img = Img(32, 32, FLOOR)
    dish = mirror([
        '..qqqqqqqqqqqqqq',
        '.qWWWWWWWWWWWWWW',
        '.qgWWWWWWWWWWWWW',
        '..qgWWWWWWWWWWWW',
        '..qgWWWWWWWWWWWW',
        '..qgWWWWWWWWWWWW',
        '...qgWWWWWWWWWWW',
        '...qgWWWWWWWWWWW',
        '...qgWWWWWWWWWWW',
        '....qgWWWWWWWWWW',
        '....qgWWWWWWWWWW',
        '.....qqggggggggg',
        '.......qqqqqqqqq',
    ], swap={'g': 'G'})
    draw(img, DUMPLING, GYOZA_PAL, 1, 7, 'dumpling')
    draw(img, DUMPLING, GYOZA_PAL, 15, 7, 'dumpling')
    draw(img, DUMPLING, GYOZA_PAL, 8, 10, 'dumpling')
    draw(img, dish, GYOZA_PAL, 0, 16, 'dish')
    draw(img, text_rows([KANJI_GYO, KANJI_KO], 2), GYOZA_PAL, 7, 19, 'gyoza text')
    return img


def item_corn():
    img = Img(32, 32, FLOOR)
    shape = mirror([
        '................',
        '............oooo',
        '..........ooYYYY',
        '.........oYYYYYY',
        '.........oYYYYYY',
        '........oYYYYYYY',
        '........oYYYYYYY',
        '........oYYYYYYY',
        '........oYYYYYYY',
        '........oYYYYYYY',
        '........oYYYYYYY',
        '........oYYYYYYY',
        '........oYYYYYYY',
        '........oYYYYYYY',
        '........oYYYYYYY',
        '....OO..oYYYYYYY',
        '....OgO.oYYYYYYY',
        '.....OgOOGYYYYYY',
        '.....OggOGGYYYYY',
        '......OggOGGYYYY',
        '......OGggOGGYYY',
        '.......OGgOGGGYY',
        '.......OGGgOGGGY',
        '........OGgOGGGG',
        '........OGGgOGGG',
        '.........OGgOGGG',
        '.........OGGOGGG',
        '..........OGOGGG',
        '..........OOGGGG',
        '...........OOOOO',
        '................',
        '................',
    ], swap={'g': 'H'})
    # kernels in a brick pattern, lit from the left
    out = []
    for y, row in enumerate(shape):
        line = ''
        for x, ch in enumerate(row):
            if ch == 'Y':
                ky = y % 3
                kx = (x + (2 if (y // 3) % 2 else 0)) % 4
                if ky == 2 or kx == 3:
                    ch = 'y'
                elif ky == 0 and kx == 0:
                    ch = 'L'
            line += ch
        out.append(line)
    draw(img, out, CORN_PAL, 0, 0, 'corn')
    return img


SCALLOP_PAL = {'o': '8A4060', 'w': 'FFFFFF', 'W': 'F0E4EA', 'p': 'FF8CB0',
               'P': 'E0587E', 'e': 'FFD8E4'}


def item_scallop():
    img = Img(32, 32, FLOOR)
    pal = {k: rgb(v) for k, v in SCALLOP_PAL.items()}
    shell = Layer()
    hx, hy = 15.5, 24.0
    n = 7
    span = math.radians(58)
    for y in range(32):
        for x in range(32):
            dx, dy = x - hx, hy - y
            r = math.hypot(dx, dy)
            th = math.atan2(dx, dy)
            if abs(th) > span or dy < 0:
                continue
            u = (th + span) / (2 * span) * n
            f = u - math.floor(u)
            bump = 1.3 * math.sin(f * math.pi)
            if r > 16.4 + bump:
                continue
            if 0.28 < f < 0.72:
                c = 'P' if f > 0.6 else 'p'
            else:
                c = 'W' if (x > 17 and r > 12) else 'w'
            shell.set(x, y, pal[c])
    shell.outline(pal['o'])
    shell.stamp(img)
    hinge = mirror([
        '....oooo',
        '...oeeee',
        '..oweeee',
        '.oweeeee',
        'oWWWWWWW',
        'oooooooo',
    ], swap={'w': 'W'})
    draw(img, hinge, SCALLOP_PAL, 8, 22, 'hinge')
    return img


RAMEN_PAL = {'o': '3C3C58', 'R': 'FFFFFF', 'r': 'FFFFFF', 'e': 'FFFFFF',
             'D': 'C8CCE0', 'd': 'B8A890', 'F': 'D8DCEA', 'm': 'D81C1C',
             'n': 'E0A850', 'N': '9C5E1E', 'h': 'F8D890', 's': 'A87840'}


def item_ramen():
    img = Img(32, 32, FLOOR)
    bowl = mirror([
        '..........oooooo',
        '.......ooorrrrrr',
        '.....oorrrdddddd',
        '....orrdddssssss',
        '...ordssssssssss',
        '...oedssssssssss',
        '...oerssssssssss',
        '...oerrsssssssss',
        '...oeRrrrrssssss',
        '...oeRRRrrrrrrrr',
        '....oeRRRRRRRRRR',
        '....oeRRRRRRRRRR',
        '.....oeRRRRRRRRR',
        '......oeRRRRRRRR',
        '.......ooeRRRRRR',
        '........ooDDDDDD',
        '.........oFFFFFF',
        '.........ooooooo',
    ], swap={'e': 'D'})
    draw(img, bowl, RAMEN_PAL, 0, 12, 'ramen')
    # red key pattern band under the rim
    key = ['mmmm', '...m', 'mm.m', 'm..m', 'mmmm']
    for j in range(5):
        y = 22 + j
        for x in range(32):
            if img.get(x, y) == WHITE and key[j][x % 4] == 'm':
                img.set(x, y, rgb(RAMEN_PAL['m']))
    # noodles heaped over the soup: wavy strands, two light rows to one dark
    heap = Layer()
    soup = (rgb(RAMEN_PAL['s']), rgb(RAMEN_PAL['d']))
    for y in range(6, 21):
        for x in range(5, 27):
            inside = img.get(x, y) in soup
            dome = ((x - 15.5) / 10.0) ** 2 + ((y - 16.0) / 7.0) ** 2 <= 1 and y < 16
            if inside or dome:
                phase = (y + int(round(1.2 * math.sin(x * 0.75)))) % 3
                c = 'N' if phase == 0 else ('h' if phase == 1 and x < 16 else 'n')
                heap.set(x, y, rgb(RAMEN_PAL[c]))
    top = Layer()
    for (x, y) in heap.px:
        if (x, y - 1) not in heap.px and img.get(x, y - 1) == FLOOR:
            top.set(x, y - 1, RAMEN_PAL['N'])
    heap.stamp(img)
    top.stamp(img)
    for x, y in ((11, 9), (12, 9), (18, 8), (21, 11), (22, 11), (14, 12), (9, 13)):
        img.set(x, y, rgb('3CB43C'))
    for x, y in ((12, 8), (17, 8), (21, 10), (15, 12)):
        img.set(x, y, rgb('A0F070'))
    return img
