#!/usr/bin/env python3
"""The browser build as the web measures pages: Lighthouse 12.2.3 (npm, on Node 20) against the
build served by serve.py, headless Chromium with Lighthouse's mobile emulation, several runs.

Prints each run's category scores (performance, accessibility, best practices, SEO) and
metrics, the audits that fell short, and the medians. Two kinds of run: `simulate` (Lighthouse's
default: the page loads at full speed and the metrics are worked out for its simulated slow 4G
network and a 4x slower CPU) and `devtools` (the same network and CPU applied for real, so the
moment the game draws its first picture, the page's mark "mimicat-first-frame", is the time a
phone on that network would see). Performance and timings vary with the machine's load: read
them as measures, not verdicts.

Usage: bench/lighthouse.py [--web build/web/app] [--runs 3] [--keep DIR]
Needs Debian's nodejs and npm; installs lighthouse@12.2.3 under build/lighthouse the first time.
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
VERSION = "12.2.3"
PREFIX = os.path.join(ROOT, "build", "lighthouse")
CLI = os.path.join(PREFIX, "node_modules", "lighthouse", "cli", "index.js")
CATEGORIES = ["performance", "accessibility", "best-practices", "seo"]
METRICS = [("first-contentful-paint", "FCP"), ("largest-contentful-paint", "LCP"),
           ("total-blocking-time", "TBT"), ("speed-index", "SI"), ("cumulative-layout-shift", "CLS")]
MARK = "mimicat-first-frame"


def ensure_lighthouse():
    installed = os.path.join(PREFIX, "node_modules", "lighthouse", "package.json")
    if os.path.exists(installed):
        with open(installed) as f:
            if json.load(f).get("version") == VERSION:
                return
    if not shutil.which("npm") or not shutil.which("node"):
        sys.exit("lighthouse.py: needs Debian's nodejs and npm (apt-get install nodejs npm)")
    os.makedirs(PREFIX, exist_ok=True)
    subprocess.run(["npm", "i", "-E", f"lighthouse@{VERSION}", "--prefix", PREFIX, "--no-audit", "--no-fund"],
                   check=True)


def serve(web):
    proc = subprocess.Popen([sys.executable, os.path.join(ROOT, "scripts", "web", "serve.py"), web,
                             "--port", "0", "--quiet"], stdout=subprocess.PIPE, text=True)
    line = proc.stdout.readline().split()
    if len(line) != 2 or line[0] != "serving":
        proc.kill()
        sys.exit("lighthouse.py: the web server did not start")
    return proc, line[1]


def run_once(url, method, out):
    chrome = os.environ.get("MIMICAT_CHROMIUM") or shutil.which("chromium") or "chromium"
    flags = "--headless=new --enable-unsafe-swiftshader --use-angle=swiftshader --disable-gpu-vsync"
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        flags += " --no-sandbox"
    subprocess.run(["node", CLI, url, f"--chrome-path={chrome}", f"--chrome-flags={flags}",
                    f"--throttling-method={method}", "--output=json", f"--output-path={out}", "--quiet",
                    "--max-wait-for-load=90000", "--only-categories=" + ",".join(CATEGORIES)], check=True)
    with open(out) as f:
        return json.load(f)


def figures(report):
    audits = report["audits"]
    got = {c: round(report["categories"][c]["score"] * 100) for c in CATEGORIES}
    for key, short in METRICS:
        got[short] = audits[key].get("numericValue")
    items = (audits.get("user-timings", {}).get("details") or {}).get("items", [])
    got["first frame"] = next((i["startTime"] for i in items if i.get("name") == MARK), None)
    # Audits that count towards a score and fell short (not the informative ones).
    short = []
    for c in CATEGORIES[1:]:
        for ref in report["categories"][c]["auditRefs"]:
            a = audits[ref["id"]]
            if ref.get("weight", 0) > 0 and a.get("score") is not None and a["score"] < 1:
                short.append(f"{c}: {ref['id']}")
    got["short"] = short
    return got


def show(name, rows):
    print(f"\n{name}:")
    for i, r in enumerate(rows, 1):
        metrics = "  ".join(f"{k} {r[k]:.0f} ms" if k != "CLS" else f"CLS {r[k]:.3f}"
                            for _, k in METRICS if r.get(k) is not None)
        frame = f"  first frame {r['first frame']:.0f} ms" if r["first frame"] is not None else ""
        print(f"  run {i}: " + "  ".join(f"{c} {r[c]}" for c in CATEGORIES) + f"  |  {metrics}{frame}")
    med = {k: statistics.median([r[k] for r in rows if r.get(k) is not None])
           for k in CATEGORIES + [s for _, s in METRICS] + ["first frame"] if any(r.get(k) is not None for r in rows)}
    print("  median: " + "  ".join(f"{k} {v:.3f}" if k == "CLS" else f"{k} {v:.0f}" for k, v in med.items()))
    fell = sorted({s for r in rows for s in r["short"]})
    if fell:
        print("  short of full marks: " + ", ".join(fell))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--web", default=os.path.join(ROOT, "build", "web", "app"))
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--methods", default="simulate,devtools")
    ap.add_argument("--keep", help="a folder for the JSON reports")
    a = ap.parse_args()
    ensure_lighthouse()
    proc, url = serve(a.web)
    try:
        with tempfile.TemporaryDirectory() as tmp:
            out_dir = a.keep or tmp
            os.makedirs(out_dir, exist_ok=True)
            for method in a.methods.split(","):
                rows = [figures(run_once(url, method, os.path.join(out_dir, f"{method}-{i}.json")))
                        for i in range(a.runs)]
                show(f"Lighthouse {VERSION}, mobile, throttling {method}", rows)
    finally:
        proc.terminate()
        proc.wait(timeout=10)
    return 0


if __name__ == "__main__":
    sys.exit(main())
