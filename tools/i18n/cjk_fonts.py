#!/usr/bin/env python3
"""Cuts Noto Sans CJK down to the glyphs the game can show in Japanese and in Chinese: every
character of those languages' catalogs, of the English texts (shown where a text has no
translation), of their names in the language list, and printable ASCII. Each typeface, regular
and bold, is one OpenType file in OUT (NotoSansCJKjp-Regular.otf, ...), its licence kept inside.

Usage: cjk_fonts.py --po-dir PO --regular NotoSansCJK-Regular.ttc --bold NotoSansCJK-Bold.ttc --out DIR
Needs fontTools (Debian's python3-fonttools), run as pyftsubset.
"""
import argparse
import os
import subprocess
import sys
import tempfile

# Which font of the collection each typeface is, and the name its files carry.
FACES = {"japanese": (0, "jp"), "chinese": (2, "sc")}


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


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--po-dir", required=True)
    ap.add_argument("--regular", required=True)
    ap.add_argument("--bold", required=True)
    ap.add_argument("--out", required=True)
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    langs = languages(args.po_dir)
    english = set()
    for s in po_strings(os.path.join(args.po_dir, "mimicat.pot")):
        english.update(s)
    for face, (number, tag) in FACES.items():
        chars = set(chr(c) for c in range(0x20, 0x7F)) | english
        for code, lang_face, name in langs:
            if lang_face != face:
                continue
            chars.update(name)
            po = os.path.join(args.po_dir, code + ".po")
            if os.path.exists(po):
                for s in po_strings(po):
                    chars.update(s)
        chars = {c for c in chars if c >= " " and c != "\u00ad"}
        with tempfile.NamedTemporaryFile("w", encoding="utf-8", suffix=".txt", delete=False) as t:
            t.write("".join(sorted(chars)))
        try:
            for weight, source in (("Regular", args.regular), ("Bold", args.bold)):
                out = os.path.join(args.out, "NotoSansCJK%s-%s.otf" % (tag, weight))
                subprocess.run([sys.executable, "-m", "fontTools.subset", source, "--font-number=%d" % number,
                                "--text-file=" + t.name, "--name-IDs=*", "--name-languages=*", "--output-file=" + out],
                               check=True)
        finally:
            os.unlink(t.name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
