/*
 * Builds an empty FAT image with mkfs.vfat, then starts fusefat as a child process to mount it,
 * and polls until the mount appears, the process ends or a minute passes. Each step that fails
 * records why in m_reason and returns, leaving m_mounted false. The destructor uses m_server to
 * tell whether a server was ever started, and m_mounted to tell whether there is a mount to undo.
 */
#include "fatcard.h"

#include "testmount.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>

namespace marlow2::test {

namespace {

// True once a file system other than the folder's parent's is mounted on it.
bool isMountPoint(const QString &folder)
{
    struct stat here
    {
    };
    struct stat parent
    {
    };
    // A mount gives the folder a device number other than its parent's; if either stat fails, the
    // folder counts as not mounted.
    return ::stat(QFile::encodeName(folder).constData(), &here) == 0
        && ::stat(QFile::encodeName(folder + QStringLiteral("/..")).constData(), &parent) == 0
        && here.st_dev != parent.st_dev;
}

} // namespace

FatCard::FatCard(const QString &workFolder)
    : m_image(QDir(workFolder).absoluteFilePath(QStringLiteral("card.img")))
    , m_mountPoint(QDir(workFolder).absoluteFilePath(QStringLiteral("card")))
{
    if (!canMountFuse(&m_reason))
        return;
    const QString mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.vfat"),
        { QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin") });
    const QString fusefat = QStandardPaths::findExecutable(QStringLiteral("fusefat"));
    if (mkfs.isEmpty() || fusefat.isEmpty()) {
        m_reason = "mkfs.vfat or fusefat is not installed here (scripts/deps.sh installs them)";
        return;
    }
    QDir().mkpath(m_mountPoint);
    // mkfs.vfat -C makes the image file itself, so an image left from an earlier run is removed
    // first.
    QFile::remove(m_image);
    QProcess make;
    make.start(mkfs, { QStringLiteral("-C"), m_image, QStringLiteral("8192") });
    if (!make.waitForFinished(60000) || make.exitStatus() != QProcess::NormalExit || make.exitCode() != 0) {
        m_reason = "mkfs.vfat cannot make the card's image here: " + make.readAllStandardError().trimmed();
        return;
    }
    // In the foreground, as the test's child that ends with it.
    m_server = std::make_unique<QProcess>();
    m_server->setProcessChannelMode(QProcess::MergedChannels);
    // The kernel sends SIGKILL to the server when the test's thread that started it dies, so a
    // crashed test leaves no server behind.
    m_server->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    m_server->start(fusefat, { QStringLiteral("-f"), QStringLiteral("-o"), QStringLiteral("rw+"), m_image, m_mountPoint });
    const QDeadlineTimer deadline(60000);
    // Polls every 10 ms. The loop stops early if the server exits, which happens when it cannot
    // mount.
    while (!isMountPoint(m_mountPoint) && m_server->state() != QProcess::NotRunning && !deadline.hasExpired())
        QThread::msleep(10);
    if (!isMountPoint(m_mountPoint)) {
        // Gives the process a chance to hand over its pending output before readAll collects it
        // for the reason.
        m_server->waitForFinished(0);
        m_reason = "fusefat cannot mount the card's image here: " + m_server->readAll().trimmed();
        m_server->kill();
        m_server->waitForFinished(10000);
        return;
    }
    m_mounted = true;
}

FatCard::~FatCard()
{
    // No server means the constructor stopped before starting one, so there is nothing to undo.
    if (!m_server)
        return;
    if (m_mounted) {
        // Unmounted cleanly, fusefat writes the image out and ends; a busy mount is detached.
        QProcess unmount;
        unmount.start(QStringLiteral("fusermount"), { QStringLiteral("-u"), m_mountPoint });
        // If the unmount fails or times out, the mount is detached lazily so the server can still
        // end.
        if (!unmount.waitForFinished(30000) || unmount.exitCode() != 0)
            ::umount2(QFile::encodeName(m_mountPoint).constData(), MNT_DETACH);
    }
    if (!m_server->waitForFinished(30000)) {
        m_server->kill();
        m_server->waitForFinished(10000);
    }
}

} // namespace marlow2::test
