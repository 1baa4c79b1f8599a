#!/usr/bin/env python3
"""Finds the source files that cannot share a unity batch (cmake/KavoUnity.cmake).

In a unity build a batch of sources is one translation unit, so a name that a
file keeps to itself (anonymous namespace, file-scope static, a macro it
defines) meets every later file of its batch, as do the names a file-scope
`using namespace` brings in. Two files that define the same internal name fail
to compile together, or a call silently picks the other file's overload; an
internal name that another file uses for something else can change what that
file's code means. The compiler reports the redefinitions, not the silent
changes.

This lists, per target, the pairs of files still in batches that meet in one
of these ways, and suggests files to add to the exclusions; it also lists
excluded files that meet no other file any more and could return to the
batches. It reads the names each file declares with clang's declaration list
(clang++-14 -Xclang -ast-list), so it over-reports: a local variable that
shares another file's internal name counts. Needs a build folder configured
without KAVO_UNITY (its compile_commands.json lists every source).

    scripts/unity_clashes.py [BUILD_DIR] [-j JOBS] [--why]

Exits 1 when a pair is found.
"""
import argparse
import collections
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ANON = "(anonymous namespace)::"


def exclusions():
    # The cmake list alternates a target name with the sources it excludes.
    text = open(os.path.join(ROOT, "cmake", "KavoUnity.cmake")).read()
    body = text.split("set(exclusions", 1)[1].split("\n  )", 1)[0]
    result, target = collections.defaultdict(set), None
    for line in body.splitlines():
        word = line.split("#", 1)[0].strip()
        if not word:
            continue
        if word.endswith(".cpp"):
            result[target].add(word)
        else:
            target = word
    return result


def declared_names(entry):
    args = shlex.split(entry["command"])
    flags, i = [], 0
    while i < len(args):
        if args[i] == "-isystem":
            flags += args[i:i + 2]
            i += 2
            continue
        if args[i].startswith(("-I", "-D")):
            flags.append(args[i])
        i += 1
    out = subprocess.run(["clang++-14", "-std=c++20", "-fsyntax-only", "-Xclang", "-ast-list", *flags, entry["file"]],
                         cwd=entry["directory"], capture_output=True, text=True)
    if out.returncode != 0:
        sys.stderr.write(f"clang could not read {entry['file']}:\n{out.stderr[:2000]}")
    return out.stdout.splitlines()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", nargs="?", default=os.path.join(ROOT, "build"))
    parser.add_argument("-j", "--jobs", type=int, default=os.cpu_count())
    parser.add_argument("--why", action="store_true", help="also list the names each excluded file shares")
    options = parser.parse_args()

    entries = json.load(open(os.path.join(options.build, "compile_commands.json")))
    if any("/Unity/" in e["file"] for e in entries):
        sys.exit("configure the build folder without KAVO_UNITY: its compile_commands.json lists batches, not sources")
    sources = {}
    for e in entries:
        target = re.search(r"CMakeFiles/([^/]+)\.dir/", e["output"] if "output" in e else e["command"]).group(1)
        sources[(target, os.path.relpath(e["file"], ROOT))] = e
    with concurrent.futures.ThreadPoolExecutor(options.jobs) as pool:
        lists = dict(zip(sources, pool.map(declared_names, sources.values())))

    internal, used, macros, namespaces = {}, {}, {}, collections.defaultdict(set)
    for key, lines in lists.items():
        own, other = set(), set()
        for line in (l.strip() for l in lines):
            if line.startswith(ANON):
                name = line[len(ANON):]
                if name and "::" not in name and not name.startswith("("):
                    own.add(name)
            elif line and not line.startswith("("):
                parts = line.split("::")
                if len(parts) == 1:
                    other.add(line)
                elif len(parts) == 2:
                    namespaces[parts[0]].add(parts[1])
        text = open(os.path.join(ROOT, key[1]), errors="replace").read()
        own |= set(re.findall(r"^static\b[^;{(=]*?\b([A-Za-z_]\w*)\s*[(=\[{;]", text, re.M))
        internal[key], used[key] = own, other
        macros[key] = (set(re.findall(r"^\s*#\s*define\s+([A-Za-z_]\w*)", text, re.M))
                       - set(re.findall(r"^\s*#\s*undef\s+([A-Za-z_]\w*)", text, re.M)))
    # A file-scope using-directive lends the namespace's names to later files.
    lent = {}
    for key in lists:
        text = open(os.path.join(ROOT, key[1]), errors="replace").read()
        lent[key] = {n for ns in re.findall(r"^using namespace ([\w:]+);", text, re.M) for n in namespaces.get(ns, ())}

    excluded = exclusions()
    targets = collections.defaultdict(list)
    for target, path in lists:
        targets[target].append(path)
    clashes = 0
    for target, paths in sorted(targets.items()):
        edges = collections.defaultdict(set)
        texts = {p: open(os.path.join(ROOT, p), errors="replace").read() for p in paths}
        for a in paths:
            mine = internal[(target, a)] | lent[(target, a)]
            for b in paths:
                if a == b:
                    continue
                met = mine & (internal[(target, b)] | used[(target, b)])
                met |= {m for m in macros[(target, a)] if re.search(rf"\b{m}\b", texts[b])}
                if met:
                    edges[tuple(sorted((a, b)))] |= met
        batched = {p for p in paths if p not in excluded[target]}
        live = {pair: names for pair, names in edges.items() if set(pair) <= batched}
        for (a, b), names in sorted(live.items()):
            print(f"{target}: {a} and {b}: {' '.join(sorted(names))}")
        # Greedy cover: exclude the file in most of the remaining pairs.
        left, add = set(live), []
        while left:
            count = collections.Counter(p for pair in left for p in pair)
            pick = max(sorted(count), key=count.__getitem__)
            add.append(pick)
            left = {pair for pair in left if pick not in pair}
        if add:
            print(f"{target}: exclude {' '.join(sorted(add))}")
        clashes += len(live)
        for path in sorted(excluded[target] & set(paths)):
            if options.why:
                names = set().union(*(n for pair, n in edges.items() if path in pair))
                print(f"{target}: {path} (excluded): {' '.join(sorted(names))}")
            if not any(path in pair for pair in edges):
                print(f"{target}: {path} meets no other file; it could return to the batches")
    return 1 if clashes else 0


if __name__ == "__main__":
    sys.exit(main())
