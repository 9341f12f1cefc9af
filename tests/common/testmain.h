#pragma once

// Test entry point: every test runs with a temporary HOME and XDG folders, so the
// real home is never touched, offscreen when it shows widgets, and with the device
// discovery aimed at loopback.

#include "hangwatchdog.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QTemporaryDir>
#include <QTest>
#include <QtGlobal>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace marlow2::test {

// As root, the test gets a mount namespace of its own, whose mounts neither reach the
// machine nor come from it: a small file system that a test mounts (a full disk, a
// read-only card) is seen by no other process, such as another test listing the volumes,
// and that test sees none of the others'. Done first, while the process has one thread.
// Elsewhere, where nothing may be mounted, it does nothing.
//
// The machine's FUSE and network mounts are left out of the test's namespace: one that
// does not answer (a hung share, a stuck FUSE daemon) must not hold a test that happens
// to look at every volume. The program's own handling of such a mount is tested on a
// mount the test makes itself (testmount.h). Detaching asks the mount nothing.
inline void ownMounts()
{
    if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0)
        return;
    ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
    FILE *table = ::fopen("/proc/self/mountinfo", "re");
    if (!table)
        return;
    std::vector<std::string> away;
    char line[4096];
    while (::fgets(line, sizeof line, table)) {
        // id parent major:minor root mountpoint options [optional...] - fstype source ...
        const char *fields[5] = {};
        char *save = nullptr;
        char *field = ::strtok_r(line, " ", &save);
        for (int n = 0; field && n < 5; ++n, field = ::strtok_r(nullptr, " ", &save))
            fields[n] = field;
        while (field && std::strcmp(field, "-") != 0)
            field = ::strtok_r(nullptr, " ", &save);
        const char *type = field ? ::strtok_r(nullptr, " ", &save) : nullptr;
        if (!fields[4] || !type || std::strcmp(fields[4], "/") == 0)
            continue;
        const std::string kind(type);
        if (kind.rfind("fuse", 0) == 0 || kind.rfind("nfs", 0) == 0 || kind == "cifs"
            || kind.rfind("smb", 0) == 0) {
            std::string point;
            // The mount table writes blanks, tabs, line ends and backslashes as octal escapes.
            for (const char *c = fields[4]; *c; ++c) {
                if (c[0] == '\\' && c[1] && c[2] && c[3]) {
                    point += char((c[1] - '0') * 64 + (c[2] - '0') * 8 + (c[3] - '0'));
                    c += 3;
                } else {
                    point += *c;
                }
            }
            away.push_back(point);
        }
    }
    ::fclose(table);
    for (auto it = away.rbegin(); it != away.rend(); ++it)
        ::umount2(it->c_str(), MNT_DETACH);
}

// Points HOME and the XDG folders at a fresh temporary folder for this process.
inline QTemporaryDir *isolateHome()
{
    auto *home = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/marlow2-test-XXXXXX"));
    const QByteArray root = home->path().toUtf8();
    qputenv("HOME", root);
    qputenv("XDG_CONFIG_HOME", root + "/.config");
    qputenv("XDG_DATA_HOME", root + "/.local/share");
    qputenv("XDG_CACHE_HOME", root + "/.cache");
    qputenv("XDG_STATE_HOME", root + "/.local/state");
    qputenv("XDG_RUNTIME_DIR", root + "/runtime");
    QDir(home->path()).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(home->path() + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A test run by hand, outside CTest, still never broadcasts a discovery.
    if (qEnvironmentVariableIsEmpty("MARLOW2_DISCOVERY_TARGET"))
        qputenv("MARLOW2_DISCOVERY_TARGET", "127.0.0.1:30303");
    return home;
}

// The home a test program runs on: a plain temporary one (guardedhome.h has the GUI tests').
struct PlainHome
{
    static QTemporaryDir *make() { return isolateHome(); }
    // Once every function passed or was skipped: the program's exit code.
    static int verdict() { return 0; }
};
template<typename App> struct HomeOf
{
    using type = PlainHome;
};

// Runs the test object's functions. A long test program may run as several CTest tests,
// each a part of its functions (marlow2_add_test's PARTS): MARLOW2_TEST_PART "k/n" runs
// every n-th test function from the k-th, so that each part stays well within the limit
// while the source stays one. Functions named on the command line run as asked.
inline int runTests(QObject *testObject, int argc, char **argv)
{
    const QByteArray part = qgetenv("MARLOW2_TEST_PART");
    const qsizetype slash = part.indexOf('/');
    bool named = false;
    for (int i = 1; i < argc; ++i)
        named = named || (argv[i][0] != '-' && (i == 1 || std::strcmp(argv[i - 1], "-o") != 0));
    if (slash < 0 || named)
        return QTest::qExec(testObject, argc, argv);
    const int k = part.left(slash).toInt(), n = part.mid(slash + 1).toInt();
    if (n < 1 || k < 1 || k > n)
        return QTest::qExec(testObject, argc, argv);
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const QMetaObject *meta = testObject->metaObject();
    int index = 0;
    for (int m = meta->methodOffset(); m < meta->methodCount(); ++m) {
        const QMetaMethod method = meta->method(m);
        const QByteArray name = method.name();
        if (method.methodType() != QMetaMethod::Slot || method.access() != QMetaMethod::Private
            || method.parameterCount() != 0 || name.endsWith("_data") || name == "initTestCase"
            || name == "cleanupTestCase" || name == "init" || name == "cleanup")
            continue;
        if (index++ % n == k - 1)
            args << QString::fromLatin1(name);
    }
    return QTest::qExec(testObject, args);
}

} // namespace marlow2::test

// The body of a test program's main: the test object's functions, on a home of their own.
#define MARLOW2_TEST_RUN_BODY(TestObject, AppClass)                                                \
    {                                                                                              \
        marlow2::test::ownMounts();                                                                \
        using Home = typename marlow2::test::HomeOf<AppClass>::type;                               \
        QTemporaryDir *home = Home::make();                                                        \
        int rc;                                                                                    \
        {                                                                                          \
            AppClass app(argc, argv);                                                              \
            app.setApplicationName(QStringLiteral("marlow2"));                                     \
            app.setOrganizationName(QStringLiteral("marlow2"));                                    \
            TestObject tc;                                                                         \
            QTEST_SET_MAIN_SOURCE_PATH                                                             \
            const marlow2::test::FunctionWatchdog watchdog(argv[0]);                               \
            rc = marlow2::test::runTests(&tc, argc, argv);                                         \
        }                                                                                          \
        /* A failure is never taken for a skip (CTest's SKIP_RETURN_CODE). */                      \
        rc = rc == MARLOW2_TEST_SKIP_CODE ? 1 : rc ? rc : Home::verdict();                          \
        delete home;                                                                               \
        return rc;                                                                                 \
    }

#define MARLOW2_TEST_MAIN_IMPL(TestObject, AppClass)                                               \
    int main(int argc, char **argv) MARLOW2_TEST_RUN_BODY(TestObject, AppClass)

// A test program that its own tests also run as a second program of the same user: started
// with argument (a C string) first, it runs second(argc, argv) instead, on the home and the
// mounts it was given (the first program's).
#define MARLOW2_TEST_MAIN_WITH_SECOND(TestObject, AppClass, argument, second)                      \
    static int runTestObject(int argc, char **argv) MARLOW2_TEST_RUN_BODY(TestObject, AppClass)    \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        if (argc > 1 && std::strcmp(argv[1], argument) == 0)                                       \
            return second(argc, argv);                                                             \
        return runTestObject(argc, argv);                                                          \
    }

// For tests of the core library.
#define MARLOW2_TEST_MAIN(TestObject) MARLOW2_TEST_MAIN_IMPL(TestObject, QCoreApplication)
