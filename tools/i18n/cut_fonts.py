#!/usr/bin/env python3
"""Cuts a typeface down to the glyphs the game can show in it, one OpenType file for each weight
in OUT, its licence kept inside:
- `cjk`: Noto Sans CJK's collections, as Japanese (NotoSansCJKjp-Regular.otf, ...) and as
  Chinese (NotoSansCJKsc-...): every character of those languages' catalogs, of the English
  texts (shown where a text has no translation), of their names in the language list, and
  printable ASCII.
- `latin`: DejaVu Sans (DejaVuSans.ttf, DejaVuSans-Bold.ttf), for the browser's pack: the same
  for the Latin-script languages, with the whole of Latin-1, Latin Extended-A and the common
  punctuation and currency signs, and every character of the text files under each --scan folder
  (the scenes and the code), so a text written outside the catalogs still has its glyphs.

Usage: cut_fonts.py cjk --po-dir PO --regular NotoSansCJK-Regular.ttc --bold NotoSansCJK-Bold.ttc --out DIR
       cut_fonts.py latin --po-dir PO --regular DejaVuSans.ttf --bold DejaVuSans-Bold.ttf --out DIR
                    [--scan DIR ...]
Needs fontTools (Debian's python3-fonttools), run as pyftsubset.
"""
import argparse
import os
import subprocess
import sys
import tempfile

# Each face: the font of the collection it is (None: a single font) and its files' names.
FACES = {
    "cjk": [("japanese", 0, "NotoSansCJKjp-%s.otf"), ("chinese", 2, "NotoSansCJKsc-%s.otf")],
    "latin": [("latin", None, "DejaVuSans%s.ttf")],
}
# The weights' parts of the file names.
WEIGHTS = {"NotoSansCJKjp-%s.otf": ("Regular", "Bold"), "NotoSansCJKsc-%s.otf": ("Regular", "Bold"),
           "DejaVuSans%s.ttf": ("", "-Bold")}
# Always in the Latin cut: Latin-1, Latin Extended-A, punctuation, currency signs.
LATIN_RANGES = [(0xA0, 0x17F), (0x2000, 0x206F), (0x20A0, 0x20BF)]
SCANNED = (".json", ".cpp", ".h", ".txt", ".po", ".pot")


def languages(po_dir):
    out = []
    with open(os.path.join(po_dir, "languages.txt"), encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            code, _id, face, name = line.split(None, 3)
            out.append((code, face, name))
    return out


def po_strings(path):
    """Every msgid and msgstr of a .po file, unescaped (a small reader: the files are ours)."""
    out, current = [], None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            for key in ("msgctxt ", "msgid_plural ", "msgid ", "msgstr "):
                if line.startswith(key) or (key == "msgstr " and line.startswith("msgstr[")):
                    current = []
                    out.append(current)
                    line = line[line.index('"'):]
                    break
            if line.startswith('"') and current is not None:
                current.append(bytes(line[1:-1], "utf-8").decode("unicode_escape").encode("latin-1").decode("utf-8"))
            elif not line.startswith('"'):
                current = None if not line else current
    return ["".join(parts) for parts in out]


def scanned_chars(folders):
    chars = set()
    for folder in folders:
        for root, _dirs, files in os.walk(folder):
            for name in files:
                if name.endswith(SCANNED):
                    with open(os.path.join(root, name), encoding="utf-8", errors="ignore") as f:
                        chars.update(c for c in f.read() if ord(c) > 0x7E)
    return chars


def face_chars(po_dir, face, langs, english):
    chars = set(chr(c) for c in range(0x20, 0x7F)) | english
    for code, lang_face, name in langs:
        if lang_face != face:
            continue
        chars.update(name)
        po = os.path.join(po_dir, code + ".po")
        if os.path.exists(po):
            for s in po_strings(po):
                chars.update(s)
    return chars


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("kind", choices=sorted(FACES))
    ap.add_argument("--po-dir", required=True)
    ap.add_argument("--regular", required=True)
    ap.add_argument("--bold", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--scan", action="append", default=[], help="a folder whose text files' characters are kept")
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    langs = languages(args.po_dir)
    english = set()
    for s in po_strings(os.path.join(args.po_dir, "mimicat.pot")):
        english.update(s)
    for face, number, pattern in FACES[args.kind]:
        chars = face_chars(args.po_dir, face, langs, english)
        if face == "latin":
            chars |= {chr(c) for lo, hi in LATIN_RANGES for c in range(lo, hi + 1)} | scanned_chars(args.scan)
        chars = {c for c in chars if c >= " " and c != "\u00ad"}
        with tempfile.NamedTemporaryFile("w", encoding="utf-8", suffix=".txt", delete=False) as t:
            t.write("".join(sorted(chars)))
        try:
            for weight, source in zip(WEIGHTS[pattern], (args.regular, args.bold)):
                out = os.path.join(args.out, pattern % weight)
                cmd = [sys.executable, "-m", "fontTools.subset", source, "--text-file=" + t.name,
                       "--name-IDs=*", "--name-languages=*", "--output-file=" + out]
                if number is not None:
                    cmd.append("--font-number=%d" % number)
                subprocess.run(cmd, check=True)
        finally:
            os.unlink(t.name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
