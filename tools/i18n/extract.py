#!/usr/bin/env python3
"""Writes the catalog template po/mimicat.pot: every text a player can read, from the scenes'
labels (assets/scenes/*.json; a label's box and size go beside it for the translators) and
from the code's texts marked i18n::N_("...") (found by xgettext). Then brings every
po/CODE.po up to date with it (msgmerge), so a new text shows there untranslated.

Usage: extract.py [--root DIR] [--check]   (--check: write nothing; exit 1 when the template
                                            is out of date with the scenes and the code, or
                                            po/languages.txt and the catalogs disagree)
"""
import argparse
import glob
import json
import os
import re
import subprocess
import sys
import tempfile

HEADER = '''# The texts of mimicat a player reads, in English as the game shows them.
# Written by tools/i18n/extract.py: change the scenes' generators or the code, then run it.
msgid ""
msgstr ""
"Project-Id-Version: mimicat\\n"
"MIME-Version: 1.0\\n"
"Content-Type: text/plain; charset=UTF-8\\n"
"Content-Transfer-Encoding: 8bit\\n"
'''


def has_words(s):
    return re.search(r"[^\W\d_]", s) is not None


def format_parts(fmt, text):
    """The parts of `text` where `fmt` has %s (as the game reads them), or None."""
    pattern = "^" + "(.*?)".join(re.escape(p) for p in fmt.split("%s")) + "$"
    m = re.match(pattern, text, re.S)
    return list(m.groups()) if m else None


def scene_texts(root):
    """(msgid, context, where, note, c_format) for every catalog text of the scenes."""
    out = []
    for path in sorted(glob.glob(os.path.join(root, "assets", "scenes", "*.json"))):
        with open(path, encoding="utf-8") as f:
            doc = json.loads("".join(l for l in f if not l.lstrip().startswith("//")))
        rel = os.path.relpath(path, root)

        def walk(obj, prefix):
            name = prefix + obj.get("name", "")
            comps = obj.get("components", [])
            box = next((c.get("size") for c in comps if c.get("type") == "RectTransform"), None)
            for c in comps:
                # A label's words for a touch screen stand in for its own there.
                if c.get("type") == "TouchText" and has_words(c.get("touchText", "")):
                    out.append((c["touchText"], "", rel, "%s on a touch screen" % name, False))
                if c.get("type") != "Text":
                    continue
                size = c.get("fontSize", 24)
                note = "%s: %s px%s" % (name, size, (" in %gx%g" % tuple(box)) if box else "")
                fmt, text, ctx = c.get("format", ""), c.get("text", ""), c.get("context", "")
                if fmt:
                    if has_words(fmt):
                        out.append((fmt, ctx, rel, note, True))
                    for part in format_parts(fmt, text) or []:
                        if has_words(part):
                            out.append((part, "", rel, note, False))
                elif c.get("translate", True) and has_words(text):
                    out.append((text, ctx, rel, note, False))
            for child in obj.get("children", []):
                walk(child, name + "/")

        for o in doc.get("objects", []):
            walk(o, "")
        for tname, t in sorted(doc.get("templates", {}).items()):
            walk(t, "template " + tname + ": ")
    return out


def quote(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n").replace("\t", "\\t") + '"'


def code_pot(root):
    sources = []
    for d in ("platform", "house", "pet", "voice", "bounce", "jumper", "ads", "effects", "app"):
        for ext in ("cpp", "h"):
            sources += glob.glob(os.path.join(root, d, "**", "*." + ext), recursive=True)
    sources = sorted(os.path.relpath(s, root) for s in sources)
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "code.pot")
        subprocess.run(["xgettext", "--language=C++", "--from-code=UTF-8", "--keyword=N_",
                        "--omit-header", "--add-location=file", "--add-comments=TRANSLATORS:", "-o", out] + sources,
                       cwd=root, check=True)
        return open(out, encoding="utf-8").read() if os.path.exists(out) else ""


def template(root):
    entries = {}
    order = []
    for msgid, ctx, where, note, cfmt in scene_texts(root):
        key = (ctx, msgid)
        if key not in entries:
            entries[key] = {"refs": [], "notes": [], "cfmt": cfmt}
            order.append(key)
        e = entries[key]
        if where not in e["refs"]:
            e["refs"].append(where)
        if note not in e["notes"]:
            e["notes"].append(note)
    text = HEADER
    for key in sorted(order, key=lambda k: (k[1], k[0])):
        ctx, msgid = key
        e = entries[key]
        text += "\n"
        for n in e["notes"]:
            text += "#. %s\n" % n
        text += "#: %s\n" % " ".join(e["refs"])
        if e["cfmt"]:
            text += "#, c-format\n"
        if ctx:
            text += "msgctxt %s\n" % quote(ctx)
        text += "msgid %s\nmsgstr \"\"\n" % quote(msgid)
    code = code_pot(root)
    if code:
        # msgcat joins the two, merging a text both have into one entry.
        with tempfile.TemporaryDirectory() as tmp:
            a, b = os.path.join(tmp, "scenes.pot"), os.path.join(tmp, "code.pot")
            open(a, "w", encoding="utf-8").write(text)
            open(b, "w", encoding="utf-8").write(HEADER + "\n" + code)
            text = subprocess.run(["msgcat", "--sort-output", "--add-location=file", "--to-code=UTF-8", a, b],
                                  check=True, capture_output=True, text=True).stdout
    return text


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    ap.add_argument("--check", action="store_true")
    args = ap.parse_args()
    root = os.path.abspath(args.root)
    pot = os.path.join(root, "po", "mimicat.pot")
    fresh = template(root)
    if args.check:
        old = open(pot, encoding="utf-8").read() if os.path.exists(pot) else ""
        ok = True
        if old != fresh:
            print("po/mimicat.pot is out of date with the scenes and the code: run tools/i18n/extract.py",
                  file=sys.stderr)
            ok = False
        listed = set()
        with open(os.path.join(root, "po", "languages.txt"), encoding="utf-8") as f:
            for line in f:
                if line.strip() and not line.lstrip().startswith("#"):
                    listed.add(line.split()[0])
        catalogs = {os.path.basename(p)[:-3] for p in glob.glob(os.path.join(root, "po", "*.po"))}
        for code in sorted(listed - catalogs - {"en"}):
            print("po/languages.txt lists %s, which has no po/%s.po" % (code, code), file=sys.stderr)
            ok = False
        for code in sorted(catalogs - listed):
            print("po/%s.po is not in po/languages.txt" % code, file=sys.stderr)
            ok = False
        return 0 if ok else 1
    with open(pot, "w", encoding="utf-8") as f:
        f.write(fresh)
    print("wrote po/mimicat.pot")
    for po in sorted(glob.glob(os.path.join(root, "po", "*.po"))):
        subprocess.run(["msgmerge", "--quiet", "--update", "--backup=none", "--no-fuzzy-matching",
                        "--add-location=file", po, pot], check=True)
        print("updated", os.path.relpath(po, root))
    return 0


if __name__ == "__main__":
    sys.exit(main())
