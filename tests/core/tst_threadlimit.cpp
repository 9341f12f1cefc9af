#include "testmain.h"

#include <QProcess>

#include <unistd.h>

// At the process's limit of threads the window keeps answering: the toolkit draws in parts
// on its own pool and waits for each, and the pool keeps the threads it was given at the
// start (core/threadstart.h, keepToolkitPoolThreads), so drawing never asks the system for
// another that it cannot give.
class TestThreadLimit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void windowAnswersAtTheLimit_data()
    {
        QTest::addColumn<QString>("when");
        // The limit reached while the program runs, and a program started at it.
        QTest::newRow("limit after the start") << QStringLiteral("after");
        QTest::newRow("limit before the start") << QStringLiteral("before");
    }
    void windowAnswersAtTheLimit()
    {
        QFETCH(QString, when);
        // The limit counts every process of a user; only root can run the window as a user
        // of its own, whose threads are the window's alone.
        if (::geteuid() != 0)
            QSKIP("needs root, to run the window as a user nothing else runs as");
        const QString user = QString::number(2000000000u + unsigned(::getpid()) % 1000000u);
        QProcess window;
        window.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        window.start(QStringLiteral(MARLOW2_THREADLIMIT_WINDOW), { when, user });
        QVERIFY2(window.waitForStarted(), qPrintable(window.errorString()));
        // A window that waits for a thread never ends: its bound tells that from slow work.
        if (!window.waitForFinished(120000)) {
            window.kill();
            window.waitForFinished();
            QFAIL("the window froze at the process's limit of threads");
        }
        QCOMPARE(window.exitStatus(), QProcess::NormalExit);
        QCOMPARE(window.exitCode(), 0);
        QCOMPARE(window.readAllStandardOutput(), QByteArray("answered\n"));
    }
};

MARLOW2_TEST_MAIN(TestThreadLimit)
#include "tst_threadlimit.moc"
