"""Reading 8-bit PNG files (the browser's and the game's screenshots) and comparing two."""
import struct
import zlib


def read_png(data):
    """(width, height, rows): rows of RGB tuples flattened as bytes, 3 per pixel."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    pos, idat, w = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            w, h, depth, color, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or color not in (2, 6) or interlace:
                raise ValueError(f"unsupported PNG (depth {depth}, colour type {color}, interlace {interlace})")
            channels = 3 if color == 2 else 4
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    raw = zlib.decompress(idat)
    stride = w * channels
    prev = bytearray(stride)
    rows = []
    i = 0
    for _ in range(h):
        f = raw[i]
        line = bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b = prev[x]
            c = prev[x - channels] if x >= channels else 0
            if f == 1:
                line[x] = (line[x] + a) & 255
            elif f == 2:
                line[x] = (line[x] + b) & 255
            elif f == 3:
                line[x] = (line[x] + ((a + b) >> 1)) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        prev = line
        if channels == 4:
            rgb = bytearray(w * 3)
            rgb[0::3], rgb[1::3], rgb[2::3] = line[0::4], line[1::4], line[2::4]
            rows.append(bytes(rgb))
        else:
            rows.append(bytes(line))
    return w, h, rows


def worst_block(png_a, png_b, n):
    """The largest difference, in any channel, between the mean colours of the same n-by-n
    block of two PNGs of one size: blind to edges drawn a pixel apart, not to a thing missing."""
    def means(data):
        w, h, rows = read_png(data)
        bw, bh = w // n, h // n
        sums = [[0] * (bw * 3) for _ in range(bh)]
        for y in range(bh * n):
            row, out = rows[y], sums[y // n]
            for x in range(bw * n):
                p, q = 3 * x, 3 * (x // n)
                out[q] += row[p]
                out[q + 1] += row[p + 1]
                out[q + 2] += row[p + 2]
        return (w, h), sums
    size_a, a = means(png_a)
    size_b, b = means(png_b)
    if size_a != size_b:
        raise ValueError(f"sizes differ: {size_a} and {size_b}")
    return max(abs(x - y) for ra, rb in zip(a, b) for x, y in zip(ra, rb)) / (n * n)


def compare(png_a, png_b, threshold):
    """(share of pixels whose largest channel difference exceeds `threshold`, mean absolute
    channel difference) of two PNGs of one size."""
    wa, ha, ra = read_png(png_a)
    wb, hb, rb = read_png(png_b)
    if (wa, ha) != (wb, hb):
        raise ValueError(f"sizes differ: {wa}x{ha} and {wb}x{hb}")
    off, total = 0, 0
    for la, lb in zip(ra, rb):
        diffs = [abs(x - y) for x, y in zip(la, lb)]
        total += sum(diffs)
        for p in range(0, len(diffs), 3):
            if max(diffs[p], diffs[p + 1], diffs[p + 2]) > threshold:
                off += 1
    return off / (wa * ha), total / (wa * ha * 3)
