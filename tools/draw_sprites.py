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


# Pixel characters: no quote or backslash, and no '?' so that no trigraph
# can ever turn up when the file is compiled in.
PIXEL_CHARS = ('abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ'
               '0123456789#$%&*+-=@!<>()[]{};:,/|~^_.')

# Colours the game relies on by value; never merged away.
KEEP = {FLOOR, SKY, WHITE, BLACK, rgb('008000'), rgb('FFFF80'), rgb('0AA0FF'),
        rgb('FF00FF'), rgb('800080'), rgb('C0FF80')}


def limit_colours(img, most):
    """Folds the closest pair of colours together until they fit one
    character each.  Only near-twins go, so nothing visibly changes."""
    count = {}
    for row in img.px:
        for c in row:
            count[c] = count.get(c, 0) + 1
    remap = {}
    while len(count) > most:
        cols = sorted(count)
        best = None
        for i, p in enumerate(cols):
            for q in cols[i + 1:]:
                if p in KEEP and q in KEEP:
                    continue
                d = sum((u - v) ** 2 for u, v in zip(p, q))
                if best is None or d < best[0]:
                    best = (d, p, q)
        _, p, q = best
        if q in KEEP or (p not in KEEP and count[q] > count[p]):
            p, q = q, p
        # q is folded into p
        count[p] += count.pop(q)
        remap[q] = p
        for k, v in remap.items():
            if v == q:
                remap[k] = p
    if remap:
        img.px = [[remap.get(c, c) for c in row] for row in img.px]
    return img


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


# Left half of the bowl that miso and ramen share; 'e' is its inner rim.
BOWL_HALF = [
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
]


def item_miso():
    img = Img(32, 32, FLOOR)
    bowl = mirror(BOWL_HALF, swap={'e': 'D'})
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


CORN_PAL = {'o': '5A4008', 'Y': 'FFD82C', 'L': 'FFF2A0', 'y': 'D89A10',
            'G': '3CA83A', 'g': '7CD860', 'H': '1E7A28', 'O': '0E4A14'}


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
    bowl = mirror(BOWL_HALF, swap={'e': 'D'})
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


# ---------------------------------------------------------------- customers
# Side views facing right, on sky blue.  Seated ones reuse the standing
# head and shoulders and swap in a lap and a stool.

FOLK_PAL = {'o': '201820', 's': 'F8C8A0', 'S': 'D8946C', 'h': 'FFE4C8',
            'w': 'FFFFFF', 'W': 'D0D0D8', 'g': 'C8F0FF', 'k': '000000',
            'c': '9898A4', 'C': '686874', 'l': 'C4C4CC', 'r': 'E02828',
            'R': '901820', 'n': '5A3418', 'b': '2850D8', 'B': '18308C',
            'y': 'FFD800', 'Y': 'C8A000', 'Z': 'FFF080', 'j': '8A1820',
            'J': '5A0C14', 'i': 'B02838', 'p': 'FFFFFF', 'x': '404050',
            'a': 'FFE040', 'A': 'C89818', 'e': '404048', 'E': '2A2A30',
            'N': '101C58'}

OFFICE_WORKER = [
    '................................',
    '................................',
    '..............oooooo............',
    '............ookkkkkkoo..........',
    '...........okkkkkkkkkko.........',
    '..........okkkkkkkkkkkko........',
    '..........okkkkkkkkkkkkko.......',
    '..........okkkkkkkkksssso.......',
    '..........okkkSoooooowggoo......',
    '..........okkSSossssogkgoso.....',
    '..........okkSSsssssoooSSSo.....',
    '...........okSsssssssssSso......',
    '............ossssoooooo.........',
    '...........obBBBBwwwo...........',
    '..........obbBBBBBwrwo..........',
    '..........obBoBBBBBrRo..........',
    '..........obBoBBBBBrRBo.........',
    '..........obBBoBBBBrRBo.........',
    '..........obBBoBBBBBRBo.........',
    '..........obBBBoBBBBBBo.........',
    '..........oBBBBossoBBBo.........',
    '..........oBBBoshhsoBBo.........',
    '.........oonnnoossooonoo........',
    '.........onAnnnnnnnnnnno........',
    '.........onnnnnnaannnnno........',
    '.........onnnnnnnnnnnnnoo.......',
    '.........oNNNNNNNNNNNNNoBo......',
    '..........oooooooooooooBBo......',
    '...........okkko.okkkkoBo.......',
    '...........okkkkko.okkkkkko.....',
    '............oooooo..oooooooo....',
    '................................',
]

OFFICE_WORKER_LAP = [
    '..........obBoBBBBBrRo..........',
    '..........obBoBBBBBrRBo.........',
    '..........obBBoBBBBrRBo.........',
    '..........obBBBoBBBBRBo.........',
    '..........obBBBBooooooo.........',
    '..........obBBBBBBossho.........',
    '..........obBBBBBBoosshooo......',
    '..........obBBBBBBBBBBBBBBBo....',
    '..........oNNNNNNNNNNNNNNBBNo...',
    '.......ooooooooooooooooooBBNo...',
    '.......oZyyyyyyyyyyyyyyyoBBNo...',
    '........oYYYYYYYYYYYYYooBNNo....',
    '..........oooyyYYooooo.okkkko...',
    '...........ooyyyYYoo..okkkkkko..',
    '...........ooooooooo..ooooooooo.',
]

BOY = [
    '................................',
    '................................',
    '..............oooooo............',
    '............oorrrrrroo..........',
    '...........orZZrrrrrrro.........',
    '..........orZrrrrrrrbbbo........',
    '..........orrrrrrrrrbbbbo.......',
    '..........oBBBBBBBBBBbbbbbbo....',
    '..........onnBBsssssssooooo.....',
    '..........onnSssssskssso........',
    '..........onSSssssskssso........',
    '...........onSsssssssssso.......',
    '...........ossssssssoosso.......',
    '............oossssssssoo........',
    '............ojjoooooooj.........',
    '...........ojjiiijjjjjjo........',
    '..........ojjiJjjjjjjjjo........',
    '..........ojjiJjjjjjjjjo........',
    '..........ojjiJjjjjjjjjo........',
    '..........ojjjJjjjjjjjjo........',
    '..........oJjiJjjjjJJjo.........',
    '..........oJosshoJJJJo..........',
    '...........oossoJJJJo...........',
    '...........obbboooobbo..........',
    '...........obbBo.obbBo..........',
    '...........obbBo.obbBo..........',
    '...........obbBo.obbBo..........',
    '...........owwwo.owwwoo.........',
    '...........owwwwwowwwwwwo.......',
    '...........owwwwwoowwwwwwo......',
    '............oooooo.ooooooo......',

    '................................',
]

BOY_LAP = [
    '..........ojjiJjjjjjjjjo........',
    '..........ojjiJjjjjjjjjo........',
    '..........ojjiJjjjjjjjjo........',
    '..........ojjjiJjjjjjjjo........',
    '..........oJjjjiJjjjjjjo........',
    '..........oJJJJJoshhJJo.........',
    '..........oJJJJJJossooooo.......',
    '..........obbbbbbbbbbbbbbbo.....',
    '..........obBBBBBBBBBBBbbbBo....',
    '.......ooooooooooooooooobbBo....',
    '.......oZyyyyyyyyyyyyyyobbBo....',
    '........oYYYYYYYYYYYYYoobbBo....',
    '..........oooyyYYooooo.owwwwo...',
    '...........ooyyyYYoo..owwwwwwo..',
    '...........ooooooooo..ooooooooo.',
]

PANDA = [
    '................................',
    '................................',
    '...........ooo.....ooo..........',
    '..........okkko...okkko.........',
    '..........okkkoooookkko.........',
    '.........owwwwwwwwwwwwwo........',
    '........owwwwwwwwwwwwwwwo.......',
    '........owwwwwwwwwwwwwwwwo......',
    '........owwwwwwwwwkkkkwwwo......',
    '........owwwwwwwwkkkpkkwwwoo....',
    '........owwwwwwwwkkkkkkwwwwkko..',
    '........oWwwwwwwwwkkkkwwwwwkko..',
    '.........oWWwwwwwwwwwwwwwwwoo...',
    '..........ooWWWWWwwwwwwoooo.....',
    '...........okkkkkkkkkkko........',
    '..........okkkkkkkkkkkkko.......',
    '.........owkkkkkkkkkkkkkko......',
    '.........owwwkkkkokxkkkkko......',
    '.........owwwwwwwokxkkkko.......',
    '.........owwwwwwwokxkkkko.......',
    '.........oWwwwwwwokkkkkko.......',
    '.........oWWwwwwwookkkkoo.......',
    '..........oWWWWWWWoooooo........',
    '..........okkkkkkkkkkkko........',
    '..........okkkkxkokkkkko........',
    '..........okkkkxkokkkxko........',
    '..........okkkkxkokkkxko........',
    '..........okkkkkkokkkkko........',
    '..........okkkkkkkokkkkkko......',
    '..........okkkkkkkkokkkkkkko....',
    '...........ooooooooo.oooooooo...',
    '................................',
]

PANDA_LAP = [
    '.........owkkkkkkkkkkkkkko......',
    '.........owwwkkkkokxkkkkko......',
    '.........owwwwwwwokxkkkko.......',
    '.........owwwwwwwokxkkkko.......',
    '.........oWwwwwwwokkkkkko.......',
    '.........oWWwwwwwookkkkoo.......',
    '..........oWWWWWWWoooooooo......',
    '..........okkkkkkkkkkkkkkko.....',
    '..........okxxxxxxxxxxkkkkko....',
    '.......oooooooooooooooookkkko...',
    '.......oZyyyyyyyyyyyyyyokkkxo...',
    '........oYYYYYYYYYYYYYookkkxo...',
    '..........oooyyYYooooo.okkkko...',
    '...........ooyyyYYoo..okkkkkko..',
    '...........ooooooooo..ooooooooo.',
]

YOUNG_MAN = [
    '................................',
    '..............o..o..............',
    '.............oaoaoo.o...........',
    '...........ooaaaaaaoao..........',
    '..........oaaaaaaaaaaao.........',
    '.........oaaZZaaaaaaaaaoo.......',
    '........oaaZaaaaaaaaaaaao.......',
    '.........oaaaaaaaaaaaaaao.......',
    '..........oaaAssssssAaao........',
    '..........oaaSsssssskso.........',
    '..........oaSSssssssksso........',
    '...........oSssssssssssso.......',
    '...........osssssssssoso........',
    '............oosssssssso.........',
    '.............ossoooooo..........',
    '............oeeeeeeeeeo.........',
    '...........oeexxeeeeeeeo........',
    '..........oeexEeeeeeeeeo........',
    '..........oeexEeeeeeeeeo........',
    '..........oeexEeeeeeeeeo........',
    '..........oEeexEeeeeeEEo........',
    '..........oEEEEoEEEEEEo.........',
    '..........orrrrrorRrrro.........',
    '..........orrrrroorrrro.........',
    '..........orrRo..orrrRo.........',
    '..........orrRo..orrrRo.........',
    '..........orrRo..orrrRo.........',
    '..........orrRo..orrrRo.........',
    '..........oEEEEo.oEEEEEo........',
    '..........oEEEEEoooEEEEEEo......',
    '...........oooooo..oooooooo.....',

    '................................',
]

YOUNG_MAN_LAP = [
    '...........oeexxeeeeeeeo........',
    '..........oeexEeeeeeeeeo........',
    '..........oeexEeeeeeeeeo........',
    '..........oeeexEeeeeeeeo........',
    '..........oEeeexEeeeeEEo........',
    '..........oEEEEEoEEEEEo.........',
    '..........oEEEEEEooooooooo......',
    '..........orrrrrrrrrrrrrrro.....',
    '..........orRRRRRRRRRRRrrrRo....',
    '.......ooooooooooooooooorrRo....',
    '.......oZyyyyyyyyyyyyyyorrRo....',
    '........oYYYYYYYYYYYYYoorRRo....',
    '..........oooyyYYooooo.oEEEEo...',
    '...........ooyyyYYoo..oEEEEEEo..',
    '...........ooooooooo..ooooooooo.',
]


def seated(standing, keep, lap):
    rows = (['.' * 32] * 2 + standing[:keep] + lap + ['.' * 32])[-32:]
    return rows


def customers():
    """The eight customer pictures: four standing, then four seated."""
    folk = [(OFFICE_WORKER, 15, OFFICE_WORKER_LAP), (BOY, 16, BOY_LAP),
            (PANDA, 16, PANDA_LAP), (YOUNG_MAN, 16, YOUNG_MAN_LAP)]
    out = [picture(st, FOLK_PAL, SKY, 'standing') for st, _, _ in folk]
    out += [picture(seated(st, k, lap), FOLK_PAL, SKY, 'seated') for st, k, lap in folk]
    return out


SHOP_PAL = {'o': '2A1E28', 'L': '5A6490', 't': '3A4268', 'W': 'FFFFFF',
            'u': 'F4ECD4', 'U': 'D8C8A8', 'g': 'A8E4FF', 'w': 'FFFFFF',
            'N': 'E02828', 'n': 'A01018', 'd': '4A2A1A', 'f': '8A5A30',
            's': '9A9AA8'}

SHOP = [
    '................................',
    '..........oooooooooooo..........',
    '.........oLLLLLLLLLLLLo.........',
    '........otttttttttttttto........',
    '.......oLLLLLLLLLLLLLLLLo.......',
    '......otttttttttttttttttto......',
    '.....oLLLLLLLLLLLLLLLLLLLLo.....',
    '....otttttttttttttttttttttto....',
    '...oLLLLLLLLLLLLLLLLLLLLLLLLo...',
    '..otttttttttttttttttttttttttto..',
    '.oLLLLLLLLLLLLLLLLLLLLLLLLLLLLo.',
    '.oooooooooooooooooooooooooooooo.',
    '...oWuuuuuuuuuuuuuuuuuuuuuuUo...',
    '...oWuuuuuuuuuuuuooooooooooUo...',
    '...oWuooooooooouuonnnnnnnnoUo...',
    '...oWuowwgogggouuoNNnNNnNNoUo...',
    '...oWuowggogggouuoNNnNNnNNoUo...',
    '...oWuooooooooouuoNNnwwnNNoUo...',
    '...oWuogggowggouuoNNnwwnNNoUo...',
    '...oWuogggogggouuoNNnNNnNNoUo...',
    '...oWuogggogggouuoNNdNNdNNoUo...',
    '...oWuooooooooouuoddddddddoUo...',
    '...oWfffffffffffuoddddddddoUo...',
    '...oWuuuuuuuuuuuuoddddddddoUo...',
    '...oWuuuuuuuuuuuuoddddddddoUo...',
    '...oWuuuuuuuuuuuuoddddddddoUo...',
    '...oWuuuuuuuuuuuuoddddddddoUo...',
    '...oWuuuuuuuuuuuuoddddddddoUo...',
    '..oooooooooooooooooooooooooooo..',
    '..osssssssssssssssssssssssssso..',
    '..oooooooooooooooooooooooooooo..',
    '................................',
]


def shop():
    return picture(SHOP, SHOP_PAL, SKY, 'shop')


# ---------------------------------------------------------------- people
# The owner and his two cooks, seen from straight above.  The game draws
# walking up as the downward picture turned upside down and the second step
# as a mirror image, so only a view from above reads right in every facing:
# turned over, the picture is the back of the head walking away.  Each sheet
# cell is the body walking down or turned a quarter (right, left), lit from
# the screen's top left in every view.  One mask serves them all: a round
# shadow on the floor that holds every figure in every facing; the picture
# is black outside it, so it can be XORed over the maze after the mask has
# been ANDed in.

# body space: u across the body (screen x when walking down), v forward
VIEWS = {
    'down': (lambda px, py: (px, py), lambda u, v: (u, v)),
    'right': (lambda px, py: (-py, px), lambda u, v: (v, -u)),
    'left': (lambda px, py: (py, -px), lambda u, v: (-v, u)),
}
LIGHT = (-0.55, -0.65, 0.52)
LIGHT = tuple(c / math.sqrt(sum(d * d for d in LIGHT)) for c in LIGHT)
SHADOW = rgb('00B05C')     # the floor green in shade
SHADOW_R = 14.2            # the shadow's radius, round the cell's middle
SIZE = 1.1                 # body units to pixels


def ellipse(cu, cv, ru, rv):
    return lambda u, v: ((u - cu) / ru) ** 2 + ((v - cv) / rv) ** 2 < 1


def rounded(cu, cv, ru, rv, p):
    """A rounded box: an ellipse for p = 2, squarer as p grows."""
    return lambda u, v: abs((u - cu) / ru) ** p + abs((v - cv) / rv) ** p < 1


def capsule(a, b, r):
    (au, av), (bu, bv) = a, b

    def inside(u, v):
        du, dv = bu - au, bv - av
        t = max(0.0, min(1.0, ((u - au) * du + (v - av) * dv) / (du * du + dv * dv)))
        return math.hypot(u - au - t * du, v - av - t * dv) < r
    return inside


def either(*shapes):
    return lambda u, v: any(s(u, v) for s in shapes)


class Part:
    """One piece of a figure: a shape in body space, its colour (or three
    tones, light to dark, shaded as a dome over `dome`), and how high it
    stands: a piece gets its dark `edge` where it lies over a lower one."""

    def __init__(self, inside, paint, z, edge=None, dome=None):
        self.inside, self.paint, self.z, self.edge, self.dome = inside, paint, z, edge, dome


def shade(part, u, v, to_screen, tones):
    if not part.dome:
        return tones[1]
    cu, cv, ru, rv = part.dome
    nu, nv = (u - cu) / ru, (v - cv) / rv
    sx, sy = to_screen(nu, nv)
    nz = math.sqrt(max(0.0, 1 - nu * nu - nv * nv))
    d = sx * LIGHT[0] + sy * LIGHT[1] + nz * LIGHT[2]
    return tones[0] if d > 0.80 else tones[1] if d > 0.30 else tones[2]


def render(parts, pal, view):
    """The figure's pixels in one view: {(x, y): colour}; 'K' outlines it."""
    to_body, to_screen = VIEWS[view]
    top = {}
    for y in range(32):
        for x in range(32):
            u, v = to_body((x + 0.5 - 16) / SIZE, (y + 0.5 - 16) / SIZE)
            for i in range(len(parts) - 1, -1, -1):
                if parts[i].inside(u, v):
                    top[(x, y)] = (i, u, v)
                    break
    img = {}
    for (x, y), (i, u, v) in top.items():
        p = parts[i]
        c = p.paint(u, v, to_screen)
        if isinstance(c, tuple):
            c = shade(p, u, v, to_screen, c)
        near = [top.get((x + dx, y + dy)) for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1))]
        if None in near:
            c = 'K'
        elif p.edge and any(parts[q[0]].z < p.z for q in near):
            c = p.edge
        img[(x, y)] = rgb(pal[c])
    return img


def tone3(a, b, c):
    return lambda u, v, s: (a, b, c)


def person(kind, step=1):
    """The parts of one person walking down: step 1 has the left foot (on
    the screen's left) ahead and the other arm swinging forward; step 0
    stands still."""
    parts = []

    def add(*a, **k):
        parts.append(Part(*a, **k))
    for side in (-1, 1):
        foot = (side * 3.0, -side * step * 8.4 + (7.0 if not step else 0), 2.0, 3.4)
        add(ellipse(*foot), tone3('F', 'F', 'f'), 0, 'f', dome=foot)
    body = (0, -0.6, 10.6, 5.4)
    add(rounded(*body, p=2.3), tone3('J', 'j', 'i'), 1, 'I', dome=(0, -0.6, 11.6, 6.4))
    belly = (0, 2.4, 6.6, 4.6)
    add(ellipse(*belly), tone3('A', 'a', 'b'), 1.5, 'b', dome=belly)
    for side in (-1, 1):
        swing = side * step
        hand = (side * 10.0, swing * 5.2 + (1.6 if not step else 0), 1.9, 1.9)
        wrist = (side * 9.8, swing * 3.0 + (0.8 if not step else 0))
        add(capsule((side * 8.8, -0.8), wrist, 2.5), tone3('J', 'j', 'i'), 2, 'I',
            dome=(side * 9.4, swing * 1.0, 3.0, 4.8))
        add(ellipse(wrist[0], wrist[1] + swing * 0.6 + 0.3, 2.3, 1.2), tone3('L', 'l', 'l'), 2.1, None)
        add(ellipse(*hand), tone3('h', 's', 'S'), 2.2, 'S', dome=hand)
    if kind == 'owner':
        owner_head(add)
    else:
        cook_head(add)
    return parts


def owner_head(add):
    """Bald and shining on top, white hair round the back, a twisted white
    towel tied round the head with its ends flying behind, bushy white
    brows and moustache in front."""
    head = (0, -0.6, 5.7, 5.7)
    for side in (-1, 1):
        add(ellipse(side * 5.6, 0.2, 1.2, 1.7), tone3('s', 's', 'S'), 2.9, 'S')

    def scalp(u, v, to_screen):
        du, dv = u - head[0], v - head[1]
        r = math.hypot(du, dv)
        if 4.2 < r < 5.3 and v > -4.3:
            return ('R', 'R', 'r')
        if r >= 3.4 and v <= -1.8 or r >= 5.3:
            return ('W', 'g', 'G')
        sx, sy = to_screen(du, dv)
        if math.hypot(sx + 1.5, sy + 1.5) < 0.9:
            return 'W'
        return ('h', 's', 'S')
    add(ellipse(*head), scalp, 3, 'S', dome=head)
    add(capsule((-0.4, -5.4), (-2.6, -8.2), 0.85), lambda u, v, s: 'R', 3.4, 'n')
    add(capsule((0.4, -5.4), (2.2, -7.8), 0.85), lambda u, v, s: 'r', 3.4, 'n')
    add(ellipse(0, -5.0, 1.6, 1.2), lambda u, v, s: 'R', 3.5, 'n')
    add(either(ellipse(-2.5, 5.6, 2.9, 1.6), ellipse(2.5, 5.6, 2.9, 1.6), ellipse(-4.6, 6.6, 1.2, 1.4),
               ellipse(4.6, 6.6, 1.2, 1.4)), tone3('W', 'W', 'g'), 3.4, 'G', dome=(0, 5.8, 5.6, 1.8))
    add(ellipse(0, 4.9, 1.0, 1.3), tone3('h', 's', 'S'), 3.5, 'S', dome=(0, 4.9, 1.0, 1.3))


def cook_head(add):
    """A pleated white toque over a face that shows only its nose and
    ears, and a neckerchief tied at the throat."""
    add(either(ellipse(0, 5.0, 3.6, 1.6), ellipse(1.6, 6.8, 1.2, 1.6)), lambda u, v, s: 'c' if v < 5.8 else 'C', 2.5, 'd')
    for side in (-1, 1):
        add(ellipse(side * 5.2, 0.6, 1.1, 1.5), tone3('s', 's', 'S'), 2.9, 'S')
    add(ellipse(0, 1.0, 4.6, 3.6), tone3('h', 's', 'S'), 3, 'S', dome=(0, 1.0, 4.6, 3.6))
    add(ellipse(0, 4.2, 0.9, 1.1), tone3('h', 's', 'S'), 3.1, 'S')
    hat = (0, -1.8, 6.4, 6.2)
    pleats = 8
    step = 2 * math.pi / pleats

    def pleat(u, v):
        """How far (in pixels) the nearest pleat line is."""
        du, dv = u - hat[0], v - hat[1]
        off = ((math.atan2(dv, du) + step / 2) % step) - step / 2
        return abs(math.hypot(du, dv) * math.sin(off))

    def crown(u, v, to_screen):
        r = math.hypot((u - hat[0]) / hat[2], (v - hat[1]) / hat[3])
        if 0.34 < r < 0.95 and pleat(u, v) < 0.5:
            return 'T'
        if r < 0.2:
            return 'Y'
        return ('x', 'X', 'Y')

    def puffed(u, v):
        r = math.hypot((u - hat[0]) / hat[2], (v - hat[1]) / hat[3])
        return r < 1 - 0.05 * max(0.0, 1.0 - pleat(u, v) / 1.0)
    add(puffed, crown, 3.5, 'H', dome=hat)


PEOPLE_PAL = {'K': '1A1418', 'h': 'FFE4C8', 's': 'F2B48C', 'S': 'C47C52'}
OWNER_PAL = dict(PEOPLE_PAL,
                 F='5A3A22', f='2E1C10',                        # sandals
                 J='4858B8', j='2E3C92', i='1E286A', I='121848',  # indigo jacket
                 L='4858B8', l='2E3C92',                        # its cuffs
                 A='5A4A44', a='3E302C', b='261C1A',            # apron
                 W='FFFFFF', g='D8DCE4', G='9AA0B4', R='E83838', r='B01C1C', n='700C0C')
COOK_PAL = dict(PEOPLE_PAL,
                F='2C2C34', f='141418',                        # shoes
                J='F4F6FA', j='D6DCE6', i='A8B0C4', I='5A6282',  # white jacket
                A='F4F6FA', a='D6DCE6', b='A8B0C4',
                H='4A5270', x='FFFFFF', X='F4F6FA', Y='D0D6E4', T='98A2BC')  # toque
COOK_BLUE_PAL = dict(COOK_PAL, c='3C78F0', C='2850C0', d='1A2C78', L='3C78F0', l='2850C0',
                     A='A8D4FF', a='78B0F0', b='4C7CC8')
COOK_PINK_PAL = dict(COOK_PAL, c='FF70B0', C='D84888', d='802050', L='FF70B0', l='D84888',
                     A='FFC4DE', a='F898C0', b='C86890')


def figures():
    """Sheet B cells keyed by (column, row), as {(x, y): colour}: the owner
    walking down, right and left (then his other step down, and standing),
    the blue cook, the pink cook."""
    owner, blue, pink = person('owner'), person('cook'), person('cook')
    cells = {}
    for row, parts, pal in ((0, owner, OWNER_PAL), (1, blue, COOK_BLUE_PAL), (2, pink, COOK_PINK_PAL)):
        for col, view in enumerate(('down', 'right', 'left')):
            cells[(col, row)] = render(parts, pal, view)
    cells[(3, 0)] = render(person('owner', step=-1), OWNER_PAL, 'down')
    cells[(4, 0)] = render(person('owner', step=0), OWNER_PAL, 'down')
    return cells


def shadow_cells():
    disc = {(x, y) for x in range(32) for y in range(32) if math.hypot(x - 15.5, y - 15.5) < SHADOW_R}
    return disc


def faces():
    """Sheet B's pictures: each figure on its shadow, black elsewhere."""
    disc = shadow_cells()
    out = {}
    for key, fig in figures().items():
        stray = set(fig) - disc
        if stray:
            raise ValueError('figure %s reaches past its shadow at %s' % (key, sorted(stray)[:4]))
        img = Img(32, 32, BLACK)
        for q in disc:
            img.set(q[0], q[1], SHADOW)
        for (x, y), c in fig.items():
            img.set(x, y, c)
        out[key] = img
    return out


def mask_picture():
    img = Img(32, 32, WHITE)
    for (x, y) in shadow_cells():
        img.set(x, y, BLACK)
    return img


def composite(picture_img, mask_img, ground):
    """What the game shows: screen AND mask, then XOR picture."""
    out = Img(32, 32, ground)
    for y in range(32):
        for x in range(32):
            s = out.get(x, y)
            m = mask_img.get(x, y)
            p = picture_img.get(x, y)
            out.set(x, y, tuple((a & b) ^ c for a, b, c in zip(s, m, p)))
    return out


# ---------------------------------------------------------------- icon
# A steaming bowl of ramen with chopsticks in it: red bowl, white key
# pattern, noodles, a slice of pork, a fish-cake swirl and a sheet of nori.
# Drawn from shapes at each size, so every size gets crisp pixels of its
# own; smaller sizes leave out what would turn to noise.  The desktop's
# icons stand on a see-through corner colour; the page's fill the square
# and keep the bowl inside the middle circle a phone's mask leaves.

ICON_PAL = {'bg': 'FFFFFF', 'o': '3A1008',
            'R': 'F04830', 'r': 'D02418', 'q': '96140C', 'w': 'FFF6E8', 'W': 'E8D8C8',
            'n': 'FFE27A', 'N': 'E0B040', 'm': 'B88420', 'u': 'F0B050',
            'c': 'A85A30', 'C': 'E8A070', 'k': '1E4A2A', 'K': '2E6A3E',
            'p': 'FF7AA8', 'g': '58C040', 'e': 'FFFFFF', 'y': 'FFB020',
            's': 'C8DCEC', 'S': 'A8C4DC', 'h': 'F8D8A0', 'H': 'C89860',
            'B': '00A0FF'}
PAGE_GROUND = 'B'          # the page's icons fill the square in the sky blue
PAGE_SCALE = 0.68          # and keep the bowl inside the middle 80 % circle


def _ramen_layers(n, scale=1.0, reach=1.0):
    """Each pixel's colour key, top layer first wins; None outside."""
    detail = n >= 48

    def at(x, y):
        # unit coordinates, drawn about the middle at `scale`
        u = ((x + 0.5) / n - 0.5) / scale + 0.5
        v = ((y + 0.5) / n - 0.5) / scale + 0.5
        return u, v

    def stick(u, v, a, b, r):
        (au, av), (bu, bv) = a, b
        du, dv = bu - au, bv - av
        t = max(0.0, min(1.0, ((u - au) * du + (v - av) * dv) / (du * du + dv * dv)))
        return math.hypot(u - au - t * du, v - av - t * dv) < r, t

    layers = {}
    for y in range(n):
        for x in range(n):
            u, v = at(x, y)
            stack = []
            # chopsticks, drawn over the bowl's back rim, under the toppings
            for a, b in (((0.90, 0.08), (0.56, 0.47)), ((0.97, 0.19), (0.66, 0.51))):
                a = (b[0] + (a[0] - b[0]) * reach, b[1] + (a[1] - b[1]) * reach)
                hit, t = stick(u, v, a, b, 0.034 if n >= 48 else 0.026)
                if hit:
                    stack.append(('stick', 'h' if t < 0.9 else 'H'))
            cu, cv = 0.5, 0.54
            rim = ((u - cu) / 0.46) ** 2 + ((v - cv) / 0.12) ** 2
            inner = ((u - cu) / 0.41) ** 2 + ((v - cv) / 0.09) ** 2
            body = ((u - cu) / 0.46) ** 2 + ((v - cv) / 0.40) ** 2 < 1 and v > cv
            foot = abs(u - cu) < 0.17 and 0.88 < v < 0.95
            # noodles heaped over the rim, toppings on them
            heap = ((u - cu) / 0.38) ** 2 + ((v - 0.53) / 0.19) ** 2 < 1 and v < cv + 0.04
            if detail or n >= 32:
                if ((u - 0.35) / 0.085) ** 2 + ((v - 0.43) / 0.07) ** 2 < 1:
                    d = math.hypot(u - 0.35, (v - 0.43) * 1.2)
                    a = math.atan2(v - 0.43, u - 0.35)
                    swirl = (d < 0.025 and n < 48) or detail and abs(((d * 60 - a / math.pi * 1.0) % 2.0) - 1.0) < 0.35 and d > 0.012
                    stack.append(('naruto', 'p' if swirl else 'e'))
                if math.hypot(u - 0.6, (v - 0.44) * 1.15) < 0.095:
                    fat = math.hypot(u - 0.6, (v - 0.44) * 1.15) > 0.07
                    stack.append(('pork', 'C' if fat else 'c'))
                if 0.2 < u < 0.3 and 0.30 - (u - 0.2) * 0.3 < v < 0.50 and detail:
                    stack.append(('nori', 'K' if u < 0.225 else 'k'))
                if detail and any(math.hypot(u - gu, v - gv) < 0.022 for gu, gv in
                                  ((0.47, 0.40), (0.52, 0.47), (0.44, 0.49), (0.73, 0.49), (0.28, 0.52))):
                    stack.append(('negi', 'g'))
            if heap or inner < 1:
                wave = (v * n * 0.5 + 1.3 * math.sin(u * 40)) % 3.0 if detail else (v * 30 + math.sin(u * 25)) % 3.0
                stack.append(('noodles', 'N' if wave < 1.0 else 'n'))
            if rim < 1:
                stack.append(('rim', 'w'))
            if body or foot:
                if foot:
                    c = 'q'
                elif 0.62 < v < 0.71 and (detail or n >= 32):
                    c = 'w'
                    if detail:
                        # the key pattern, one step every so often
                        k = int((u - 0.04) * n / max(2, n // 16)) % 4
                        j = int((v - 0.62) / 0.09 * 4)
                        c = 'r' if (k, j) in ((0, 0), (1, 0), (2, 0), (2, 1), (2, 2), (1, 2), (0, 3), (3, 3), (0, 1)) else 'w'
                else:
                    c = 'R' if u < 0.36 else ('r' if u < 0.74 else 'q')
                stack.append(('bowl', c))
            if detail:
                for i, sx in enumerate((0.36, 0.5, 0.64)):
                    top = 0.06 + 0.04 * (i % 2)
                    if top < v < 0.3 and abs(u - sx - 0.03 * math.sin((v - top) * 28)) < 0.014 + n / 9000:
                        stack.append(('steam', 's' if v < 0.24 else 'S'))
            if stack:
                layers[(x, y)] = stack
    return layers


def icon(n, ground=None, scale=1.0):
    """The ramen bowl at n pixels: on the see-through corner colour, or
    filling the square in `ground` (a key of ICON_PAL)."""
    pal = {k: rgb(v) for k, v in ICON_PAL.items()}
    img = Img(n, n, pal[ground] if ground else pal['bg'])
    layers = _ramen_layers(n, scale, 1.0 if scale == 1.0 else 0.72)
    order = ['steam', 'negi', 'naruto', 'pork', 'nori', 'stick', 'noodles', 'rim', 'bowl']
    top = {q: min(s, key=lambda e: order.index(e[0])) for q, s in layers.items()}
    thick = max(1, round(n * scale / 48))
    for (x, y), (name, c) in top.items():
        img.set(x, y, pal[c])
    # dark outlines: round every shape, and where a higher one lies on a lower
    for (x, y), (name, c) in top.items():
        if name == 'steam':
            continue
        for dx in range(-thick, thick + 1):
            for dy in range(-thick, thick + 1):
                if dx * dx + dy * dy > thick * thick + (1 if thick > 1 else 0):
                    continue
                q = (x + dx, y + dy)
                other = top.get(q)
                lower = other is None or order.index(other[0]) > order.index(name)
                if lower and not (other and other[0] == 'steam'):
                    if other is None or (name, other[0]) not in (('noodles', 'rim'), ('rim', 'bowl'), ('negi', 'noodles')):
                        if 0 <= q[0] < n and 0 <= q[1] < n:
                            img.set(q[0], q[1], pal['o'])
    return img


# At 16 pixels the shapes need placing by hand.
ICON16 = [
    '............o.o.',
    '...........ohoho',
    '..........ohoho.',
    '.........ohoho..',
    '...oooooohoho...',
    '..onNpnohohocno.',
    'ownnNnnnnNnnnnwo',
    'owwwwwwwwwwwwwwo',
    'oRrrrrrrrrrrrrqo',
    '.oRwwwwwwwwwwqo.',
    '.oRrrrrrrrrrrqo.',
    '..oRrrrrrrrrqo..',
    '...ooRrrrrqoo...',
    '....oqqqqqqo....',
    '....oooooooo....',
    '................',
]


def icon16():
    img = Img(16, 16, WHITE)
    draw(img, ICON16, ICON_PAL, name='icon16')
    return img


DESKTOP_ICONS = (16, 32, 48, 64, 128, 256)
PAGE_ICONS = {96: 192, 128: 512}     # drawn at, shown at (whole factors)


def icons():
    """XPM name -> picture, for every size the desktop and the page use."""
    out = {'icon16': icon16()}
    for n in DESKTOP_ICONS[1:]:
        out['icon%d' % n] = icon(n)
    for n in PAGE_ICONS:
        out['page_icon%d' % n] = icon(n, PAGE_GROUND, PAGE_SCALE)
    return out


# ---------------------------------------------------------------- sheets

ITEMS = [item_miso, item_butter, item_pork, item_onion,
         item_gyoza, item_corn, item_scallop, item_ramen]


def floor_tiles():
    return [tile_floor(hook=True), tile_warp(), tile_wall(), tile_floor(),
            tile_floor(box=True), tile_floor(), tile_floor(), tile_floor()]


def sheet_a():
    img = Img(320, 65, WHITE)
    for t, tile in enumerate(floor_tiles()):
        img.paste(tile, 16 * (t // 2), 16 * (t % 2))
    for c, draw_item in enumerate(ITEMS):
        img.paste(draw_item(), 32 * (c + 2), 0)
    for c, pic in enumerate(customers() + [shop()]):
        img.paste(pic, 32 * c, 32)
    img.rect(32 * 9, 32, 32, 32, WHITE)
    return img


def sheet_b():
    img = Img(193, 97, WHITE)
    for (c, r), pic in faces().items():
        img.paste(pic, 32 * c, 32 * r)
    img.paste(mask_picture(), 160, 0)
    return img


def check(a, b, icons):
    """Sizes, backgrounds and the mask rule, on what was written."""
    assert (a.w, a.h) == (320, 65), (a.w, a.h)
    assert (b.w, b.h) == (193, 97), (b.w, b.h)
    ground = rgb(ICON_PAL[PAGE_GROUND])
    for name, ic in icons.items():
        size = int(name.rsplit('icon', 1)[1])
        assert (ic.w, ic.h) == (size, size), name
        if name.startswith('page_'):
            # full bleed, and nothing but the ground outside the middle circle
            for y in range(size):
                for x in range(size):
                    if math.hypot(x + 0.5 - size / 2, y + 0.5 - size / 2) > 0.4 * size:
                        assert ic.get(x, y) == ground, (name, x, y)
        else:
            assert ic.get(0, 0) == WHITE, name
    assert all(a.get(x, 64) == WHITE for x in range(320))
    assert all(b.get(x, 96) == WHITE for x in range(193))
    assert all(b.get(192, y) == WHITE for y in range(97))
    green = rgb('008000')
    # floor tiles
    for t in (3, 5, 6, 7):
        x0, y0 = 16 * (t // 2), 16 * (t % 2)
        assert all(a.get(x0 + i, y0 + j) == FLOOR for i in range(16) for j in range(16)), t
    assert sum(a.get(i, j) == green for i in range(16) for j in range(16)) == 5
    assert all(a.get(i, 16 + j) in (rgb('FFFF80'),) for i, j in ((0, 0), (15, 0), (0, 15), (15, 15), (7, 0), (0, 7)))
    wall = a.crop(16, 0, 16, 16)
    assert rgb('FF00FF') in sum(wall.px, []) and rgb('C0FF80') in sum(wall.px, [])
    box = a.crop(32, 0, 16, 16)
    assert all(box.get(i, 1) == green and box.get(1, i) == green for i in range(1, 15))
    assert all(box.get(i, 0) == FLOOR for i in range(16))

    def border(x0, y0):
        return [a.get(x0 + i, y0) for i in range(32)] + [a.get(x0 + i, y0 + 31) for i in range(32)] + \
               [a.get(x0, y0 + j) for j in range(32)] + [a.get(x0 + 31, y0 + j) for j in range(32)]
    for c in range(2, 10):
        assert set(border(32 * c, 0)) == {FLOOR}, 'item cell %d edge' % c
    for c in range(9):
        assert set(border(32 * c, 32)) == {SKY}, 'row-1 cell %d edge' % c
    assert all(a.get(288 + i, 32 + j) == WHITE for i in range(32) for j in range(32))
    # the mask and the faces
    mask = b.crop(160, 0, 32, 32)
    assert set(c for row in mask.px for c in row) == {BLACK, WHITE}
    cells = [(c, 0) for c in range(5)] + [(c, r) for c in range(3) for r in (1, 2)]
    for c, r in cells:
        pic = b.crop(32 * c, 32 * r, 32, 32)
        for y in range(32):
            for x in range(32):
                if mask.get(x, y) == WHITE:
                    assert pic.get(x, y) == BLACK, ('face', c, r, x, y)
        # drawn over a coloured ground the face must come out exactly as drawn
        shown = composite(pic, mask, rgb('3366CC'))
        for y in range(32):
            for x in range(32):
                want = rgb('3366CC') if mask.get(x, y) == WHITE else pic.get(x, y)
                assert shown.get(x, y) == want
    for c, r in [(c, r) for c in range(3, 6) for r in (1, 2)]:
        assert all(b.get(32 * c + i, 32 * r + j) == WHITE for i in range(32) for j in range(32))
    print('check: all good')


def main():
    os.makedirs(ASSETS, exist_ok=True)
    out = {'sheet_a': sheet_a(), 'sheet_b': sheet_b()}
    out.update(icons())
    for name, img in out.items():
        limit_colours(img, len(PIXEL_CHARS))
        n = write_xpm(img, os.path.join(ASSETS, name + '.xpm'), name + '_xpm')
        print('%-12s %3dx%-3d %2d colours' % (name, img.w, img.h, n))
    if '--check' in sys.argv[1:]:
        back = {name: read_xpm(os.path.join(ASSETS, name + '.xpm')) for name in out}
        check(back.pop('sheet_a'), back.pop('sheet_b'), back)


if __name__ == '__main__':
    main()
