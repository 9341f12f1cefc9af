// The keyring store without a keyring: the secrets stay in memory for the run, and
// nothing waits on the keyring for long.

#include "guitestmain.h"
#include "ui/keyringsecretstore.h"

#include <QSignalSpy>
#include <QTimer>

using namespace marlow2;

class TestKeyring : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // No session bus: no keyring can answer, and the real one is never reached.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qunsetenv("DISPLAY");
    }

    void noKeyringKeepsSecretsInMemory()
    {
        KeyringSecretStore store(QStringLiteral("marlow2-test"));
        store.preload({ QStringLiteral("options/content-server-password") });
        QTRY_COMPARE_WITH_TIMEOUT(store.pendingJobs(), 0, 10000);
        QVERIFY(!store.keyringWorks());
        QCOMPARE(store.read(QStringLiteral("options/content-server-password")), QString());
        store.write(QStringLiteral("options/content-server-password"), QStringLiteral("pässwort"));
        QCOMPARE(store.read(QStringLiteral("options/content-server-password")), QStringLiteral("pässwort"));
        // With the keyring gone no call is left to wait for: finishing returns at once,
        // without running the event loop (an event posted before it is still waiting).
        QCOMPARE(store.pendingJobs(), 0);
        bool eventsRan = false;
        QTimer::singleShot(0, this, [&] { eventsRan = true; });
        store.finish(3000);
        QVERIFY(!eventsRan);
        QCOMPARE(store.pendingJobs(), 0);
    }

    void installedOnlyWithoutTheSwitch()
    {
        qputenv("MARLOW2_NO_KEYRING", "1");
        QObject owner;
        QVERIFY(!installSecretStore(&owner));
    }
};

MARLOW2_GUI_TEST_MAIN(TestKeyring)
#include "tst_keyring.moc"
