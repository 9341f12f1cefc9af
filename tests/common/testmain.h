#pragma once

// Test entry point: every test runs with a temporary HOME and XDG folders, so the
// real home is never touched, offscreen when it shows widgets, and with the device
// discovery aimed at loopback.

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QtGlobal>

namespace marlow2::test {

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

} // namespace marlow2::test

#define MARLOW2_TEST_MAIN_IMPL(TestObject, AppClass)                                               \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        QTemporaryDir *home = marlow2::test::isolateHome();                                        \
        int rc;                                                                                    \
        {                                                                                          \
            AppClass app(argc, argv);                                                              \
            app.setApplicationName(QStringLiteral("marlow2"));                                     \
            app.setOrganizationName(QStringLiteral("marlow2"));                                    \
            TestObject tc;                                                                         \
            QTEST_SET_MAIN_SOURCE_PATH                                                             \
            rc = QTest::qExec(&tc, argc, argv);                                                    \
        }                                                                                          \
        delete home;                                                                               \
        return rc;                                                                                 \
    }

// For tests of the core library.
#define MARLOW2_TEST_MAIN(TestObject) MARLOW2_TEST_MAIN_IMPL(TestObject, QCoreApplication)
