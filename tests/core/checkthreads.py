#!/usr/bin/env python3
"""Checks that every thread the program starts goes through its one door.

Usage: checkthreads.py <src folder>
       checkthreads.py --self-test

Only core/threadstart.h and core/threadstart.cpp start threads (startThread, and the
program's own work aside from the GUI with startWorkAside): there a start the system cannot
make is turned into a refusal the asker reports, where a thread made anywhere else ends the
program (std::thread throws) or loses its work unsaid (a thread pool whose thread cannot be
made keeps the work for ever, and whoever waits for it). Outside them, no code names
std::thread or std::jthread, calls pthread_create, std::async or QtConcurrent, or makes a
QThread or uses a thread pool, the toolkit's global one included, which is the toolkit's
alone. Every start found outside the door is printed with its file and line; the exit
status is then 1.
"""

import re
import sys
import tempfile
from pathlib import Path

DOOR = {"core/threadstart.h", "core/threadstart.cpp"}

STARTS = [
    (re.compile(r"\bstd\s*::\s*(thread|jthread)\b"), "a std::thread of its own"),
    (re.compile(r"\bpthread_create\b"), "pthread_create"),
    (re.compile(r"\bstd\s*::\s*async\b"), "std::async"),
    (re.compile(r"\bQtConcurrent\b"), "QtConcurrent"),
    (re.compile(r"\bQThread\s*::\s*create\b|\bnew\s+QThread\b(?!Pool)|\bpublic\s+QThread\b(?!Pool)"
                r"|\bQThread\s+\w+\s*[;({]"), "a QThread of its own"),
    (re.compile(r"\bQThreadPool\b|\bQRunnable\b"), "the thread pool"),
]

SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc"}
# Comments and the texts of literals, which start nothing.
CODE_NOISE = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)
INCLUDE = re.compile(r"^\s*#\s*include\b.*$", re.M)


def blank(match):
    # Keeps the line numbers.
    return re.sub(r"[^\n]", " ", match.group(0))


def faults_in(src):
    faults = []
    for path in sorted(p for p in src.rglob("*") if p.suffix in SOURCE_SUFFIXES):
        relative = path.relative_to(src).as_posix()
        if relative in DOOR:
            continue
        code = CODE_NOISE.sub(blank, path.read_text(encoding="utf-8", errors="replace"))
        code = INCLUDE.sub(blank, code)
        for pattern, what in STARTS:
            for match in pattern.finditer(code):
                line = code.count("\n", 0, match.start()) + 1
                faults.append(f"src/{relative}:{line}: {what}: start it through startThread "
                              "(core/threadstart.h)")
    return faults


def self_test():
    """Each way of starting a thread is found; what starts none is not."""
    found = {
        "std::thread t([] {});": True,
        "helpers.emplace_back(std::thread([] {}));": True,
        "std::jthread t(work);": True,
        "pthread_create(&id, nullptr, run, nullptr);": True,
        "auto f = std::async(std::launch::async, work);": True,
        "QtConcurrent::run(work);": True,
        "QThread *t = QThread::create(work);": True,
        "auto *t = new QThread(this);": True,
        "class Worker : public QThread {};": True,
        "QThread worker;": True,
        "QThreadPool pool;": True,
        "QThreadPool::globalInstance()->start(work);": True,
        "QThreadPool::globalInstance()->start([job] { job->help(); });": True,
        "auto *pool = QThreadPool::globalInstance();": True,
        "QThreadPool::globalInstance()->start(&readMeanwhileWork);": True,
        "QtConcurrent::run([] { delete text; });": True,
        "auto future = QtConcurrent::run(pool, work);": True,
        "QRunnable *task = QRunnable::create(work);": True,
        "(void)startWorkAside(\"let go\", [old] {});": False,
        "StartedThread t = startThread(\"x\", work);": False,
        "// std::thread is not used here": False,
        "const char *text = \"std::thread\";": False,
        "if (QThread::currentThread() == thread()) {}": False,
        "#include <thread>": False,
    }
    wrong = []
    with tempfile.TemporaryDirectory() as folder:
        src = Path(folder)
        (src / "deploy").mkdir()
        for number, (line, starts) in enumerate(found.items()):
            (src / "deploy" / f"case{number}.cpp").write_text(line + "\n")
        faulty = {Path(fault.split(":")[0]).name for fault in faults_in(src)}
        for number, (line, starts) in enumerate(found.items()):
            if (f"case{number}.cpp" in faulty) != starts:
                wrong.append(f"{'missed' if starts else 'taken for a start'}: {line}")
        # The door itself is no fault; the pool in any file of the program is, the files that
        # once ran the program's own work on it among them.
        (src / "core").mkdir()
        (src / "core" / "threadstart.cpp").write_text("std::thread t(work);\nQThreadPool::globalInstance();\n")
        for fault in faults_in(src):
            if "/core/" in fault:
                wrong.append(f"taken for a start outside the door: {fault}")
        for name in ("app/app.cpp", "ui/pictures.cpp", "datalog/playdatalog.cpp", "datalog/logtable.cpp",
                     "playerfiles/remotefilelist.cpp", "ui/dialogs.cpp"):
            (src / name).parent.mkdir(exist_ok=True)
            (src / name).write_text("QThreadPool::globalInstance()->start(work);\nQtConcurrent::run(work);\n")
        found = {fault.split(":")[0] + ":" + fault.split(":")[1] for fault in faults_in(src)}
        for name in ("app/app.cpp", "ui/pictures.cpp", "datalog/playdatalog.cpp", "datalog/logtable.cpp",
                     "playerfiles/remotefilelist.cpp", "ui/dialogs.cpp"):
            for line in (1, 2):
                if f"{src}/{name}:{line}".replace(str(src), "src") not in found:
                    wrong.append(f"missed: a pool start in {name}, line {line}")
    for line in wrong:
        print(line)
    return 1 if wrong else 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    if len(sys.argv) != 2:
        sys.exit(__doc__.splitlines()[2])
    faults = faults_in(Path(sys.argv[1]).resolve())
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} thread(s) started outside the door")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
