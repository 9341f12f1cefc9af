#pragma once

// Remembered server passwords. They never go into our own files: the store keeps them
// in the desktop keyring where one runs, else in memory for this run only.

#include <QHash>
#include <QString>

namespace marlow2 {

class SecretStore
{
public:
    virtual ~SecretStore() = default;
    // The secret stored under key, or empty.
    virtual QString read(const QString &key) = 0;
    virtual void write(const QString &key, const QString &secret) = 0;

    // The store in use (memory until the application installs the keyring store).
    static SecretStore &instance();
    static void setInstance(SecretStore *store);
};

// Keeps secrets in memory for the life of the process.
class MemorySecretStore : public SecretStore
{
public:
    QString read(const QString &key) override { return m_secrets.value(key); }
    void write(const QString &key, const QString &secret) override { m_secrets.insert(key, secret); }

private:
    QHash<QString, QString> m_secrets;
};

} // namespace marlow2
