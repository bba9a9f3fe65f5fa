#!/usr/bin/env python3
"""Draws bench_run's results file as SVG plots: for each suite, median time and peak memory
against facet count, one line per reader and fixture, ours beside each peer.

    plot_results.py RESULTS.tsv OUT_DIR      writes OUT_DIR/<suite>-time.svg, <suite>-memory.svg

No dependency beyond Python 3: the SVG is written by hand. Axes are logarithmic where the
values span more than a factor of 20.
"""
import csv
import math
import os
import sys
from collections import OrderedDict

WIDTH, HEIGHT = 720, 420
LEFT, RIGHT, TOP, BOTTOM = 70, 250, 40, 50
COLOURS = ['#1f5fa8', '#d9541e', '#2e9a44', '#8c3fb0', '#b8860b', '#17a2b8', '#6c757d', '#c2185b']
DASHES = ['', '6,4', '2,3', '8,3,2,3']
LABELS = {
    'ours': 'ours', 'assimp-join': 'assimp Join', 'assimp-nonormals': 'assimp no normals + Join',
    'assimp-smooth': 'assimp + smooth normals', 'admesh': 'ADMesh', 'floor': 'floor (file into memory)',
    'ours-write': 'ours', 'ours-write-nopreview': 'ours, no preview', 'ours-preview': 'ours, preview alone',
    'rhino3dm-write': 'rhino3dm', 'ours-convert': 'ours', 'assimp+rhino3dm': 'assimp + rhino3dm',
}


def read_rows(path):
    with open(path, newline='') as f:
        rows = [r for r in csv.DictReader(f, delimiter='\t') if r.get('ok') == '1']
    for r in rows:
        r['facets'] = float(r['facets'])
        r['median_seconds'] = float(r['median_seconds'])
        r['peak_bytes'] = float(r['peak_bytes'])
    return rows


def escape(text):
    return text.replace('&', '&amp;').replace('<', '&lt;').replace('>', '&gt;')


class Axis:
    """Maps values to pixels, logarithmic or linear, with tick values and their labels."""

    def __init__(self, values, lo_px, hi_px, force_log=False):
        lo, hi = min(values), max(values)
        self.log = force_log or (lo > 0 and hi / lo > 20)
        if self.log:
            self.lo = 10 ** math.floor(math.log10(lo))
            self.hi = 10 ** math.ceil(math.log10(hi))
            if self.hi <= self.lo:
                self.hi = self.lo * 10
        else:
            self.lo, self.hi = 0.0, nice_ceiling(hi)
        self.lo_px, self.hi_px = lo_px, hi_px

    def __call__(self, v):
        if self.log:
            t = (math.log10(v) - math.log10(self.lo)) / (math.log10(self.hi) - math.log10(self.lo))
        else:
            t = (v - self.lo) / (self.hi - self.lo)
        return self.lo_px + t * (self.hi_px - self.lo_px)

    def ticks(self):
        if self.log:
            decades = range(round(math.log10(self.lo)), round(math.log10(self.hi)) + 1)
            steps = [1, 2, 5] if len(decades) <= 4 else [1]
            return [m * 10 ** d for d in decades for m in steps if m * 10 ** d <= self.hi * 1.0001]
        step = self.hi / 5
        return [i * step for i in range(6)]


def nice_ceiling(v):
    if v <= 0:
        return 1.0
    base = 10 ** math.floor(math.log10(v))
    for m in (1, 2, 2.5, 5, 10):
        if m * base >= v:
            return m * base
    return 10 * base


def number(v):
    if v >= 1e6 and v == int(v):
        return f'{v / 1e6:g}M'
    if v >= 1e3 and v == int(v):
        return f'{v / 1e3:g}k'
    return f'{v:g}'


def plot(rows, metric, title, unit, scale, path):
    series = OrderedDict()  # (reader, variant) -> [(facets, value)]
    readers, variants = [], []
    for r in rows:
        variant = r['shape'] + (' ' + r['format'] if r['format'] != 'binary' else '')
        key = (r['reader'], variant)
        series.setdefault(key, []).append((r['facets'], r[metric] / scale))
        if r['reader'] not in readers:
            readers.append(r['reader'])
        if variant not in variants:
            variants.append(variant)
    values = [v for pts in series.values() for _, v in pts if v > 0]
    facets = [f for pts in series.values() for f, _ in pts]
    if not values:
        return False
    x = Axis(facets, LEFT, WIDTH - RIGHT, force_log=True)
    y = Axis(values, HEIGHT - BOTTOM, TOP)
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{WIDTH}" height="{HEIGHT}" '
           f'viewBox="0 0 {WIDTH} {HEIGHT}" font-family="sans-serif" font-size="12">',
           f'<rect width="{WIDTH}" height="{HEIGHT}" fill="white"/>',
           f'<text x="{LEFT}" y="22" font-size="15" font-weight="bold">{escape(title)}</text>']
    for t in y.ticks():
        py = y(t)
        out.append(f'<line x1="{LEFT}" y1="{py:.1f}" x2="{WIDTH - RIGHT}" y2="{py:.1f}" stroke="#ddd"/>')
        out.append(f'<text x="{LEFT - 6}" y="{py + 4:.1f}" text-anchor="end">{number(round(t, 6))}</text>')
    for t in x.ticks():
        px = x(t)
        out.append(f'<line x1="{px:.1f}" y1="{TOP}" x2="{px:.1f}" y2="{HEIGHT - BOTTOM}" stroke="#eee"/>')
        out.append(f'<text x="{px:.1f}" y="{HEIGHT - BOTTOM + 16}" text-anchor="middle">{number(t)}</text>')
    out.append(f'<rect x="{LEFT}" y="{TOP}" width="{WIDTH - LEFT - RIGHT}" height="{HEIGHT - TOP - BOTTOM}" '
               f'fill="none" stroke="#444"/>')
    out.append(f'<text x="{(LEFT + WIDTH - RIGHT) / 2}" y="{HEIGHT - 12}" text-anchor="middle">'
               f'facets{" (log scale)" if x.log else ""}</text>')
    out.append(f'<text transform="translate(16,{(TOP + HEIGHT - BOTTOM) / 2}) rotate(-90)" text-anchor="middle">'
               f'{escape(unit)}{" (log scale)" if y.log else ""}</text>')
    for (reader, variant), pts in series.items():
        pts = sorted(p for p in pts if p[1] > 0)
        colour = COLOURS[readers.index(reader) % len(COLOURS)]
        dash = DASHES[variants.index(variant) % len(DASHES)]
        width = 3 if reader.startswith('ours') and reader in ('ours', 'ours-write', 'ours-convert') else 1.8
        coords = ' '.join(f'{x(f):.1f},{y(v):.1f}' for f, v in pts)
        out.append(f'<polyline points="{coords}" fill="none" stroke="{colour}" stroke-width="{width}"'
                   + (f' stroke-dasharray="{dash}"' if dash else '') + '/>')
        for f, v in pts:
            out.append(f'<circle cx="{x(f):.1f}" cy="{y(v):.1f}" r="3" fill="{colour}"/>')
    lx, ly = WIDTH - RIGHT + 14, TOP + 6
    for i, reader in enumerate(readers):
        colour = COLOURS[i % len(COLOURS)]
        out.append(f'<line x1="{lx}" y1="{ly + 18 * i}" x2="{lx + 24}" y2="{ly + 18 * i}" stroke="{colour}" '
                   f'stroke-width="3"/>')
        out.append(f'<text x="{lx + 30}" y="{ly + 18 * i + 4}">{escape(LABELS.get(reader, reader))}</text>')
    ly += 18 * len(readers) + 10
    for i, variant in enumerate(variants):
        dash = DASHES[i % len(DASHES)]
        out.append(f'<line x1="{lx}" y1="{ly + 18 * i}" x2="{lx + 24}" y2="{ly + 18 * i}" stroke="#333" '
                   f'stroke-width="1.8"' + (f' stroke-dasharray="{dash}"' if dash else '') + '/>')
        out.append(f'<text x="{lx + 30}" y="{ly + 18 * i + 4}">{escape(variant)}</text>')
    out.append('</svg>')
    with open(path, 'w') as f:
        f.write('\n'.join(out) + '\n')
    return True


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    rows = read_rows(argv[1])
    os.makedirs(argv[2], exist_ok=True)
    suites = OrderedDict()
    for r in rows:
        suites.setdefault(r['suite'], []).append(r)
    for suite, suite_rows in suites.items():
        for metric, what, unit, scale in (('median_seconds', 'time', 'median seconds', 1.0),
                                          ('peak_bytes', 'memory', 'peak memory, MiB', 1024.0 * 1024.0)):
            path = os.path.join(argv[2], f'{suite}-{what}.svg')
            title = f'{suite}: {"median time" if what == "time" else "peak memory"} against facets'
            if plot(suite_rows, metric, title, unit, scale, path):
                print(path)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
