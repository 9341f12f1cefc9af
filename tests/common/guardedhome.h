#pragma once

// The guarded home of every GUI test program: the program's home, its config and data
// folders, Documents (the work folder and the content folder in it) and a media folder lie on
// a FUSE file system of the test kit (testmount.h), served by a process of its own. Its guard
// looks at every request the file system receives: one that comes from the GUI thread while
// that thread delivers an event (a key, a click, a timer, a socket's or a task's answer: all
// that the program does for the operator) is a finding. The finding fails the test function
// that runs, naming the request, the path and the object the event went to; one made between
// test functions fails the program.
//
// What the test's own code does at the top of a test function (making fixtures, reading what
// the program wrote) is no finding: only events are watched. Test code that runs inside an
// event (a timer's lambda that answers a dialog) and touches the home puts a TestSide in its
// scope. The system's per-user font, MIME and input settings under the home are the
// toolkit's own reads, never the program's documents: they are no findings (exempt()).
//
// The file system is served by a child process, so that a test process that ends in any way
// (a watchdog's exit, a crash, CTest's kill) still has its last requests, the closes of its
// open files, answered: the child serves until the test process has gone, then unmounts and
// removes the home.
//
// MARLOW2_GUARD_STACKS=1: for each of the first findings, the GUI thread prints its stack as
// the request returns (on standard error), for finding the call.
//
// Where no FUSE file system can be mounted (not root, no /dev/fuse), the home is a plain
// temporary folder and nothing is guarded; start() says why. MARLOW2_TEST_NO_GUARDED_HOME=1
// in the environment makes it so anywhere.
//
// A program whose functions all passed or were skipped, one at least for want of a guarded
// home (MARLOW2_NEEDS_GUARDED_HOME), exits with MARLOW2_TEST_SKIP_CODE, which CTest shows as
// skipped (SKIP_RETURN_CODE); a program with a failure exits with another code.

#include "testmain.h"

#include <QApplication>
#include <QByteArray>
#include <QString>

namespace marlow2::test {

class GuardedHome
{
public:
    // Before the application object and before any thread: mounts the home and points HOME
    // and the XDG folders at it. False, with why, where it cannot be mounted.
    static bool start(QByteArray *why);
    static bool active();
    // Why the home is not guarded (empty while it is).
    static QString whyNotGuarded();
    // A test function is skipped for want of a guarded home (MARLOW2_NEEDS_GUARDED_HOME).
    static void noteSkippedUnguarded();
    // The media folder on the guarded home.
    static QString mediaFolder();
    // The findings so far, all told.
    static int findings();

    // GUI thread: around the delivery of each event.
    static void enterEvent();
    static void leaveEvent();
    // GUI thread: the test's own work inside an event, not watched.
    static void enterTestSide();
    static void leaveTestSide();
};

// At the top of a test function whose point is the guard (that the GUI thread never asks the
// home): where the home could not be guarded, the function is skipped, saying why, rather
// than passed with nothing watched.
#define MARLOW2_NEEDS_GUARDED_HOME()                                                                         \
    do {                                                                                                     \
        if (!marlow2::test::GuardedHome::active()) {                                                         \
            marlow2::test::GuardedHome::noteSkippedUnguarded();                                              \
            QSKIP(qPrintable(QStringLiteral("the home is not guarded (")                                     \
                + marlow2::test::GuardedHome::whyNotGuarded()                                                \
                + QStringLiteral("), so nothing would see the GUI thread ask it")));                         \
        }                                                                                                    \
    } while (false)

// The test's own work inside an event (see above).
class TestSide
{
public:
    TestSide() { GuardedHome::enterTestSide(); }
    ~TestSide() { GuardedHome::leaveTestSide(); }
    TestSide(const TestSide &) = delete;
    TestSide &operator=(const TestSide &) = delete;
};

// The application object of GUI tests: each event delivered on the GUI thread is watched,
// and a finding is reported once the event has been delivered.
class GuardedApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override;
};

// The home of a program with a GuardedApplication (testmain.h): guarded where it can be.
struct GuardedHomeKind
{
    static QTemporaryDir *make(); // null: the guarded home, which its server removes
    // Once every function passed or was skipped: 1 when a finding came between test
    // functions, MARLOW2_TEST_SKIP_CODE when a function was skipped for want of a guarded home.
    static int verdict();
};
template<> struct HomeOf<GuardedApplication>
{
    using type = GuardedHomeKind;
};

} // namespace marlow2::test
