#pragma once

// A card's FAT file system for a test: a small image made with mkfs.vfat and mounted
// read-write with fusefat over a folder for the length of a test. It takes names as a card
// does ("Case.jpg" and "CASE.JPG" are one file). The fusefat process is the test's child and
// ends with it; the mount lives in the test's own mount namespace (see testmain.h), so it is
// gone however the test ends. Where it cannot be made (no root, no /dev/fuse, mkfs.vfat or
// fusefat missing), mounted() is false and reason() says why, for QSKIP.

#include <QByteArray>
#include <QString>

#include <memory>

class QProcess;

namespace marlow2::test {

class FatCard
{
public:
    // Makes the image in workFolder (made when missing) and mounts it on workFolder/card.
    explicit FatCard(const QString &workFolder);
    ~FatCard();
    FatCard(const FatCard &) = delete;
    FatCard &operator=(const FatCard &) = delete;

    bool mounted() const { return m_mounted; }
    QByteArray reason() const { return m_reason; }
    // The card's root, as mounted.
    QString path() const { return m_mountPoint; }

private:
    QString m_image;
    QString m_mountPoint;
    bool m_mounted = false;
    QByteArray m_reason;
    std::unique_ptr<QProcess> m_server;
};

} // namespace marlow2::test
