#!/usr/bin/env python3
"""Checks that no file under src/ includes a header of a layer above its own.

Usage: checklayers.py <src folder> [<list of marlow2_core's files>]
       checklayers.py --self-test

Each folder under src/ belongs to one layer (LAYERS, lowest first, docs/architecture.md); a
file may include the headers of its own layer and of the layers below. The files directly in
src/ (main.cpp) stand above every layer. Given the list of the files of marlow2_core (one
absolute path a line), a file of that library may include only headers listed there too:
the windows' library stands above it. Each include is taken to the file it names, as the
compiler finds it: next to the including file first, then under src/ (one found in neither is
a system or library header). Every include that runs up a layer is printed with its
file and line, and so is a folder that belongs to no layer; the exit status is then 1.
"""

import os
import re
import sys
import tempfile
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


def resolve(src, including, included):
    """The file under src that an include names, relative to src, or None (not one of ours)."""
    for base in (including.parent, src):
        candidate = Path(os.path.normpath(base / included))
        if candidate.is_file() and candidate.is_relative_to(src):
            return candidate.relative_to(src)
    return None


def faults_in(src, core_library=None):
    layer_of = {folder: index for index, (_, folders) in enumerate(LAYERS) for folder in folders}
    folders = {p.name for p in src.iterdir() if p.is_dir()}
    faults = [f"src/{name}/: the folder is in no layer (LAYERS in {Path(__file__).name})"
              for name in sorted(folders - layer_of.keys())]

    def layer(relative):
        return layer_of.get(relative.parts[0], len(LAYERS)) if len(relative.parts) > 1 else len(LAYERS)

    for path in sorted(p for p in src.rglob("*") if p.suffix in SOURCE_SUFFIXES):
        relative = path.relative_to(src)
        own = layer(relative)
        in_core_library = core_library is not None and relative in core_library
        with open(path, encoding="utf-8", errors="replace") as lines:
            for number, line in enumerate(lines, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                included = match.group(1)
                found = resolve(src, path, included)
                if found is None:
                    continue
                target = layer(found)
                where = f"src/{relative}:{number}: includes {included}"
                if target > own:
                    above = LAYERS[target][0] if target < len(LAYERS) else "the program's own files"
                    faults.append(f"{where}: {LAYERS[own][0]} may not include {above}")
                elif in_core_library and found not in core_library:
                    faults.append(f"{where}: a file of marlow2_core may include only its headers")
    return faults


def self_test():
    """Each include that runs up a layer is found, however it is written; the rest is not."""
    cases = {
        ("core/a.cpp", '#include "../ui/dialogs.h"'): True,
        ("core/a.cpp", '#include "ui/dialogs.h"'): True,
        ("core/a.cpp", '#include "../deploy/deploypage.h"'): True,
        ("core/a.cpp", '#include "../main.h"'): True,
        ("core/sub/a.cpp", '#include "../../ui/dialogs.h"'): True,
        ("ui/a.cpp", '#include "../deploy/deploypage.h"'): True,
        ("ui/a.cpp", '#include "deploy/deploypage.h"'): True,
        ("core/a.cpp", '#include "gui.h"'): True,  # core/gui.h: not a file of marlow2_core
        ("core/a.cpp", '#include "b.h"'): False,
        ("core/a.cpp", '#include "core/b.h"'): False,
        ("core/a.cpp", '#include "../core/b.h"'): False,
        ("ui/a.cpp", '#include "../core/b.h"'): False,
        ("ui/a.cpp", '#include "dialogs.h"'): False,
        ("deploy/a.cpp", '#include "../ui/dialogs.h"'): False,
        ("deploy/a.cpp", '#include <QString>'): False,
        ("core/a.cpp", '#include <QWidget>'): False,
        ("core/a.cpp", '#include "ui_thing.h"'): False,
    }
    headers = ["core/b.h", "core/gui.h", "ui/dialogs.h", "deploy/deploypage.h", "main.h"]
    wrong = []
    with tempfile.TemporaryDirectory() as folder:
        src = Path(folder).resolve()
        for number, ((file, line), faulty) in enumerate(cases.items()):
            for header in headers:
                (src / header).parent.mkdir(parents=True, exist_ok=True)
                (src / header).touch()
            including = src / file
            including.parent.mkdir(parents=True, exist_ok=True)
            including.write_text(line + "\n")
            core_library = {Path("core/b.h"), Path("core/a.cpp"), Path("core/sub/a.cpp")}
            found = bool(faults_in(src, core_library))
            including.unlink()
            if found != faulty:
                wrong.append(f"{'missed' if faulty else 'taken for a fault'}: {line} in src/{file}")
    for fault in wrong:
        print(fault)
    return 1 if wrong else 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__.splitlines()[2])
    src = Path(sys.argv[1]).resolve()
    core_library = None
    if len(sys.argv) == 3:
        core_library = {Path(line.strip()).resolve().relative_to(src)
                        for line in Path(sys.argv[2]).read_text().splitlines()
                        if line.strip() and Path(line.strip()).resolve().is_relative_to(src)}
    faults = faults_in(src, core_library)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) run up a layer; layers, lowest first: "
              + " < ".join(name for name, _ in LAYERS) + ", and marlow2_core < marlow2_gui")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
