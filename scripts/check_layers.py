#!/usr/bin/env python3
"""Checks every #include of the source tree against the layers in layers.rules and the library
graph CMake writes, and fails on one that points the wrong way.

Usage: check_layers.py ROOT [--rules FILE] [--graph FILE] [--stamp FILE] [--depfile FILE]

ROOT is the source tree; --rules defaults to ROOT/layers.rules. With --graph (written by the
configure step) it also checks that each library links what its files include, and links
nothing its rule does not allow. --stamp is touched on success, --depfile lists what was read
(for the build's dependency tracking). Errors are printed one a line, compiler style; the exit
code is 1 when there was one. Standard library only.
"""
import argparse
import fnmatch
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')


class Rules:
    """The parsed rules file: folder rules, outside libraries' headers, exceptions."""

    def __init__(self, path, shown):
        self.path = shown  # as errors name it
        self.folders = {}  # folder -> (line, [targets], [groups], anything)
        self.groups = {}  # group name -> (line, [patterns])
        self.exceptions = []  # (line, file, header)
        self.errors = []
        self._last = None  # the rule an indented line goes on with
        self._reach = {}
        with open(path, encoding="utf-8") as f:
            for number, raw in enumerate(f, 1):
                text = raw.split("#", 1)[0]
                if text[:1].isspace() and text.strip() and self._last:
                    self._add(self._last, text.split())
                else:
                    self._parse(number, text.strip())
        for folder, (line, _, groups, _) in self.folders.items():
            for g in groups:
                if g not in self.groups:
                    self.errors.append(f"{shown}:{line}: error: {folder} names [{g}], which no line defines")

    def _parse(self, number, line):
        if not line:
            return
        where = f"{self.path}:{number}"
        if line.startswith("to go:"):
            parts = line[len("to go:"):].split("->")
            if len(parts) != 2 or not parts[0].strip() or not parts[1].strip():
                self.errors.append(f"{where}: error: an exception reads 'to go: FILE -> HEADER'")
                return
            self.exceptions.append((number, parts[0].strip(), parts[1].strip()))
        elif line.startswith("["):
            m = re.match(r"\[([\w-]+)\]\s+(.+)$", line)
            if not m:
                self.errors.append(f"{where}: error: a group reads '[name] PATTERN...'")
                return
            self.groups[m.group(1)] = (number, m.group(2).split())
        elif ":" in line:
            folder, _, rest = line.partition(":")
            folder = folder.strip().strip("/")
            if folder in self.folders:
                self.errors.append(f"{where}: error: {folder} has a rule already (line {self.folders[folder][0]})")
                return
            self.folders[folder] = (number, [], [], False)
            self._add(folder, rest.split())
            self._last = folder
            return
        else:
            self.errors.append(f"{where}: error: not a rule, a group or an exception: {line}")
        self._last = None

    def _add(self, folder, items):
        number, targets, groups, anything = self.folders[folder]
        targets += [i.strip("/") for i in items if not i.startswith("[") and i != "*"]
        groups += [i[1:-1] for i in items if i.startswith("[") and i.endswith("]")]
        self.folders[folder] = (number, targets, groups, anything or "*" in items)

    def rule_of(self, folder):
        """The rule folder that covers `folder` (the longest that is it or holds it), or None."""
        best = None
        for key in self.folders:
            if (folder == key or folder.startswith(key + "/")) and (best is None or len(key) > len(best)):
                best = key
        return best

    def reach(self, rule):
        """The folders a rule's files may include: its own and, through them, its targets'."""
        if rule not in self._reach:
            self._reach[rule] = self._walk(rule)
        return self._reach[rule]

    def _walk(self, rule):
        reach, visited, todo, anything = {rule}, set(), [rule], False
        while todo:
            key = todo.pop()
            if key in visited:
                continue
            visited.add(key)
            _, targets, _, star = self.folders[key]
            anything = anything or star
            for t in targets:
                # A name stands for itself and every ruled folder inside it ("platform").
                reach.add(t)
                todo.extend(k for k in self.folders if k == t or k.startswith(t + "/"))
        return reach, anything

    def may_include(self, rule, header_folder):
        reach, anything = self.reach(rule)
        return anything or any(header_folder == r or header_folder.startswith(r + "/") for r in reach)

    def group_of(self, name):
        for g, (_, patterns) in self.groups.items():
            if any(fnmatch.fnmatchcase(name, p) for p in patterns):
                return g
        return None


class Graph:
    """The libraries and programs CMake builds: their sources and what each links."""

    def __init__(self, path):
        self.libraries = set()
        self.sources = {}  # target -> [files]
        self.links = {}  # target -> direct links (every kind)
        self.public = {}  # target -> links its dependents see too
        with open(path, encoding="utf-8") as f:
            for raw in f:
                fields = raw.rstrip("\n").split("\t")
                if len(fields) != 5 or raw.startswith("#"):
                    continue
                name, kind, sources, links, public = fields
                if kind.endswith("_LIBRARY"):
                    self.libraries.add(name)
                self.sources[name] = [s for s in sources.split(";") if s]
                self.links[name] = [s for s in links.split(";") if s]
                self.public[name] = [s for s in public.split(";") if s]
        self.owners = {}
        for t, files in self.sources.items():
            for s in files:
                self.owners.setdefault(s, set()).add(t)

    def _flatten(self, names):
        """Project targets among `names`, with source-less ones (link groups) seen through."""
        out, todo, seen = [], list(names), set()
        while todo:
            n = todo.pop(0)
            if n in seen or n not in self.sources:
                continue
            seen.add(n)
            if self.sources[n]:
                out.append(n)
            else:
                todo.extend(self.public[n])
        return out

    def direct(self, target):
        return self._flatten(self.links[target])

    def visible(self, target):
        """What a target's files see: itself, what it links, and what those pass on."""
        seen, todo = {target}, self.direct(target)
        while todo:
            t = todo.pop()
            if t not in seen:
                seen.add(t)
                todo.extend(self._flatten(self.public[t]))
        return seen

    def owners_of(self, path):
        """The targets a file belongs to, and whether that is certain: a source is its
        targets'; a header is its source's, else its folder's libraries'."""
        if path in self.owners:
            return self.owners[path], True
        stem, folder = os.path.splitext(path)[0], os.path.dirname(path)
        for suffix in (".cpp", ".cc"):
            if stem + suffix in self.owners:
                return self.owners[stem + suffix], True
        around = set()
        for t, files in self.sources.items():
            if any(os.path.dirname(s) == folder for s in files):
                around.add(t)
        return around, False


def source_files(root):
    """Every C++ file of the tree, relative to it; build trees and hidden folders left out."""
    found = []
    for here, dirs, files in os.walk(root):
        rel = os.path.relpath(here, root)
        dirs[:] = sorted(d for d in dirs if not d.startswith(".") and not (rel == "." and d.startswith("build"))
                         and not os.path.exists(os.path.join(here, d, "CMakeCache.txt")))
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                found.append(os.path.normpath(os.path.join(rel, name)).replace(os.sep, "/"))
    return found


def includes_of(root, path):
    """(line, kind, name) for every #include of a file."""
    out = []
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m:
                out.append((number, m.group(1), m.group(2).strip()))
    return out


def resolve(root, files, path, kind, name):
    """The tree's file an include names (as the compiler finds it from the tree's root or, for
    quotes, beside the including file), or None for an outside header."""
    if kind == '"':
        beside = os.path.normpath(os.path.join(os.path.dirname(path), name)).replace(os.sep, "/")
        if beside in files:
            return beside
    rooted = os.path.normpath(name).replace(os.sep, "/")
    return rooted if rooted in files else None


def check(root, rules, graph):
    errors = list(rules.errors)
    files = source_files(root)
    known = set(files)
    used_exceptions = set()
    exceptions = {(f, h): line for line, f, h in rules.exceptions}
    uncovered = set()
    for path in files:
        folder = os.path.dirname(path)
        rule = rules.rule_of(folder)
        if rule is None:
            if folder not in uncovered:
                uncovered.add(folder)
                errors.append(f"{path}: error: no rule in {rules.path} covers {folder or 'the root'}; give it one")
            continue
        for number, kind, name in includes_of(root, path):
            where = f"{path}:{number}"
            target = resolve(root, known, path, kind, name)
            if target is None:
                group = rules.group_of(name)
                if group and group not in rules.folders[rule][2] and not rules.folders[rule][3]:
                    errors.append(f"{where}: error: {rule} may not include <{name}>: only folders that name "
                                  f"[{group}] in {rules.path} may")
                continue
            target_folder = os.path.dirname(target)
            if not rules.may_include(rule, target_folder):
                if (path, target) in exceptions:
                    used_exceptions.add((path, target))
                else:
                    line = rules.folders[rule][0]
                    errors.append(f"{where}: error: wrong-way include: {rule} may not include {target} "
                                  f"(its rule is {rules.path}:{line})")
                    continue
            elif (path, target) in exceptions:
                errors.append(f"{rules.path}:{exceptions[(path, target)]}: error: the rules allow "
                              f"{path} -> {target} now; remove this exception")
                used_exceptions.add((path, target))
            if graph:
                errors.extend(unlinked(graph, where, path, target))
    for (path, header), line in exceptions.items():
        if (path, header) not in used_exceptions:
            errors.append(f"{rules.path}:{line}: error: {path} no longer includes {header}; remove this exception")
    if graph:
        errors.extend(upward_links(rules, graph, exceptions))
    return errors, files


def unlinked(graph, where, path, header):
    """An include of a library's header from a target that does not link that library."""
    mine, sure = graph.owners_of(path)
    theirs, certain = graph.owners_of(header)
    # A header that only programs use (a test helper) is not a library's to link.
    if not mine or not theirs or (not certain and not theirs <= graph.libraries):
        return []
    seeing = [t for t in mine if t in theirs or theirs & graph.visible(t)]
    # A header of a folder with several targets is one of theirs: one of them seeing will do.
    blind = sorted(set(mine) - set(seeing)) if sure else ([] if seeing else sorted(mine))
    return [f"{where}: error: {header} belongs to {' or '.join(sorted(theirs))}, which {t} does not link"
            for t in blind]


def upward_links(rules, graph, exceptions):
    """A link between the tree's libraries that the rules do not allow, unless an exception
    still needs it."""
    out = []
    for t in sorted(graph.sources):
        mine = {rules.rule_of(os.path.dirname(s)) for s in graph.sources[t]} - {None}
        for dep in graph.direct(t):
            for rule in sorted(mine):
                folders = {os.path.dirname(s) for s in graph.sources[dep]}
                if all(rules.may_include(rule, f) for f in folders):
                    continue
                if any(rules.rule_of(os.path.dirname(p)) == rule and os.path.dirname(h) in folders
                       for p, h in exceptions):
                    continue
                out.append(f"{rules.path}:{rules.folders[rule][0]}: error: {t} links {dep}, which {rule} "
                           f"may not use")
    return out


def main():
    ap = argparse.ArgumentParser(description="Checks the source tree's includes against its layers.")
    ap.add_argument("root")
    ap.add_argument("--rules")
    ap.add_argument("--graph")
    ap.add_argument("--stamp")
    ap.add_argument("--depfile")
    args = ap.parse_args()
    if args.depfile and not args.stamp:
        ap.error("--depfile names what --stamp depends on: give both")
    root = os.path.abspath(args.root)
    rules_path = os.path.abspath(args.rules or os.path.join(root, "layers.rules"))
    shown = os.path.relpath(rules_path, root)
    try:
        rules = Rules(rules_path, rules_path if shown.startswith("..") else shown)
    except OSError as e:
        print(f"error: cannot read the rules: {e}", file=sys.stderr)
        return 1
    graph = None
    if args.graph:
        try:
            graph = Graph(args.graph)
        except OSError as e:
            print(f"error: cannot read the library graph: {e}", file=sys.stderr)
            return 1
    errors, files = check(root, rules, graph)
    for e in errors:
        print(e, file=sys.stderr)
    if args.depfile:
        seen = [os.path.join(root, f) for f in files] + [rules_path]
        with open(args.depfile, "w", encoding="utf-8") as f:
            f.write(args.stamp.replace(" ", "\\ ") + ": " + " ".join(p.replace(" ", "\\ ") for p in seen) + "\n")
    if errors:
        print(f"{len(errors)} layer error(s); the layers are in {rules_path}", file=sys.stderr)
        return 1
    if args.stamp:
        with open(args.stamp, "w", encoding="utf-8"):
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
