#!/usr/bin/env python3
"""Checks that no module under src/ includes a module above it.

The layers are read from the module graph in README.md's "Layout" section (its first fenced
block, top layer first, one line per layer: module folders, " — ", a description that may go on
in indented lines), so the drawing and the check cannot drift apart. A module may include itself
and the modules of the layers below its own; modules of one layer know nothing of each other.
Every folder under src/ must belong to a module of the graph, and every module of the graph must
exist.

Usage: check-includes.py [repository root]   (default: the repository holding this script)
Prints each violation as path:line and exits 1 when there is one.
"""
import pathlib
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+(?:"([^"]+)"|<([^>]+)>)')
SOURCE_SUFFIXES = {".c", ".cpp", ".h", ".hpp"}


def read_layers(readme):
    """The module graph's layers, top first, each a list of module folders."""
    section = re.search(r"^## Layout\n(.*?)(?=^## |\Z)", readme, re.M | re.S)
    block = section and re.search(r"^```[^\n]*\n(.*?)^```", section.group(1), re.M | re.S)
    if not block:
        raise ValueError("README.md has no module graph (a fenced block in its Layout section)")
    layers = []
    for line in block.group(1).splitlines():
        if not line.strip() or line[0].isspace():
            continue  # a blank line or a description going on
        modules, separator, _ = line.partition(" — ")
        if not separator or not modules.split():
            raise ValueError(f"module graph line is not 'modules — description': {line!r}")
        layers.append(modules.split())
    return layers


def module_of(path, modules):
    """The longest module folder that holds `path` (a path relative to src/), or None."""
    owners = [m for m in modules if path == m or path.startswith(m + "/")]
    return max(owners, key=len, default=None)


def module_header(include, src):
    """The header an include line names in some module's folder, or None."""
    if not include:
        return None
    quoted, angled = include.groups()
    if quoted:  # without a folder: a header beside the file, or a generated one
        return quoted if "/" in quoted else None
    return angled if (src / angled).is_file() else None  # else a library's


def check(root):
    """Every violation under root/src as text, in file order."""
    layers = read_layers((root / "README.md").read_text(encoding="utf-8"))
    rank = {}
    problems = []
    for height, layer in enumerate(reversed(layers)):
        for module in layer:
            if module in rank:
                problems.append(f"README.md: module {module} is drawn twice")
            rank[module] = height
            if not (root / "src" / module).is_dir():
                problems.append(f"README.md: module {module} has no folder src/{module}")

    src = root / "src"
    for file in sorted(p for p in src.rglob("*") if p.suffix in SOURCE_SUFFIXES):
        relative = file.relative_to(src).as_posix()
        source = module_of(str(pathlib.PurePosixPath(relative).parent), rank)
        if source is None:
            problems.append(f"src/{relative}: its folder is in no layer of the module graph")
            continue
        for number, line in enumerate(file.read_text(encoding="utf-8").splitlines(), 1):
            header = module_header(INCLUDE.match(line), src)
            if header is None:
                continue
            target = module_of(str(pathlib.PurePosixPath(header).parent), rank)
            where = f"src/{relative}:{number}"
            if target is None:
                problems.append(f"{where}: {header} is in no module of the module graph")
            elif target != source and rank[target] >= rank[source]:
                problems.append(f"{where}: {source} includes {target}, which is not below it")
    return problems


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    try:
        problems = check(root)
    except ValueError as unreadable:
        problems = [str(unreadable)]
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
