#!/usr/bin/env python3
"""stl23dm --png writes the 3DM file's preview picture as a PNG file: decoded here with zlib alone
(any filter type, every chunk CRC checked), its pixels must equal the bitmap in the 3DM file's
properties table. --no-preview leaves the bitmap out; --png is refused where it cannot apply.

    preview_png_test.py STL23DM SAMPLE.stl WORK_DIR
"""
import os
import shutil
import struct
import subprocess
import sys
import zlib

PROPERTIES_TABLE, PREVIEW = 0x10000014, 0x20008025


def decode_png(data):
    assert data[:8] == b'\x89PNG\r\n\x1a\n', 'no PNG signature'
    at, header, idat, end = 8, None, b'', False
    while at < len(data):
        length, kind = struct.unpack_from('>I4s', data, at)
        body = data[at + 8:at + 8 + length]
        (crc,) = struct.unpack_from('>I', data, at + 8 + length)
        assert zlib.crc32(kind + body) == crc, f'CRC of {kind} does not hold'
        if kind == b'IHDR':
            header = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            idat += body
        elif kind == b'IEND':
            end = True
        at += 12 + length
    assert header and end, 'IHDR or IEND missing'
    width, height, depth, colour, _, _, interlace = header
    assert (depth, colour, interlace) == (8, 2, 0), f'not 8-bit RGB without interlace: {header}'
    raw, stride, rows, previous = zlib.decompress(idat), width * 3, [], bytearray(width * 3)
    assert len(raw) == height * (stride + 1), 'image data of the wrong length'
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b, c = previous[i], previous[i - 3] if i >= 3 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
            else:
                assert kind == 0, f'filter type {kind}'
        rows.append(bytes(line))
        previous = line
    return width, height, rows


def chunks(data, start, end, value_size):
    at = start
    while at < end:
        (code,) = struct.unpack_from('<I', data, at)
        value = struct.unpack_from('<Q' if value_size == 8 else '<I', data, at + 4)[0]
        payload = at + 4 + value_size
        if code & 0x80000000:
            yield code, payload, payload
            at = payload
        else:
            yield code, payload, payload + value
            at = payload + value


def preview_of(path, version=3):
    """The properties table's preview bitmap as (width, height, rows top-down in RGB), or None."""
    data = open(path, 'rb').read()
    size = 8 if version >= 50 else 4
    for code, payload, end in chunks(data, 32, len(data), size):
        if code != PROPERTIES_TABLE:
            continue
        for inner, start, stop in chunks(data, payload, end, size):
            if inner != PREVIEW:
                continue
            fields = struct.unpack_from('<iiihhiiiiii', data, start)
            _, width, height, _, bits, _, image_size, _, _, _, _ = fields
            assert bits == 24
            plain_size, crc, method = struct.unpack_from('<IIB', data, start + 40)
            assert plain_size == image_size
            if method == 1:
                (length,) = struct.unpack_from('<I', data, start + 49 + 4)
                plain = zlib.decompress(data[start + 49 + 8:start + 49 + 8 + length - 4])
            else:
                plain = data[start + 49:start + 49 + plain_size]
            assert len(plain) == plain_size and zlib.crc32(plain) == crc
            stride = (width * 3 + 3) // 4 * 4
            rows = []
            for y in range(height):
                stored = plain[(height - 1 - y) * stride:(height - 1 - y) * stride + width * 3]
                rows.append(bytes(b for i in range(0, len(stored), 3) for b in (stored[i + 2], stored[i + 1], stored[i])))
            return width, height, rows
        return None
    raise AssertionError('no properties table')


def run(*args):
    return subprocess.run(list(args), stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def main(stl23dm, sample, work):
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    failures = []

    def check(condition, text):
        if not condition:
            failures.append(text)

    model, picture = os.path.join(work, 'part.3dm'), os.path.join(work, 'part.png')
    result = run(stl23dm, sample, model, '--png', picture)
    check(result.returncode == 0, f'--png: exit {result.returncode}: {result.stderr}')
    if result.returncode == 0:
        png = decode_png(open(picture, 'rb').read())
        bitmap = preview_of(model)
        check(bitmap is not None, 'the 3DM file has no preview picture')
        check(png == bitmap, 'the PNG pixels differ from the preview bitmap')
        width, height, rows = png
        background = rows[0][:3]
        check(any(row[i:i + 3] != background for row in rows for i in range(0, len(row), 3)), 'the PNG is blank')

    bare = os.path.join(work, 'bare.3dm')
    result = run(stl23dm, sample, bare, '--no-preview')
    check(result.returncode == 0 and preview_of(bare) is None, '--no-preview: a preview picture was stored')

    result = run(stl23dm, sample, sample, '--png', os.path.join(work, 'two.png'))
    check(result.returncode != 0, '--png with the input named twice was accepted')
    copy = os.path.join(work, 'copy.stl')
    shutil.copyfile(sample, copy)
    result = run(stl23dm, copy, copy + '2', os.path.join(work, 'x.stl'), '--png', os.path.join(work, 'x.png'))
    check(result.returncode == 2 and '--png' in result.stderr, f'--png with several inputs: exit {result.returncode}')
    result = run(stl23dm, copy, os.path.join(work, 'copy.3dm'), '--png', copy)
    check(result.returncode == 1 and open(copy, 'rb').read() == open(sample, 'rb').read(),
          f'--png naming the input: exit {result.returncode}, or the input changed')
    check(not os.path.exists(os.path.join(work, 'copy.3dm')), '--png naming the input: the 3DM file was written')

    for text in failures:
        print('FAIL', text)
    print(f'{len(failures)} failure(s)')
    return 1 if failures else 0


if __name__ == '__main__':
    if len(sys.argv) != 4:
        sys.stderr.write(__doc__)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))
