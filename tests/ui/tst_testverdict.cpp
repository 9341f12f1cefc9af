// The verdict of a GUI test program as CTest reads it from its exit code: skipped
// (MARLOW2_TEST_SKIP_CODE, CTest's SKIP_RETURN_CODE) only when every function passed or was
// skipped and one at least was skipped for want of a guarded home; a program with a failure
// fails, whatever else it skipped.

#include "guitestmain.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <cstring>

using namespace marlow2;

namespace {

constexpr char kSampleArgument[] = "--sample";

// The sample program's functions, run by name.
class Sample : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void passes() { QVERIFY(true); }
    void needsTheGuard()
    {
        MARLOW2_NEEDS_GUARDED_HOME();
        QVERIFY(true);
    }
    void skipsForAnotherReason() { QSKIP("nothing to try here"); }
    void fails() { QFAIL("as meant"); }
};

int runSample(int argc, char **argv) MARLOW2_TEST_RUN_BODY(Sample, test::GuardedApplication)

// The second program: the sample's functions named after the argument, on a home of its own.
int sample(int argc, char **argv)
{
    argv[1] = argv[0];
    return runSample(argc - 1, argv + 1);
}

} // namespace

class TestTestVerdict : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void exitCode_data()
    {
        QTest::addColumn<QStringList>("functions");
        QTest::addColumn<bool>("guarded"); // where a guarded home can be had
        QTest::addColumn<int>("code");
        const int skipped = MARLOW2_TEST_SKIP_CODE;
        QTest::newRow("passed") << QStringList { "passes" } << false << 0;
        QTest::newRow("skipped unguarded beside a pass") << QStringList { "passes", "needsTheGuard" } << false
                                                         << skipped;
        QTest::newRow("skipped unguarded alone") << QStringList { "needsTheGuard" } << false << skipped;
        QTest::newRow("skipped for another reason") << QStringList { "passes", "skipsForAnotherReason" }
                                                    << false << 0;
        QTest::newRow("failed beside the skip") << QStringList { "needsTheGuard", "fails", "passes" } << false
                                                << 1;
        QTest::newRow("failed before the skip") << QStringList { "fails", "needsTheGuard" } << false << 1;
        QTest::newRow("guarded") << QStringList { "passes", "needsTheGuard" } << true << 0;
    }
    void exitCode()
    {
        QFETCH(QStringList, functions);
        QFETCH(bool, guarded);
        QFETCH(int, code);
        if (guarded && !test::GuardedHome::active())
            QSKIP("no guarded home can be had here");
        QProcess second;
        second.setProgram(QCoreApplication::applicationFilePath());
        second.setArguments(QStringList { QString::fromLatin1(kSampleArgument) } + functions);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("MARLOW2_TEST_PART"));
        environment.remove(QStringLiteral("MARLOW2_TEST_NO_GUARDED_HOME"));
        if (!guarded)
            environment.insert(QStringLiteral("MARLOW2_TEST_NO_GUARDED_HOME"), QStringLiteral("1"));
        second.setProcessEnvironment(environment);
        second.start();
        QVERIFY(second.waitForStarted(20000));
        QVERIFY2(second.waitForFinished(120000), "the sample program did not end");
        const QByteArray output = second.readAllStandardOutput() + second.readAllStandardError();
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QVERIFY2(second.exitCode() == code, output.constData());
        if (!guarded && functions.contains(QStringLiteral("needsTheGuard")))
            QVERIFY2(output.contains("the home is not guarded (MARLOW2_TEST_NO_GUARDED_HOME is set)"), output.constData());
    }
};

MARLOW2_TEST_MAIN_WITH_SECOND(TestTestVerdict, test::GuardedApplication, kSampleArgument, sample)

#include "tst_testverdict.moc"
