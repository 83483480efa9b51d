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
            'a': 'FFE040', 'A': 'C89818', 'e': '404048', 'E': '2A2A30'}

OLD_MAN = [
    '................................',
    '................................',
    '..............oooooo............',
    '............ooohhsssoo..........',
    '...........ohhhssssssso.........',
    '..........ohhsssssssssso........',
    '..........ohssssssssssssso......',
    '..........owwssssssooossso......',
    '..........owwSoooooowggoso......',
    '..........owSSossssogkgoSSo.....',
    '..........osSSosssssoooSSSo.....',
    '...........osSSsssssssosSo......',
    '............ossssooooooo........',
    '...........olcccccccco..........',
    '..........ollccccccccco.........',
    '..........olcocccccccco...ooooo.',
    '..........olcCocccccccco..orrro.',
    '..........olcCCocccccccoo.oroRo.',
    '..........olccCCoccccosssoro.oo.',
    '..........olcccCCooosshhsro.....',
    '..........olcccccCCCoossoro.....',
    '..........olCCCCCCCCCo.ooro.....',
    '..........ocCCCCCCCCCo..oro.....',
    '...........occcoocccco..oro.....',
    '...........occco.occco..oro.....',
    '...........occco.occco..oro.....',
    '...........occco.occco..oro.....',
    '...........occco.occco..oro.....',
    '...........onnnoo.onnnoooro.....',
    '...........onnnnno.onnnnnoro....',
    '............oooooo..oooooooo....',
    '................................',
]

OLD_MAN_LAP = [
    '..........olcocccccccco.........',
    '..........olcCocccccccco........',
    '..........olcCCoccccccco........',
    '..........olccCCocccccco........',
    '..........olcccCCooooo..........',
    '..........olccccccCossho........',
    '..........olcccccccooshhooo.....',
    '..........olcccccccccccccccco...',
    '..........oCCCCCCCCCCCCCCcccCo..',
    '.......ooooooooooooooooocccCo...',
    '.......oZyyyyyyyyyyyyyyoccCCo...',
    '........oYYYYYYYYYYYYYoocCCo....',
    '..........oooyyYYooooo.onnnno...',
    '...........ooyyyYYoo..onnnnnno..',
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
    folk = [(OLD_MAN, 15, OLD_MAN_LAP), (BOY, 16, BOY_LAP),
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


# ---------------------------------------------------------------- faces
# Head-and-shoulders portraits.  One silhouette serves all three people;
# everything outside it is black so the picture can be XORed over the
# maze after the mask has been ANDed in.

MASK_HALF = [
    '........########',
    '.....###########',
    '....############',
    '...#############',
    '..##############',
    '..##############',
    '.###############',
    '.###############',
    '.###############',
    '.###############',
    '.###############',
    '.###############',
    '.###############',
    '.###############',
    '.###############',
    '.###############',
    '.###############',
    '..##############',
    '..##############',
    '...#############',
    '....############',
    '.....###########',
    '....############',
    '..##############',
    '.###############',
    '################',
    '################',
    '################',
    '################',
    '################',
    '################',
    '################',
]
MASK_ROWS = mirror(MASK_HALF)


def inside(x, y):
    return 0 <= x < 32 and 0 <= y < 32 and MASK_ROWS[y][x] == '#'


def mask_picture():
    img = Img(32, 32, WHITE)
    for y in range(32):
        for x in range(32):
            if inside(x, y):
                img.set(x, y, BLACK)
    return img


FACE_PAL = {'k': '000000', 'v': '283048', 'V': '4A5678', 's': 'F8C898',
            'S': 'D89060', 'h': 'FFE6C8', 'o': '3A1A0C', 'w': 'FFFFFF',
            'm': '8A1010', 'T': 'F06878', 'r': 'F02020', 'P': '8848C8',
            'p': 'B888F0', 'q': '4C2478', 'c': 'FFFFFF', 'C': 'B8C4D8',
            'y': 'FFD820', 'Y': 'B08800', 'n': '202868', 'N': '383C98',
            'j': '78CCFF', 'J': '1840A8', 'i': 'B8E8FF', 'g': 'C8E840',
            'G': '88A820', 'f': 'FF96C8', 'F': 'C85890', 'a': 'A8A8B4',
            'A': '74747E', 'b': 'FFC8E0'}

FIST = [
    '..oooooo...',
    '.opPpPpPo..',
    'opPPPPPPPo.',
    'opPqPqPqPPo',
    'oPPPPPPPPqo',
    'oPPPPPPPqqo',
    'oqPPPPPqqqo',
    '.oqqqqqqqo.',
    '..ooooooo..',
]

# feature stamps, drawn for the left-hand side and mirrored for the right
BROW_HEAVY = ['.ooooo', 'oooooo']
BROW_BOLD = ['oooooo', 'oooooo']
BROW_ANGRY = ['oo....', 'oooo..', '.ooooo']
BROW_SAD = ['....oo', '..oooo', 'oooo..']
BROW_THIN = ['.oooo.', 'o....o']
EYE = ['.ww.', 'wwkw', 'wwkw', '.ww.']
EYE_LOOK_R = ['.ww.', 'wwwk', 'wwwk', '.ww.']
EYE_LOOK_L = ['.ww.', 'kwww', 'kwww', '.ww.']
EYE_SHUT = ['....', 'oooo', '.oo.', '....']
EYE_SIDE = ['.w.', 'wkk', 'wkk', '.w.']

MOUTHS = {
    'O': ['.oo.', 'omTo', 'ommo', '.oo.'],
    'closed': ['......', '.oooo.', '......'],
    'smile': ['o....o', '.oooo.'],
    'grin': ['o.....o', 'owwwwwo', '.ommmo.', '..ooo..'],
    'frown': ['..ooo..', '.o...o.', 'o.....o'],
    'open': ['.oooo.', 'ommmmo', 'omTTmo', '.oooo.'],
    'shout': ['.oooooo.', 'owwwwwwo', 'ommmmmmo', 'ommTTmmo', '.oooooo.'],
    'grit': ['oooooo', 'owowow', 'oooooo'],
}


def stamp(img, rows, x0, y0, pal=FACE_PAL, flip=False):
    for j, row in enumerate(rows):
        if flip:
            row = row[::-1]
        for i, ch in enumerate(row):
            if ch != '.':
                img.set(x0 + i, y0 + j, rgb(pal[ch]))


def _skin(x, y, cx):
    """Egg-shaped face, a little narrower at the chin."""
    px, py = x + 0.5, y + 0.5
    cy, rx = 13.5, 9.0
    if py < cy:
        t = (py - cy) / 9.0
        w = rx * max(0.0, 1 - t * t) ** 0.5
    else:
        t = (py - cy) / 8.0
        w = rx * max(0.0, 1 - t * t) ** 0.5 * (1 - 0.18 * t)
    return abs(px - cx) < w


def _hair_owner(x, y, cx):
    fringe = 8 + (0, 1, 2, 1)[(x + 1) % 4]
    if y < fringe:
        return True
    side = abs(x + 0.5 - cx) > 6.5 and y < 17
    return side or (not _skin(x, y, cx) and y < 18)


def _hair_bowl(x, y, cx):
    if y < 9:
        return True
    return abs(x + 0.5 - cx) > 7.0 and y < 15 or (not _skin(x, y, cx) and y < 15)


def _hair_crop(x, y, cx):
    top = 6 + (0, 1, 1, 0, 1, 2)[x % 6] // 2
    if y < top:
        return True
    return not _skin(x, y, cx) and y < 11


def _hair_shine(x, y, kind):
    """Rim light on the upper left of the hair, plus strands."""
    if not inside(x - 1, y - 1) and 4 < x < 14 and y < 6:
        return 'V'
    if kind == 'owner' and y > 1:
        a = math.atan2(x + 0.5 - 16, y + 0.5)
        f = (a * 7 / math.pi) % 1.0
        if f < 0.16 and (x + y) % 5:
            return 'v'
    if kind == 'bowl':
        d = math.hypot(x + 0.5 - 16, (y + 0.5 - 12) * 1.15)
        if 9.0 < d < 10.2 and x < 20 and y < 7:
            return 'V' if x < 14 else 'v'
    if kind == 'crop' and 1 < y < 7 and x % 3 == 0 and (y + x // 3) % 3:
        return 'v'
    return 'k'


class Person:
    def __init__(self, hair, hair_kind, brow, clothes):
        self.hair, self.hair_kind, self.brow, self.clothes = hair, hair_kind, brow, clothes


def clothes_owner(img):
    for y in range(21, 32):
        for x in range(32):
            if inside(x, y):
                img.set(x, y, rgb(FACE_PAL['N' if x + y < 28 else 'n']))
    # yellow-striped band across the chest
    for y in range(26, 30):
        for x in range(32):
            c = 'Y' if y in (26, 29) else ('y' if (x // 2) % 2 == 0 else 'Y')
            img.set(x, y, rgb(FACE_PAL[c]))
    # white collar folded over it
    stamp(img, mirror([
        '.....c..',
        '....cc..',
        '...ccc..',
        '..cccc..',
        '.ccccC..',
        'cccCC...',
        'cCC.....',
    ]), 8, 21)


def clothes_cook_blue(img):
    for y in range(21, 32):
        for x in range(32):
            if inside(x, y):
                img.set(x, y, rgb(FACE_PAL['i' if x + y < 28 else 'j']))
    stamp(img, mirror([
        '....JJJgg',
        '...JJggGg',
        '..JJgggGg',
        '..JgggGgg',
        '.JJggGggg',
        '.JgggGggg',
        'JJgggGggg',
        'JggggGggg',
        'JJJJJJJJJ',
        '..JJJ....',
        '..JJJ....',
    ]), 7, 21)
    for y in range(21, 32):
        img.set(15, y, rgb(FACE_PAL['J']) if y >= 29 else img.get(15, y))


def clothes_cook_pink(img):
    for y in range(21, 32):
        for x in range(32):
            if inside(x, y):
                img.set(x, y, rgb(FACE_PAL['b' if x + y < 28 else 'f']))
    stamp(img, mirror([
        '.......FF',
        '......FaA',
        '.....Faaa',
        '....FFaaa',
        '....Faaaa',
        '...FFaaaa',
        '...Faaaaa',
        '..FFaaaaa',
        '..Faaaaaa',
        '..FaAaaaa',
        '..FaAaaaa',
    ]), 7, 21)


OWNER = Person(_hair_owner, 'owner', BROW_HEAVY, clothes_owner)
COOK_BLUE = Person(_hair_bowl, 'bowl', BROW_THIN, clothes_cook_blue)
COOK_PINK = Person(_hair_crop, 'crop', BROW_BOLD, clothes_cook_pink)


def portrait(who, view='front', mouth='closed', eyes=None, brow=None, marks=False):
    img = Img(32, 32, BLACK)
    who.clothes(img)
    head = Img(32, 32, BLACK)
    turned = view != 'front'
    cx = 16.0 + (3 if turned else 0)
    solid = set()
    # neck
    for y in range(19, 24):
        for x in range(int(cx) - 2, int(cx) + 2):
            head.set(x, y, rgb(FACE_PAL['S']))
            solid.add((x, y))
    for y in range(22):
        for x in range(32):
            if not inside(x, y):
                continue
            if who.hair(x, y, cx):
                head.set(x, y, rgb(FACE_PAL[_hair_shine(x, y, who.hair_kind)]))
                solid.add((x, y))
            elif _skin(x, y, cx):
                lit = 'h' if (x < cx - 5 and y < 13) else 's'
                dark = x > cx + 6 or y > 19
                head.set(x, y, rgb(FACE_PAL['S' if dark else lit]))
                solid.add((x, y))
    # shadow line under the chin
    for y in range(14, 22):
        for x in range(32):
            if _skin(x, y, cx) and not _skin(x, y + 1, cx) and not who.hair(x, y, cx):
                head.set(x, y + 1, rgb(FACE_PAL['o']))
    ex = int(cx)
    if who.hair_kind == 'crop' and not turned:
        stamp(head, ['oo.', 'sSo', 'sSo', 'oo.'], ex - 11, 11, flip=True)
        stamp(head, ['oo.', 'sSo', 'sSo', 'oo.'], ex + 8, 11)
    if turned:
        stamp(head, ['.oo', 'oSs', 'oSs', '.oo'], ex - 8, 11)
        # nose pokes out past the cheek
        stamp(head, ['ss.', 'sso', 'Soo'], ex + 8, 13)
        stamp(head, eyes or EYE_LOOK_R, ex - 2, 11)
        stamp(head, eyes or EYE_LOOK_R, ex + 4, 11)
        stamp(head, brow or who.brow, ex - 4, 8)
        stamp(head, brow or who.brow, ex + 3, 8, flip=True)
        stamp(head, MOUTHS[mouth], ex + 2 - len(MOUTHS[mouth][0]) // 2, 17)
    else:
        stamp(head, eyes or EYE, ex - 6, 11)
        stamp(head, eyes or EYE, ex + 2, 11, flip=True)
        stamp(head, brow or who.brow, ex - 8, 8)
        stamp(head, brow or who.brow, ex + 2, 8, flip=True)
        stamp(head, ['hS', 'SS'], ex - 1, 14)
        stamp(head, MOUTHS[mouth], ex - len(MOUTHS[mouth][0]) // 2, 17)
    if marks:
        red = ['r.r', '.r.', 'r.r']
        stamp(head, red, ex + 3, 4)
        stamp(head, red, ex - 8, 15)
    if view == 'left':
        head = head.flipped()
    for y in range(24):
        for x in range(32):
            c = head.get(x, y)
            if c != BLACK or (y < 20 and inside(x, y)):
                img.set(x, y, c)
    stamp(img, FIST, 0, 23)
    for y in range(32):
        for x in range(32):
            if not inside(x, y):
                img.set(x, y, BLACK)
    return img


def faces():
    """Sheet B cells keyed by (column, row)."""
    return {
        (0, 0): portrait(OWNER, 'front', 'O'),
        (1, 0): portrait(OWNER, 'right', 'grin'),
        (2, 0): portrait(OWNER, 'left', 'frown', brow=BROW_SAD),
        (3, 0): portrait(OWNER, 'front', 'grit', brow=BROW_ANGRY, marks=True),
        (4, 0): portrait(OWNER, 'front', 'shout', brow=BROW_ANGRY),
        (0, 1): portrait(COOK_BLUE, 'front', 'closed'),
        (1, 1): portrait(COOK_BLUE, 'right', 'open'),
        (2, 1): portrait(COOK_BLUE, 'left', 'closed'),
        (0, 2): portrait(COOK_PINK, 'front', 'closed'),
        (1, 2): portrait(COOK_PINK, 'right', 'open'),
        (2, 2): portrait(COOK_PINK, 'left', 'closed'),
    }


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
# A round yellow face with its tongue lolling out to the lower left.
# Drawn from shapes so each size gets crisp pixels of its own.

ICON_PAL = {'bg': 'FFFFFF', 'o': '2A1408', 'y': 'FFD820', 'Y': 'E8A010',
            'h': 'FFF4A8', 'k': '2A1408', 'm': '701010', 'r': 'F03030',
            'R': 'B01818', 'p': 'FF90A0', 'w': 'FFFFFF'}


def icon(n):
    pal = {k: rgb(v) for k, v in ICON_PAL.items()}
    img = Img(n, n, pal['bg'])
    fx, fy, fr = 0.57, 0.42, 0.39
    # the tongue: a bent strip that widens to a round tip
    p0, p1, p2 = (0.47, 0.60), (0.30, 0.66), (0.19, 0.84)
    spine = []
    for i in range(41):
        t = i / 40.0
        bx = (1 - t) ** 2 * p0[0] + 2 * (1 - t) * t * p1[0] + t * t * p2[0]
        by = (1 - t) ** 2 * p0[1] + 2 * (1 - t) * t * p1[1] + t * t * p2[1]
        spine.append((bx, by, 0.07 + 0.05 * t, t))
    face, tongue = {}, {}
    for y in range(n):
        for x in range(n):
            u, v = (x + 0.5) / n, (y + 0.5) / n
            if math.hypot(u - fx, v - fy) < fr:
                c = 'y'
                if math.hypot(u - fx + 0.07, v - fy + 0.07) > fr - 0.01:
                    c = 'Y'
                if math.hypot(u - (fx - 0.18), v - (fy - 0.2)) < 0.07:
                    c = 'h'
                for ex in (fx - 0.12, fx + 0.1):
                    if ((u - ex) / 0.045) ** 2 + ((v - (fy - 0.08)) / 0.08) ** 2 < 1:
                        c = 'k'
                if ((u - (fx - 0.07)) / 0.16) ** 2 + ((v - (fy + 0.17)) / 0.09) ** 2 < 1:
                    c = 'm'
                face[(x, y)] = c
            best, at, core = 9.0, 0.0, 9.0
            for bx, by, r, t in spine:
                dd = math.hypot(u - bx, v - by)
                if dd - r < best:
                    best, at, core = dd - r, t, dd
            if best < 0:
                c = 'r'
                if core < 0.016 and 0.25 < at < 0.85:
                    c = 'R'
                elif best > -0.03 and u + v < 1.0 and at > 0.2:
                    c = 'p'
                tongue[(x, y)] = c
    thick = max(1, n // 32)
    reach = [(dx, dy) for dx in range(-thick, thick + 1) for dy in range(-thick, thick + 1)
             if dx * dx + dy * dy <= thick * thick + (1 if thick == 1 else 0)]

    def ring(shape):
        out = set()
        for (x, y) in shape:
            for dx, dy in reach:
                if (x + dx, y + dy) not in shape:
                    out.add((x + dx, y + dy))
        return out

    for (x, y), c in face.items():
        img.set(x, y, pal[c])
    for q in ring(face):
        img.set(q[0], q[1], pal['o'])
    for (x, y) in ring(tongue):
        if (x, y) in face and face[(x, y)] == 'm':
            continue
        img.set(x, y, pal['o'])
    for (x, y), c in tongue.items():
        img.set(x, y, pal[c])
    return img


# At 16 pixels the shapes need placing by hand.
ICON16 = [
    '......oooooo....',
    '....oohyyyyyoo..',
    '...ohhyyyyyyyYo.',
    '..ohyyykyykyyYo.',
    '..oyyyykyykyyYYo',
    '..oyyyyyyyyyyYYo',
    '..oyyyyyyyyyyYYo',
    '..oyyooooyyyYYYo',
    '..ooomrrmoyyYYo.',
    '.orrrrrRmoyYYYo.',
    'orprrRrroyYYYo..',
    'orprrRrooYYYoo..',
    'orrrrrroooooo...',
    'orrrrroo........',
    '.ooooo..........',
    '................',
]


def icon16():
    img = Img(16, 16, WHITE)
    draw(img, ICON16, ICON_PAL, name='icon16')
    return img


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
    for size, ic in icons.items():
        assert (ic.w, ic.h) == (size, size)
        assert ic.get(0, 0) == WHITE
        assert len(set(c for row in ic.px for c in row)) <= 16, size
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
    out = {
        'sheet_a': sheet_a(),
        'sheet_b': sheet_b(),
        'icon16': icon16(),
        'icon32': icon(32),
        'icon128': icon(128),
    }
    for name, img in out.items():
        limit_colours(img, len(PIXEL_CHARS))
        n = write_xpm(img, os.path.join(ASSETS, name + '.xpm'), name + '_xpm')
        print('%-8s %3dx%-3d %2d colours' % (name, img.w, img.h, n))
    if '--check' in sys.argv[1:]:
        back = {name: read_xpm(os.path.join(ASSETS, name + '.xpm')) for name in out}
        check(back['sheet_a'], back['sheet_b'],
              {16: back['icon16'], 32: back['icon32'], 128: back['icon128']})


if __name__ == '__main__':
    main()
