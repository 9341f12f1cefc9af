#!/usr/bin/env python3
"""Checks that every file or folder made, changed, renamed, linked or removed inside a target
goes through the one door (TargetFolder, core/targetfolder.h).

Usage: checkdoor.py <src folder>
       checkdoor.py --self-test

A call that writes to the file system by a path (FORMS below: through Qt, POSIX, the C
library or the C++ library, and the program's own writers of a chosen file,
writeFileAtomically and writeFilesAtomically) may stand only in the door itself and in the
places listed in ALLOWED, each for a file that is no target's: the file the operator named
in a chooser (Save, Save As, the CSV, whose link is honoured) or a file of the program's own
folders, its settings or its temporary files. Each place is allowed its number of such
calls, so a new one in it is found as well. Every call found elsewhere, or beyond its
number, is printed with its file and line; the exit status is then 1.
"""

import re
import sys
import tempfile
from pathlib import Path

# What changes the file system, by the way it is written. Each form is matched in the code
# with its comments and the texts of its literals blanked, but fopen's mode, which is read.
QT_WRITE_MODE = r"\b(?:QIODevice|QIODeviceBase|QFile|QFileDevice|QSaveFile|QTemporaryFile)\s*::\s*" \
    r"(?:WriteOnly|ReadWrite|Append|Truncate|NewOnly)\b"
FORMS = [
    # Qt
    ("a Qt file opened for writing", QT_WRITE_MODE),
    ("QSaveFile", r"\bQSaveFile\b"),
    ("QTemporaryFile", r"\bQTemporaryFile\b"),
    ("QTemporaryDir", r"\bQTemporaryDir\b"),
    ("QLockFile", r"\bQLockFile\b"),
    ("a picture or PDF written to a file", r"\bQImageWriter\b|\bsetOutputFileName\s*\("),
    ("a static QFile or QDir change",
     r"\bQ(?:File|Dir)\s*::\s*(?:remove|rename|copy|link|symLink|setPermissions|resize|moveToTrash"
     r"|mkdir|mkpath|rmdir|rmpath|removeRecursively)\s*\("),
    ("a QFile or QDir change",
     r"(?:\.|->)\s*(?:rename|mkdir|mkpath|rmdir|rmpath|removeRecursively|setPermissions|moveToTrash"
     r"|setFileTime|link)\s*\("),
    # POSIX and the C library
    ("an open for writing", r"\bO_(?:WRONLY|RDWR|APPEND|TRUNC|CREAT|TMPFILE)\b"),
    ("a POSIX change by path",
     r"(?<![\w.>])(?:::\s*)?(?:rename|renameat2?|unlink|unlinkat|rmdir|mkdir|mkdirat|mkfifo|mkfifoat"
     r"|mknod|mknodat|symlink|symlinkat|link|linkat|truncate|ftruncate|chmod|fchmod|fchmodat|lchmod"
     r"|chown|fchown|lchown|fchownat|utime|utimes|lutimes|futimes|futimesat|utimensat|futimens|creat"
     r"|mkstemp|mkstemps|mkostemp|mkostemps|mkdtemp|tmpfile|fallocate|posix_fallocate|setxattr"
     r"|lsetxattr|fsetxattr|removexattr|lremovexattr|fremovexattr)\s*\("),
    ("the C library's remove", r"(?<![\w.>])(?:std\s*)?::\s*remove\s*\((?![^;]*,)|(?<![\w.>:])remove\s*\(\s*QFile::encodeName"),
    ("std::rename", r"\bstd\s*::\s*rename\s*\("),
    ("a C stream opened for writing", r"\bf(?:re)?open\s*\((?![^;]*\"[rb]+\"\s*[,)])"),
    # The C++ library
    ("a C++ file stream for writing", r"\bstd\s*::\s*(?:w?ofstream|w?fstream|w?filebuf|basic_ofstream|basic_fstream)\b"),
    ("a std::filesystem change",
     r"\b(?:std\s*::\s*filesystem|fs)\s*::\s*(?:remove|remove_all|rename|copy|copy_file|copy_symlink"
     r"|create_directory|create_directories|create_hard_link|create_symlink|create_directory_symlink"
     r"|resize_file|permissions|last_write_time)\s*\("),
    # The program's writers of a file chosen, and the door's own calls outside it
    ("a writer of a chosen file", r"\bwriteFilesAtomically\s*\(|\bwriteFileAtomically\s*\("),
    ("the door's own call", r"\bcreateFileAt\s*\("),
]
FORMS = [(what, re.compile(pattern)) for what, pattern in FORMS]

# Members that change a file only on a file, a folder or a picture: found where the object's
# type is one of those, by its declaration in the same file or a temporary made in place.
CHANGING_MEMBERS = {
    "QFile": "remove|copy|resize|open",
    "QSaveFile": "remove|copy|resize|open",
    "QTemporaryFile": "remove|copy|resize|open",
    "QFileDevice": "remove|copy|resize|open",
    "QDir": "remove",
    "QImage": "save",
    "QPixmap": "save",
    "QPicture": "save",
}
DECLARED = re.compile(r"\b(" + "|".join(CHANGING_MEMBERS) + r")\b\s*(?:const\s*)?[&*]?\s*(\w+)\s*(?=[;,=({)\[])")
TEMPORARY = re.compile(r"\b(" + "|".join(CHANGING_MEMBERS) + r")\s*(?:\((?:[^()]|\([^()]*\))*\)|\{[^{}]*\})"
                       r"\s*\.\s*(\w+)\s*\(")
# Devices that are no file: their opens and modes write nothing to the file system.
NOT_FILES = re.compile(r"\b(?:QBuffer|QProcess|QTcpSocket|QUdpSocket|QSslSocket|QLocalSocket|QAbstractSocket"
                       r"|QSerialPort|QNetworkReply)\b\s*[&*]?\s*(\w+)\s*(?=[;,=({)\[])")
OPEN_RECEIVER = re.compile(r"(\w+)\s*(?:\.|->)\s*open\s*\(")

# The door, and the writer of a file the operator chose.
DOOR = {"core/targetfolder.cpp", "core/targetfolder.h", "core/safefile.cpp", "core/safefile.h"}

# file -> (calls allowed, why the file is no target's)
ALLOWED = {
    "bundle/bundlewindow.cpp": (1, "an import's content, playlist or project folder in the home, made when missing: the folder "
                                   "chosen for the copy itself, nothing inside it"),
    "core/folders.cpp": (12, "the program's own folders, its lock file, and the removal of ended programs' folders"),
    "core/mediumwrite.h": (1, "the document commands: the file chosen in Save, Save As, the CSV"),
    "controls/barcodeini.cpp": (1, "a project's Save: the project's own folder"),
    "controls/bcffile.cpp": (1, "a playlist's or project's Save"),
    "deploy/deployrun.cpp": (2, "the staging folder made in the program's own folder, and its removal"),
    "deploy/generatedfiles.cpp": (1, "a project's Save, when no door is given"),
    "media/movieplayer.cpp": (3, "the preview's own temporary file, made and unlinked in the program's own folder"),
    "media/previewgroup.cpp": (1, "the media details' report in the program's own folder"),
    "playerconfig/usbupdatefiles.cpp": (4, "the settings' Apply into the project's own folder"),
    "playerconfig/virizufile.cpp": (1, "the settings' Apply into the project's own folder"),
    "playerfiles/ftplocalfile.cpp": (1, "the download's chosen folder, made with the folders above it when missing: the "
                                        "folder chosen itself, taken as chosen, nothing inside it"),
    "playerfiles/playerfilespage.cpp": (2, "the login files in the program's own folder"),
    "playerfiles/uploadrun.cpp": (3, "the upload's staging in the program's own folder"),
    "playlistfile/playlistfile.cpp": (1, "a playlist's Save and Save As, when no door is given"),
    "project/options.cpp": (1, "options.dat in the home"),
    "project/projectfile.cpp": (1, "the project's Save and Save As"),
    "project/projectrules.cpp": (1, "a new project's own folder in the home"),
    "schedule/schedulefile.cpp": (1, "a project's Save"),
    "ui/folderchooser.cpp": (1, "the chooser's New Folder, made where the operator asks before anything is chosen"),
}

SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc"}
COMMENTS = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)
LITERALS = re.compile(r'"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'')
FOPEN_MODE = re.compile(r'\bf(?:re)?open\s*\(')


def blank(match):
    # Keeps the line numbers and the columns.
    return re.sub(r"[^\n]", " ", match.group(0))


def without_comments(code):
    # Literals are kept (fopen's mode is read); a comment's text goes.
    return COMMENTS.sub(lambda m: m.group(0) if m.group(0)[0] in "\"'" else blank(m), code)


def statement_start(code, position):
    return max(code.rfind(c, 0, position) for c in ";{}") + 1


def calls_in(text):
    """The (line, what) of every call in a source's text that writes to the file system."""
    code = without_comments(text)
    bare = LITERALS.sub(lambda m: m.group(0)[0] + " " * (len(m.group(0)) - 2) + m.group(0)[-1]
                        if len(m.group(0)) >= 2 else m.group(0), code)
    found = []

    def add(position, what):
        found.append((bare.count("\n", 0, position) + 1, what))

    devices = {match.group(1) for match in NOT_FILES.finditer(bare)}
    for what, pattern in FORMS:
        source = code if what == "a C stream opened for writing" else bare
        for match in pattern.finditer(source):
            if what == "a Qt file opened for writing":
                # A mode writes only in a file's open (a socket is connected in one too).
                opens = list(OPEN_RECEIVER.finditer(bare, statement_start(bare, match.start()), match.start()))
                if not opens or opens[-1].group(1) in devices:
                    continue
            add(match.start(), what)
    names = {}
    for match in DECLARED.finditer(bare):
        names[match.group(2)] = match.group(1)
    for name, kind in names.items():
        member = re.compile(r"\b" + re.escape(name) + r"\s*(?:\.|->)\s*(?:" + CHANGING_MEMBERS[kind] + r")\s*\(")
        for match in member.finditer(bare):
            if match.group(0).rstrip("( ").endswith("open"):
                # An open is found by its mode (QT_WRITE_MODE) unless the mode is a value.
                rest = bare[match.start():bare.find(";", match.start())]
                if re.search(r"\bReadOnly\b", rest) or re.search(QT_WRITE_MODE, rest):
                    continue
            add(match.start(), f"a {kind} change")
    for match in TEMPORARY.finditer(bare):
        if re.fullmatch(CHANGING_MEMBERS[match.group(1)], match.group(2)) and match.group(2) != "open":
            add(match.start(), f"a {match.group(1)} change")
    return sorted(set(found))


def faults_in(src):
    faults = []
    for path in sorted(p for p in src.rglob("*") if p.suffix in SOURCE_SUFFIXES):
        name = path.relative_to(src).as_posix()
        if name in DOOR:
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        lines = text.splitlines()
        found = calls_in(text)
        allowed = ALLOWED.get(name, (0, ""))[0]
        if len(found) > allowed:
            for number, what in found:
                faults.append(f"{name}:{number}: {what}: {lines[number - 1].strip()}")
            if allowed:
                faults.append(f"{name}: {len(found)} such calls, {allowed} allowed ({ALLOWED[name][1]})")
    for name in ALLOWED:
        if not (src / name).exists():
            faults.append(f"{name}: listed as allowed, but there is no such file")
    return faults


# Each form by which a file or folder is made, changed, renamed, linked or removed, and code
# that writes nothing to the file system.
WRITES = [
    'QFile f(path); f.open(QIODevice::WriteOnly);',
    'QFile f(path); f.open(QIODevice::WriteOnly | QIODevice::Truncate);',
    'QFile f(path); f.open(QIODevice::ReadWrite);',
    'QFile f(path); f.open(QIODevice::Append);',
    'QFile f(path); f.open(QFile::WriteOnly);',
    'QFile f(path); f.open(QIODeviceBase::NewOnly);',
    'QFile f(path); f.open(mode);',
    'QFile *f = new QFile(path);\nf->open(openMode);',
    'QFile f;\nif (!f.open(fd,\n        QIODevice::WriteOnly)) {}',
    'QSaveFile *out = file(); out->open(QIODevice::WriteOnly);',
    'QSaveFile f(path);',
    'QTemporaryFile f;',
    'QTemporaryDir d;',
    'QLockFile lock(path);',
    'QImageWriter writer(path);',
    'printer.setOutputFileName(path);',
    'QImage image(4, 4, QImage::Format_RGB32); image.save(path);',
    'QPixmap picture; picture.save(path, "PNG");',
    'QFile::remove(path);',
    'QFile::rename(from, to);',
    'QFile::copy(from, to);',
    'QFile::link(from, to);',
    'QFile::setPermissions(path, QFileDevice::ReadOwner);',
    'QFile::resize(path, 0);',
    'QFile::moveToTrash(path);',
    'QFile f(path); f.rename(to);',
    'QFile f(path); f.remove();',
    'QFile f(path); f.copy(to);',
    'QFile f(path); f.link(to);',
    'QFile f(path); f.resize(0);',
    'QFile f(path); f.setPermissions(QFileDevice::ReadOwner);',
    'QFile f(path); f.setFileTime(when, QFileDevice::FileModificationTime);',
    'QFile f(path); f.moveToTrash();',
    'QFile(path).remove();',
    'QDir dir(path); dir.rename(a, b);',
    'QDir dir(path); dir.remove(name);',
    'QDir dir(path); dir.mkdir(name);',
    'QDir dir(path); dir.mkpath(name);',
    'QDir dir(path); dir.rmdir(name);',
    'QDir dir(path); dir.rmpath(name);',
    'QDir(path).removeRecursively();',
    'QDir().mkpath(path);',
    'QDir(path).remove(name);',
    'void f(const QDir &folder) { folder.remove(name); }',
    'int fd = ::open(name, O_WRONLY | O_TRUNC);',
    'int fd = open(name, O_RDWR);',
    'int fd = ::open(name, O_APPEND | O_WRONLY);',
    'int fd = ::openat(dirfd, name, O_CREAT | O_EXCL, 0644);',
    'int fd = ::open(folder, O_TMPFILE | O_RDWR, 0600);',
    'int fd = ::creat(name, 0644);',
    '::mkdir(path, 0755);',
    'mkdirat(dirfd, name, 0755);',
    '::symlink(to, path);',
    '::symlinkat(to, dirfd, name);',
    '::link(from, to);',
    '::linkat(a, from, b, to, 0);',
    '::truncate(path, 0);',
    '::ftruncate(fd, 0);',
    '::unlink(path);',
    'unlinkat(dirfd, name, 0);',
    '::rmdir(path);',
    '::rename(from, to);',
    'renameat(a, from, b, to);',
    'renameat2(a, from, b, to, RENAME_NOREPLACE);',
    'std::rename(from, to);',
    '::remove(path);',
    'std::remove(path);',
    'remove(QFile::encodeName(path).constData());',
    '::chmod(path, 0600);',
    '::fchmod(fd, 0600);',
    'fchmodat(dirfd, name, 0600, 0);',
    '::chown(path, 0, 0);',
    '::utime(path, &times);',
    '::utimes(path, times);',
    'utimensat(dirfd, name, times, 0);',
    'futimens(fd, times);',
    '::mkfifo(path, 0600);',
    '::mknod(path, S_IFREG | 0600, 0);',
    '::mkstemp(pattern);',
    '::mkdtemp(pattern);',
    'FILE *f = tmpfile();',
    '::posix_fallocate(fd, 0, size);',
    '::setxattr(path, name, value, size, 0);',
    'FILE *f = fopen(path, "w");',
    'FILE *f = fopen(path, "wb");',
    'FILE *f = fopen(path, "a");',
    'FILE *f = fopen(path, "r+");',
    'FILE *f = ::fopen(path, mode);',
    'FILE *f = freopen(path, "w", stdout);',
    'std::ofstream out(path);',
    'std::fstream both(path);',
    'std::wofstream out(path);',
    'std::filebuf buffer;',
    'std::filesystem::remove(path);',
    'std::filesystem::remove_all(path);',
    'std::filesystem::rename(from, to);',
    'std::filesystem::copy(from, to);',
    'std::filesystem::copy_file(from, to);',
    'std::filesystem::create_directory(path);',
    'std::filesystem::create_directories(path);',
    'std::filesystem::create_symlink(to, path);',
    'std::filesystem::create_hard_link(to, path);',
    'std::filesystem::resize_file(path, 0);',
    'std::filesystem::permissions(path, perms);',
    'std::filesystem::last_write_time(path, when);',
    'fs::remove(path);',
    'writeFileAtomically(path, bytes, &reason);',
    'writeFilesAtomically(files, error, failed);',
    'createFileAt(fd, name, bytes);',
]
NOT_WRITES = [
    'QFile f(path); f.open(QIODevice::ReadOnly);',
    'QFile f(path); if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return;',
    'QString s = name; s.remove(0, 2);',
    'list.remove(3);',
    'hash.remove(key);',
    'v.erase(std::remove(v.begin(), v.end(), x), v.end());',
    'QImage part = image.copy(rect);',
    'QPixmap picture = Pictures::get(name);',
    'QDir dir(path); const QStringList names = dir.entryList();',
    'QFileInfo info(path); info.exists();',
    'int fd = ::open(name, O_RDONLY | O_CLOEXEC);',
    'std::ifstream in(path);',
    'FILE *f = fopen(path, "r");',
    'FILE *f = fopen(path, "rb");',
    'bytes.truncate(n);',
    'name.truncate(arrow);',
    'QBuffer buffer(&bytes); buffer.open(QIODevice::ReadOnly);',
    'std::filesystem::exists(path);',
    'settings.value(key);',
    'rows.removeAt(1);',
    '// QFile::remove(path) is not called here',
    'const char *text = "::unlink(path)";',
    '/* std::ofstream out(path); */',
    'label->setText(QStringLiteral("O_WRONLY"));',
    'if (relink(x)) {}',
    'model->removeRows(0, 2);',
    'QBuffer buffer(&bytes); buffer.open(QIODevice::WriteOnly);',
    'socket->connectToHost(host, port, QIODevice::ReadWrite);',
    'QFile file; if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return;',
    'auto *file = new QFile(path); file->open(QIODevice::ReadOnly | QIODevice::Unbuffered);',
]


def self_test():
    """Each form planted in a file of a target is found; what writes nothing is not; the door,
    and an allowed file within its number, are not faults."""
    wrong = []
    with tempfile.TemporaryDirectory() as folder:
        src = Path(folder)
        (src / "deploy").mkdir()
        cases = [(line, True) for line in WRITES] + [(line, False) for line in NOT_WRITES]
        for number, (line, writes) in enumerate(cases):
            (src / "deploy" / f"case{number}.cpp").write_text(f"void f()\n{{\n    {line}\n}}\n")
        faulty = {fault.split(":")[0] for fault in faults_in(src)}
        for number, (line, writes) in enumerate(cases):
            if (f"deploy/case{number}.cpp" in faulty) != writes:
                wrong.append(f"{'missed' if writes else 'taken for a write'}: {line}")
        for path in (src / "deploy").iterdir():
            path.unlink()
        # The door itself and an allowed file within its number are no faults; a call more
        # in that file is.
        (src / "core").mkdir()
        (src / "core" / "targetfolder.cpp").write_text("::renameat(a, b, c, d);\n::unlinkat(a, b, 0);\n")
        (src / "project").mkdir()
        (src / "project" / "options.cpp").write_text("writeFileAtomically(path, bytes, error);\n")
        quiet = [f for f in faults_in(src) if "listed as allowed" not in f]
        if quiet:
            wrong.append(f"the door or an allowed call taken for a fault: {quiet}")
        (src / "project" / "options.cpp").write_text("writeFileAtomically(path, bytes, error);\n::unlink(p);\n")
        if not any(f.startswith("project/options.cpp:2:") for f in faults_in(src)):
            wrong.append("a call beyond an allowed file's number missed")
    for line in wrong:
        print(line)
    return 1 if wrong else 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    if len(sys.argv) != 2:
        sys.exit(__doc__.splitlines()[3])
    faults = faults_in(Path(sys.argv[1]).resolve())
    for fault in faults:
        print(fault)
    if faults:
        print("Files inside a target are made, replaced, renamed and removed through TargetFolder "
              "(core/targetfolder.h) alone.")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
