#!/usr/bin/env python3
"""Fails when a source file includes a header from a folder above its layer.

The layers live in docs/layers.txt (its header comment gives the format);
docs/ARCHITECTURE.md's folder table repeats them in its "may include" column,
and this script checks that the two agree, so neither drifts on its own.

Every problem is printed as "FILE:LINE: message" (or "FILE: message" when no
line applies); the exit status is 1 when there is any, 2 when the layers file
cannot be read, and 0 after a one-line summary otherwise.
"""

import argparse
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".c")
HEADER_SUFFIXES = (".h", ".hpp")
ANY = "*"
# Folders whose files are never shipped, so they may include anything and need
# no row in the architecture document.
ROWLESS_WHEN_ANY = ("tests", "bench", "fuzz")

# Quoted includes only: angle brackets name system headers, always allowed.
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"\n]+)"', re.MULTILINE)
BACKTICKED = re.compile(r"`([^`]+)`")


class Layers:
    def __init__(self):
        self.allowed = {}  # folder -> set of entries (folders, @sets, headers, "*")
        self.sets = {}  # "@name" -> set of header paths
        self.lines = {}  # folder or @set -> line number, for messages


def normalize_folder(name):
    return name.strip().rstrip("/")


def read_layers(path, shown, problems):
    layers = Layers()
    # Entries are checked once every line is read: a folder may name a folder
    # or a set declared further down.
    pending = []
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            if ":" not in line:
                problems.append(f'{shown}:{number}: expected "folder: allowed ..." or "@set: headers"')
                continue
            name, rest = line.split(":", 1)
            name = normalize_folder(name)
            entries = rest.split()
            if not name or name == ANY:
                problems.append(f"{shown}:{number}: a line without a folder or set name")
                continue
            if name in layers.lines:
                problems.append(f"{shown}:{number}: {name} is declared again (first on line {layers.lines[name]})")
                continue
            layers.lines[name] = number
            seen = set()
            for entry in entries:
                entry = entry if entry == ANY else normalize_folder(entry)
                if entry in seen:
                    problems.append(f"{shown}:{number}: {name} lists {entry} twice")
                seen.add(entry)
            if name.startswith("@"):
                layers.sets[name] = seen
            else:
                layers.allowed[name] = seen
            pending.append((number, name, seen))

    for number, name, entries in pending:
        for entry in sorted(entries):
            if name.startswith("@"):
                if entry.startswith("@") or entry == ANY or not entry.endswith(HEADER_SUFFIXES):
                    problems.append(f"{shown}:{number}: set {name} may hold only header paths, not {entry}")
            elif entry == ANY or (entry.startswith("@") and entry in layers.sets):
                continue
            elif entry.startswith("@"):
                problems.append(f"{shown}:{number}: {name} names the unknown set {entry}")
            elif entry.endswith(HEADER_SUFFIXES):
                continue  # a single header, checked below with the sets' headers
            elif entry not in layers.allowed:
                problems.append(f"{shown}:{number}: {name} names {entry}, a folder not in the layers file")
    return layers


def folder_of(path, folders):
    """The longest listed folder that contains path, or None."""
    cut = len(path)
    while True:
        cut = path.rfind("/", 0, cut)
        if cut <= 0:
            return None
        if path[:cut] in folders:
            return path[:cut]


def check_headers_exist(layers, root, shown, problems):
    # A header named by exact path allows nothing once it moves, silently; say so.
    named = []
    for name, entries in list(layers.sets.items()) + list(layers.allowed.items()):
        named += [(name, e) for e in entries if e.endswith(HEADER_SUFFIXES)]
    for name, header in sorted(named):
        where = f"{shown}:{layers.lines[name]}"
        if folder_of(header, layers.allowed) is None:
            problems.append(f"{where}: {name} names {header}, whose folder is not in the layers file")
        elif not os.path.isfile(os.path.join(root, header)):
            problems.append(f"{where}: {name} names {header}, which does not exist")
    for folder in sorted(layers.allowed):
        if not os.path.isdir(os.path.join(root, folder)):
            problems.append(f"{shown}:{layers.lines[folder]}: the folder {folder} does not exist")


def source_files(root, folders):
    # Walk whole top-level folders rather than only the listed ones, so that a
    # file in a folder nobody listed is found and reported.
    tops = sorted({f.split("/", 1)[0] for f in folders})
    for top in tops:
        start = os.path.join(root, top)
        for here, dirs, files in os.walk(start):
            dirs[:] = sorted(d for d in dirs if not d.startswith("build") and d != ".git")
            rel_here = os.path.relpath(here, root).replace(os.sep, "/")
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield f"{rel_here}/{name}"


def may_include(layers, source_folder, header, header_folder):
    if header_folder == source_folder:
        return True
    entries = layers.allowed[source_folder]
    if ANY in entries or header_folder in entries or header in entries:
        return True
    return any(header in layers.sets.get(e, ()) for e in entries if e.startswith("@"))


def check_includes(layers, root, problems):
    files = includes = 0
    for path in source_files(root, layers.allowed):
        files += 1
        folder = folder_of(path, layers.allowed)
        if folder is None:
            problems.append(f"{path}: folder not in the layers file")
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        line, counted_to = 1, 0
        file_dir = path.rsplit("/", 1)[0]
        for match in INCLUDE.finditer(text):
            includes += 1
            line += text.count("\n", counted_to, match.start())
            counted_to = match.start()
            header = match.group(1)
            if "/" not in header:
                continue
            # Quoted includes are looked up next to the including file first,
            # as the compiler does; only then from the root.
            beside = os.path.normpath(f"{file_dir}/{header}").replace(os.sep, "/")
            if os.path.isfile(os.path.join(root, beside)):
                header = beside
            target = folder_of(header, layers.allowed)
            if target is None:
                problems.append(f'{path}:{line}: includes "{header}", whose folder is not in the layers file')
            elif not may_include(layers, folder, header, target):
                problems.append(
                    f'{path}:{line}: includes "{header}" (folder {target}), which folder {folder} may not include')
    return files, includes


def table_cells(line):
    cells = line.strip()
    if cells.startswith("|"):
        cells = cells[1:]
    if cells.endswith("|"):
        cells = cells[:-1]
    return [c.strip() for c in cells.split("|")]


def find_folder_table(lines):
    """(line number of the header row, rows as (line number, cells)) or None."""
    in_section = False
    for index, line in enumerate(lines):
        if line.startswith("## "):
            in_section = line[3:].strip().lower() == "folders"
            continue
        if not in_section or not line.lstrip().startswith("|"):
            continue
        separator = lines[index + 1] if index + 1 < len(lines) else ""
        if not re.fullmatch(r"\s*\|?[\s:|-]+\|?\s*", separator) or "-" not in separator:
            continue
        header = table_cells(line)
        if header[-1].lower() != "may include":
            continue
        rows = []
        for number in range(index + 2, len(lines)):
            if not lines[number].lstrip().startswith("|"):
                break
            rows.append((number + 1, table_cells(lines[number])))
        return index + 1, rows
    return None


def check_doc(layers, doc, shown, problems):
    try:
        with open(doc, encoding="utf-8") as f:
            lines = f.read().splitlines()
    except OSError as error:
        problems.append(f"{shown}: cannot be read ({error.strerror})")
        return
    table = find_folder_table(lines)
    if table is None:
        problems.append(f'{shown}: no table under "## Folders" whose last column is "may include"')
        return
    header_line, rows = table

    # Only the layers file's own words count in the column; the rest of its
    # text (libraries, explanations) is for the reader.
    words = set(layers.allowed) | set(layers.sets) | {ANY}
    for entries in layers.allowed.values():
        words |= {e for e in entries if e.endswith(HEADER_SUFFIXES)}

    described = {}
    for number, cells in rows:
        first = BACKTICKED.search(cells[0]) if cells else None
        if first is None:
            continue
        folder = normalize_folder(first.group(1))
        if folder not in layers.allowed:
            continue
        if folder in described:
            problems.append(f"{shown}:{number}: a second row for {folder} (first on line {described[folder]})")
            continue
        described[folder] = number
        listed = {normalize_folder(t) if t != ANY else t for t in BACKTICKED.findall(cells[-1])}
        listed &= words
        expected = layers.allowed[folder]
        if listed != expected:
            differences = []
            if listed - expected:
                differences.append("the table lists " + " ".join(sorted(listed - expected))
                                   + " but the layers file does not")
            if expected - listed:
                differences.append("the layers file lists " + " ".join(sorted(expected - listed))
                                   + " but the table does not")
            problems.append(f'{shown}:{number}: the "may include" of {folder} disagrees with the layers file: '
                            + "; ".join(differences))

    for folder in sorted(layers.allowed):
        if folder in described:
            continue
        if folder in ROWLESS_WHEN_ANY and ANY in layers.allowed[folder]:
            continue
        problems.append(f"{shown}:{header_line}: the folder table has no row for {folder}")


def shown_path(path, root):
    relative = os.path.relpath(path, root)
    return path if relative.startswith("..") else relative.replace(os.sep, "/")


def main(argv):
    default_root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description="Checks that every include stays within its layer.")
    parser.add_argument("--root", default=default_root, help="the source tree (default: this repository)")
    parser.add_argument("--layers", help="the layers file (default: ROOT/docs/layers.txt)")
    parser.add_argument("--doc", help="the document whose folder table must agree (default: ROOT/docs/ARCHITECTURE.md)")
    parser.add_argument("--no-doc", action="store_true", help="skip the document check")
    args = parser.parse_args(argv)

    root = os.path.abspath(args.root)
    layers_path = args.layers or os.path.join(root, "docs", "layers.txt")
    doc_path = args.doc or os.path.join(root, "docs", "ARCHITECTURE.md")

    problems = []
    layers_shown = shown_path(layers_path, root)
    try:
        layers = read_layers(layers_path, layers_shown, problems)
    except OSError as error:
        print(f"{layers_shown}: cannot be read ({error.strerror})")
        return 2
    check_headers_exist(layers, root, layers_shown, problems)
    files, includes = check_includes(layers, root, problems)
    if not args.no_doc:
        check_doc(layers, doc_path, shown_path(doc_path, root), problems)

    for problem in problems:
        print(problem)
    if problems:
        print(f"layers: {len(problems)} problem(s) in {files} files, {includes} includes")
        return 1
    print(f"layers: {files} files, {includes} includes checked, all within their layers")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
