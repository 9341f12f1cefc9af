#!/usr/bin/env python3
"""Checks that every file made, replaced, renamed or removed inside a target goes through
the one door (TargetFolder, core/targetfolder.h).

Usage: checkdoor.py <src folder>

A call that writes, renames or removes a file by its path (rename, unlink, their *at forms,
an open with O_CREAT, QSaveFile, QFile::remove or rename, removeRecursively, and the writers
of a chosen file, writeFileAtomically and writeFilesAtomically) may stand only in the door
itself and in the places listed in ALLOWED, each for a file that is no target's: the file
the operator named in a chooser (Save, Save As, Print to PDF, the CSV, whose link is
honoured) or a file of the program's own folders. Each place is allowed its number of such
calls, so a new one in it is found as well. Every call found elsewhere, or beyond its
number, is printed with its file and line; the exit status is then 1.
"""

import re
import sys
from pathlib import Path

CALL = re.compile(
    r"::rename\s*\(|std::rename\s*\(|\brenameat2?\s*\(|::unlink\s*\(|\bunlinkat\s*\(|\bO_CREAT\b"
    r"|\bQSaveFile\b|QFile::remove\s*\(|QFile::rename\s*\(|\.removeRecursively\s*\("
    r"|\bwriteFilesAtomically\s*\(|\bwriteFileAtomically\s*\(|\bcreateFileAt\s*\(|\bmkdtemp\s*\("
    r"|(?<![\w:])(?:::)?remove\s*\(\s*QFile::encodeName")

# The door, and the writer of a file the operator chose.
DOOR = {"core/targetfolder.cpp", "core/targetfolder.h", "core/safefile.cpp", "core/safefile.h"}

# file -> (calls allowed, why the file is no target's)
ALLOWED = {
    "core/folders.cpp": (8, "the program's own folders and its lock file"),
    "core/mediumwrite.h": (1, "the document commands: the file chosen in Save, Save As, the CSV, Print to PDF"),
    "controls/barcodeini.cpp": (1, "a project's Save: the project's own folder"),
    "controls/bcffile.cpp": (1, "a playlist's or project's Save"),
    "deploy/deployrun.cpp": (2, "the staging folder made in the program's own folder, and its removal"),
    "deploy/generatedfiles.cpp": (1, "a project's Save, when no door is given"),
    "media/movieplayer.cpp": (1, "the preview's own temporary file"),
    "media/previewgroup.cpp": (1, "the media details' report in the program's own folder"),
    "playerconfig/usbupdatefiles.cpp": (4, "the settings' Apply into the project's own folder"),
    "playerconfig/virizufile.cpp": (1, "the settings' Apply into the project's own folder"),
    "playerfiles/playerfilespage.cpp": (2, "the login files in the program's own folder"),
    "playerfiles/uploadrun.cpp": (2, "the upload's staging in the program's own folder"),
    "playlistfile/playlistfile.cpp": (1, "a playlist's Save and Save As, when no door is given"),
    "project/options.cpp": (1, "options.dat in the home"),
    "project/projectfile.cpp": (1, "the project's Save and Save As"),
    "schedule/schedulefile.cpp": (1, "a project's Save"),
}

COMMENT = re.compile(r"//.*$")


def main():
    src = Path(sys.argv[1])
    faults = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in {".h", ".cpp"}:
            continue
        name = path.relative_to(src).as_posix()
        if name in DOOR:
            continue
        found = []
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            if CALL.search(COMMENT.sub("", line)):
                found.append((number, line.strip()))
        allowed = ALLOWED.get(name, (0, ""))[0]
        if len(found) > allowed:
            for number, line in found:
                faults.append(f"{name}:{number}: {line}")
            if allowed:
                faults.append(f"{name}: {len(found)} such calls, {allowed} allowed ({ALLOWED[name][1]})")
    for name in ALLOWED:
        if not (src / name).exists():
            faults.append(f"{name}: listed as allowed, but there is no such file")
    for fault in faults:
        print(fault)
    if faults:
        print("Files inside a target are made, replaced, renamed and removed through TargetFolder "
              "(core/targetfolder.h) alone.")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
