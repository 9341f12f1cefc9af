#pragma once

// KeyringSecretStore: remembered server passwords in the desktop keyring (through
// QtKeychain), never in our own files.
//
// Keyring calls are asynchronous, so the store is a cache in memory in front of the
// keyring: preload() asks the keyring for the keys the program uses at start-up and each
// answer fills the cache and is announced by loaded(key); read() answers from the cache at
// once; write() updates the cache at once and stores the secret in the keyring in the
// background. When the keyring fails (none runs, access refused), the store keeps working
// from memory for the rest of the run and stops calling the keyring.
//
// installSecretStore() makes it the program's SecretStore unless the environment variable
// MARLOW2_NO_KEYRING is set (then the memory store of core/secretstore.h stays).

#include "core/secretstore.h"

#include <QHash>
#include <QObject>
#include <QSet>

namespace marlow2 {

class KeyringSecretStore : public QObject, public SecretStore
{
    Q_OBJECT
public:
    explicit KeyringSecretStore(
        const QString &service = QStringLiteral("marlow2"), QObject *parent = nullptr);
    ~KeyringSecretStore() override;

    // Starts reading keys from the keyring.
    void preload(const QStringList &keys);

    QString read(const QString &key) override;
    void write(const QString &key, const QString &secret) override;

    // False once a keyring call has failed: the secrets then live in memory only.
    bool keyringWorks() const { return !m_failed; }
    // Keyring calls still running.
    int pendingJobs() const { return m_pending; }
    // Waits, at most timeoutMs, for the keyring calls still running (used once, when the
    // program ends after its event loop, so that a password written at close is stored).
    void finish(int timeoutMs);

Q_SIGNALS:
    void loaded(const QString &key);

private:
    void jobDone();

    QString m_service;
    QHash<QString, QString> m_cache;
    QSet<QString> m_writtenHere; // keys written during this run: a late keyring answer must not undo them
    bool m_failed = false;
    int m_pending = 0;
};

// Installs the keyring store as the program's SecretStore (owned by parent), unless
// MARLOW2_NO_KEYRING is set. Returns the store, or null when the memory store stays.
KeyringSecretStore *installSecretStore(QObject *parent);

} // namespace marlow2
