#!/usr/bin/env python3
"""Checks that no file under src/ includes a header of a layer above its own.

Usage: checklayers.py <src folder> [<list of marlow2_core's files>]

Each folder under src/ belongs to one layer (LAYERS, lowest first, docs/architecture.md); a
file may include the headers of its own layer and of the layers below. The files directly in
src/ (main.cpp) stand above every layer. Given the list of the files of marlow2_core (one
absolute path a line), a file of that library may include only headers listed there too:
the windows' library stands above it. Every include that runs up a layer is printed with its
file and line, and so is a folder that belongs to no layer; the exit status is then 1.
"""

import re
import sys
from pathlib import Path

LAYERS = [
    ("core", {"core"}),
    ("ui", {"ui"}),
    ("subsystems", {"app", "bundle", "controls", "datalog", "deploy", "media", "network",
                    "playerconfig", "playerfiles", "playlist", "playlistfile", "project",
                    "schedule"}),
]

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')
SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc"}


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__.splitlines()[2])
    src = Path(sys.argv[1]).resolve()
    core_library = None
    if len(sys.argv) == 3:
        core_library = {Path(line.strip()).resolve().relative_to(src)
                        for line in Path(sys.argv[2]).read_text().splitlines()
                        if line.strip() and Path(line.strip()).resolve().is_relative_to(src)}
    layer_of = {folder: index for index, (_, folders) in enumerate(LAYERS) for folder in folders}
    folders = {p.name for p in src.iterdir() if p.is_dir()}
    faults = [f"src/{name}/: the folder is in no layer (LAYERS in {Path(__file__).name})"
              for name in sorted(folders - layer_of.keys())]

    for path in sorted(p for p in src.rglob("*") if p.suffix in SOURCE_SUFFIXES):
        relative = path.relative_to(src)
        own = layer_of.get(relative.parts[0], len(LAYERS)) if len(relative.parts) > 1 else len(LAYERS)
        in_core_library = core_library is not None and relative in core_library
        with open(path, encoding="utf-8", errors="replace") as lines:
            for number, line in enumerate(lines, 1):
                match = INCLUDE.match(line)
                if not match or "/" not in match.group(1):
                    continue
                included = match.group(1)
                target = layer_of.get(included.split("/")[0])
                if target is None:
                    continue
                where = f"src/{relative}:{number}: includes {included}"
                if target > own:
                    faults.append(f"{where}: {LAYERS[own][0]} may not include {LAYERS[target][0]}")
                elif in_core_library and Path(included) not in core_library:
                    faults.append(f"{where}: a file of marlow2_core may include only its headers")

    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) run up a layer; layers, lowest first: "
              + " < ".join(name for name, _ in LAYERS) + ", and marlow2_core < marlow2_gui")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
