#!/usr/bin/env python3
"""Makes the copy of assets/ the browser build packs: everything the game reads, with every
16-bit PCM sound in sounds/ turned into 4-bit IMA ADPCM, a quarter of its size (PCM barely
compresses, so the sounds were most of the first download). The desktop keeps the PCM files.

Usage: stage_assets.py ASSETS STAGE [--stamp FILE] [--jobs N]   (mirrors ASSETS into STAGE;
only what changed is made again, and what is gone from ASSETS goes from STAGE)
       stage_assets.py --encode IN.wav OUT.wav                    (one file)
Standard library only.
"""
import argparse
import array
import multiprocessing
import os
import shutil
import struct
import sys

# Folders of assets/ the game never reads in the browser.
LEFT_OUT = {"demo", os.path.join("sounds", "recipes")}

STEP = [
    7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34, 37, 41, 45, 50, 55, 60, 66,
    73, 80, 88, 97, 107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307, 337, 371, 408, 449,
    494, 544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878, 2066, 2272,
    2499, 2749, 3024, 3327, 3660, 4026, 4428, 4871, 5358, 5894, 6484, 7132, 7845, 8630, 9493,
    10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767]
INDEX_MOVE = [-1, -1, -1, -1, 2, 4, 6, 8]


def _tables():
    # For every step index: what each 3-bit magnitude adds back in the decoder, and where it
    # moves the index, so the loop below only looks things up.
    recon, move = [], []
    for i, step in enumerate(STEP):
        r = []
        for q in range(8):
            d = step >> 3
            if q & 4:
                d += step
            if q & 2:
                d += step >> 1
            if q & 1:
                d += step >> 2
            r.append(d)
        recon.append(r)
        move.append([min(88, max(0, i + INDEX_MOVE[q])) for q in range(8)])
    return recon, move


RECON, MOVE = _tables()


def _encode_run(samples, start, stop, stride, pred, index, codes):
    """Appends the 4-bit codes of samples[start:stop:stride] to `codes`, each the nearest step
    from the decoder's own state (so errors never add up); returns that state and the squared
    error."""
    step_of, recon, move = STEP, RECON, MOVE
    err = 0
    for i in range(start, stop, stride):
        s = samples[i]
        diff = s - pred
        step = step_of[index]
        if diff < 0:
            q = (-diff << 2) // step
            if q > 7:
                q = 7
            pred -= recon[index][q]
            if pred < -32768:
                pred = -32768
            codes.append(q | 8)
        else:
            q = (diff << 2) // step
            if q > 7:
                q = 7
            pred += recon[index][q]
            if pred > 32767:
                pred = 32767
            codes.append(q)
        index = move[index][q]
        err += (s - pred) * (s - pred)
    return pred, index, err


# The decoder's move for every (index, code), flattened: what it adds, and the next index.
DELTA = [(-RECON[i][c & 7] if c & 8 else RECON[i][c & 7]) for i in range(89) for c in range(16)]
NEXT = [MOVE[i][c & 7] for i in range(89) for c in range(16)]


def _encode_run_ahead(samples, start, stop, stride, pred, index, codes):
    """As _encode_run, but each code is the first of the two codes whose errors, with the plain
    code's for the sample after them, are least: a larger step now often follows a sharp edge
    far better (the music loops come 6 to 11 dB closer, at some 25 times the time)."""
    delta, nxt, step_of = DELTA, NEXT, STEP
    codes16 = range(16)
    err = 0
    for i in range(start, stop, stride):
        x = samples[i]
        x1 = samples[i + stride] if i + stride < stop else x
        x2 = samples[i + 2 * stride] if i + 2 * stride < stop else x1
        best, best_code = 1 << 62, 0
        for c in codes16:
            k = index * 16 + c
            p1 = pred + delta[k]
            p1 = -32768 if p1 < -32768 else 32767 if p1 > 32767 else p1
            e = (x - p1) * (x - p1)
            if e >= best:
                continue
            row = nxt[k] * 16
            for c2 in codes16:
                k2 = row + c2
                p2 = p1 + delta[k2]
                p2 = -32768 if p2 < -32768 else 32767 if p2 > 32767 else p2
                e2 = e + (x1 - p2) * (x1 - p2)
                if e2 >= best:
                    continue
                i2, d = nxt[k2], x2 - p2
                q = ((-d if d < 0 else d) << 2) // step_of[i2]
                if q > 7:
                    q = 7
                p3 = p2 + delta[i2 * 16 + (q | 8 if d < 0 else q)]
                p3 = -32768 if p3 < -32768 else 32767 if p3 > 32767 else p3
                e2 += (x2 - p3) * (x2 - p3)
                if e2 < best:
                    best, best_code = e2, c
        k = index * 16 + best_code
        pred += delta[k]
        pred = -32768 if pred < -32768 else 32767 if pred > 32767 else pred
        index = nxt[k]
        codes.append(best_code)
        err += (x - pred) * (x - pred)
    return pred, index, err


# A block whose plain codes leave the error above this share of its energy (about 30 dB below
# it) is encoded again with the slower search, and keeps whichever is closer.
AHEAD_BELOW = 10 ** (-30 / 10)


def _encode_block_channel(samples, start, stop, stride, pred, index):
    codes = []
    _, end, err = _encode_run(samples, start, stop, stride, pred, index, codes)
    energy = sum(samples[i] * samples[i] for i in range(start, stop, stride))
    if err > AHEAD_BELOW * energy:
        again = []
        _, end2, err2 = _encode_run_ahead(samples, start, stop, stride, pred, index, again)
        if err2 < err:
            return again, end2
    return codes, end


def block_align(channels, rate):
    # The usual size: 256 bytes a channel at 11 kHz, more at higher rates.
    return 256 * channels * max(1, rate // 11025)


def encode(samples, channels, rate):
    """IMA ADPCM WAV bytes for interleaved 16-bit `samples`."""
    align = block_align(channels, rate)
    per_block = 1 + (align - 4 * channels) // (4 * channels) * 8
    frames = len(samples) // channels
    out = bytearray()
    index = [0] * channels
    for first in range(0, frames, per_block):
        n = min(per_block, frames - first)
        groups = (n - 1 + 7) // 8
        block = bytearray()
        chan_codes = []
        for c in range(channels):
            pred = samples[first * channels + c]
            block += struct.pack("<hBB", pred, index[c], 0)
            codes, index[c] = _encode_block_channel(samples, (first + 1) * channels + c, (first + n) * channels,
                                                    channels, pred, index[c])
            codes += [0] * (groups * 8 - len(codes))  # the short last group, past the fact length
            chan_codes.append(codes)
        if channels == 1:
            codes = chan_codes[0]
            block += bytes(codes[k] | codes[k + 1] << 4 for k in range(0, len(codes), 2))
        else:
            for g in range(groups):
                for codes in chan_codes:
                    block += bytes(codes[k] | codes[k + 1] << 4 for k in range(8 * g, 8 * g + 8, 2))
        out += block
    fmt = struct.pack("<HHIIHHHH", 0x11, channels, rate, rate * align // per_block, align, 4, 2, per_block)
    body = (b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"fact" + struct.pack("<II", 4, frames) +
            b"data" + struct.pack("<I", len(out)) + bytes(out) + (b"\0" if len(out) & 1 else b""))
    return b"RIFF" + struct.pack("<I", len(body)) + body


def read_pcm16(data):
    """(samples, channels, rate) of a 16-bit PCM WAV, or None when it is another kind."""
    if len(data) < 12 or data[0:4] != b"RIFF" or data[8:12] != b"WAVE":
        return None
    at, fmt, pcm = 12, None, None
    while at + 8 <= len(data):
        cid, size = data[at:at + 4], struct.unpack_from("<I", data, at + 4)[0]
        body = data[at + 8:at + 8 + size]
        if cid == b"fmt ":
            fmt = body
        elif cid == b"data":
            pcm = body
        at += 8 + size + (size & 1)
    if fmt is None or pcm is None or len(fmt) < 16:
        return None
    tag, channels, rate, _, _, bits = struct.unpack_from("<HHIIHH", fmt)
    if tag != 1 or bits != 16 or channels not in (1, 2) or len(pcm) % (2 * channels):
        return None
    samples = array.array("h")
    samples.frombytes(pcm)
    if sys.byteorder != "little":
        samples.byteswap()
    return samples, channels, rate


def encode_file(src, dest):
    with open(src, "rb") as f:
        data = f.read()
    pcm = read_pcm16(data)
    if pcm is None or not pcm[0]:
        print(f"stage_assets: {src} is not 16-bit PCM; packed as it is", file=sys.stderr)
        out = data
    else:
        out = encode(*pcm)
    tmp = dest + ".tmp"
    with open(tmp, "wb") as f:
        f.write(out)
    os.replace(tmp, dest)
    return dest


def _encode_job(pair):
    return encode_file(*pair)


def stage(assets, dest, jobs):
    script_time = os.stat(__file__).st_mtime
    wanted, encodes = set(), []
    for root, dirs, files in os.walk(assets):
        rel = os.path.relpath(root, assets)
        dirs[:] = sorted(d for d in dirs if os.path.normpath(os.path.join(rel, d)) not in LEFT_OUT)
        os.makedirs(os.path.join(dest, rel), exist_ok=True)
        for name in files:
            src = os.path.join(root, name)
            out = os.path.normpath(os.path.join(dest, rel, name))
            wanted.add(out)
            made = os.stat(out).st_mtime if os.path.exists(out) else None
            is_sound = os.path.normpath(rel) == "sounds" and name.lower().endswith(".wav")
            if is_sound:
                if made is None or made < max(os.stat(src).st_mtime, script_time):
                    encodes.append((src, out))
            elif made is None or made < os.stat(src).st_mtime:
                shutil.copy2(src, out)
    if encodes:
        # The big loops take seconds each in Python; the files go out to a few processes.
        with multiprocessing.Pool(max(1, min(jobs, len(encodes)))) as pool:
            for _ in pool.imap_unordered(_encode_job, sorted(encodes, key=lambda p: -os.stat(p[0]).st_size)):
                pass
    for root, dirs, files in os.walk(dest, topdown=False):
        for name in files:
            path = os.path.normpath(os.path.join(root, name))
            if path not in wanted:
                os.remove(path)
        if root != dest and not os.listdir(root):
            os.rmdir(root)
    return len(encodes)


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--encode", nargs=2, metavar=("IN", "OUT"), help="encode one WAV file")
    ap.add_argument("assets", nargs="?")
    ap.add_argument("stage", nargs="?")
    ap.add_argument("--stamp", help="file touched when the copy is complete")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    args = ap.parse_args(argv)
    if args.encode:
        encode_file(*args.encode)
        return 0
    if not args.assets or not args.stage:
        ap.error("needs ASSETS and STAGE, or --encode IN OUT")
    if not os.path.isdir(args.assets):
        print(f"stage_assets: no folder {args.assets}", file=sys.stderr)
        return 1
    n = stage(args.assets, args.stage, args.jobs)
    if args.stamp:
        with open(args.stamp, "w") as f:
            f.write(f"{n} sounds encoded\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
