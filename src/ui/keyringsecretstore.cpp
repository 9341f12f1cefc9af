/*
 * Keeps secrets in a memory cache in front of the keyring. preload() and write() start QtKeychain
 * jobs that the store parents, and each job counts in m_pending until its finished handler calls
 * jobDone(). read() only consults the cache. The first job error other than a missing entry sets
 * m_failed, and after that no further job starts. finish() turns a local event loop until the
 * count reaches zero or the deadline passes.
 */
#include "ui/keyringsecretstore.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace marlow2 {

KeyringSecretStore::KeyringSecretStore(const QString &service, QObject *parent)
    : QObject(parent)
    , m_service(service)
{ }

KeyringSecretStore::~KeyringSecretStore()
{
    // Clears the global instance only when it is this store, so a destroyed store is never left
    // installed.
    if (&SecretStore::instance() == this)
        SecretStore::setInstance(nullptr);
}

void KeyringSecretStore::preload(const QStringList &keys)
{
    if (m_failed)
        return;
    for (const QString &key : keys) {
        auto *job = new QKeychain::ReadPasswordJob(m_service, this);
        job->setAutoDelete(true);
        job->setKey(key);
        ++m_pending;
        connect(job, &QKeychain::Job::finished, this, [this, key](QKeychain::Job *done) {
            auto *readJob = static_cast<QKeychain::ReadPasswordJob *>(done);
            if (done->error() == QKeychain::NoError) {
                // A key written during this run keeps its written value even when the keyring's
                // older answer arrives later.
                if (!m_writtenHere.contains(key)) {
                    m_cache.insert(key, readJob->textData());
                    Q_EMIT loaded(key);
                }
            } else if (done->error() != QKeychain::EntryNotFound) {
                m_failed = true;
            }
            jobDone();
        });
        job->start();
    }
}

QString KeyringSecretStore::read(const QString &key)
{
    return m_cache.value(key);
}

void KeyringSecretStore::write(const QString &key, const QString &secret)
{
    const auto it = m_cache.constFind(key);
    // A key absent from the cache counts as holding an empty secret, so writing an empty secret to
    // an unknown key starts no job.
    const bool unchanged = it != m_cache.constEnd() ? *it == secret : secret.isEmpty();
    m_cache.insert(key, secret);
    m_writtenHere.insert(key);
    if (m_failed || unchanged)
        return;
    QKeychain::Job *job;
    if (secret.isEmpty()) {
        job = new QKeychain::DeletePasswordJob(m_service, this);
    } else {
        auto *writeJob = new QKeychain::WritePasswordJob(m_service, this);
        writeJob->setTextData(secret);
        job = writeJob;
    }
    job->setAutoDelete(true);
    job->setKey(key);
    ++m_pending;
    connect(job, &QKeychain::Job::finished, this, [this](QKeychain::Job *done) {
        if (done->error() != QKeychain::NoError && done->error() != QKeychain::EntryNotFound)
            m_failed = true;
        jobDone();
    });
    job->start();
}

void KeyringSecretStore::jobDone()
{
    --m_pending;
}

void KeyringSecretStore::finish(int timeoutMs)
{
    if (m_pending <= 0)
        return;
    QEventLoop loop;
    QTimer poll;
    QDeadlineTimer deadline(timeoutMs);
    // Polls every 10 ms, since jobDone emits no signal that the loop could wait on.
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (m_pending <= 0 || deadline.hasExpired())
            loop.quit();
    });
    poll.start(10);
    loop.exec();
}

KeyringSecretStore *installSecretStore(QObject *parent)
{
    if (qEnvironmentVariableIsSet("MARLOW2_NO_KEYRING"))
        return nullptr;
    auto *store = new KeyringSecretStore(QStringLiteral("marlow2"), parent);
    SecretStore::setInstance(store);
    return store;
}

} // namespace marlow2
