#include "core/folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <utility>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marlow2::folders {

QString documentsFolder()
{
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty())
        docs = QDir::homePath() + QStringLiteral("/Documents");
    return docs;
}

QString workFolder() { return documentsFolder() + QStringLiteral("/Marlow2"); }
QString prjFolder() { return workFolder() + QStringLiteral("/PRJ"); }
QString contentsFolder() { return workFolder() + QStringLiteral("/Contents"); }
QString pllFolder() { return workFolder() + QStringLiteral("/PLL"); }

QString optionsFolder() { return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation); }
QString optionsFilePath() { return optionsFolder() + QStringLiteral("/options.dat"); }
QString dataFolder() { return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation); }
QString tempParentFolder() { return dataFolder() + QStringLiteral("/temp"); }

namespace {

// This program's own folder, once made, and the descriptor of its locked lock file.
struct Instance
{
    std::mutex mutex;
    QString folder; // under mutex; empty until made
    int lockFd = -1; // under mutex
};

Instance &instance()
{
    static Instance own;
    return own;
}

const QLatin1StringView kLockName("lock");

// "<pid>-XXXXXX": the name of a running program's folder (the X of mkdtemp's alphabet).
bool isInstanceName(const QString &name)
{
    const qsizetype dash = name.indexOf(u'-');
    if (dash < 1 || name.size() - dash - 1 != 6)
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        const bool digit = c >= u'0' && c <= u'9';
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        if (i != dash && !(i < dash ? digit : digit || letter))
            return false;
    }
    return true;
}

QString randomSuffix()
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random { std::random_device {}() };
    QString suffix;
    for (int i = 0; i < 6; ++i)
        suffix += QLatin1Char(alphabet[random() % (sizeof alphabet - 1)]);
    return suffix;
}

// Makes the folder under a hidden name with its lock file locked in it, then gives it its
// name: no other program ever sees it without its lock held. 0 or the system's error number.
int makeInstanceFolder(QString *folder, int *lockFd)
{
    const QString parent = tempParentFolder();
    QByteArray fresh;
    int error = 0;
    // Another program may remove the parent folder once it is empty: made again then.
    for (int attempt = 0; attempt < 5; ++attempt) {
        errno = 0;
        if (!ensurePrivateFolder(parent)) {
            error = errno ? errno : EACCES;
            continue;
        }
        fresh = QFile::encodeName(parent + QStringLiteral("/.new-XXXXXX"));
        if (::mkdtemp(fresh.data())) {
            error = 0;
            break;
        }
        error = errno;
        fresh.clear();
        if (error != ENOENT)
            break;
    }
    if (fresh.isEmpty())
        return error;
    const QByteArray lock = fresh + '/' + QByteArray(kLockName.data(), kLockName.size());
    const int fd = ::open(lock.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error = errno;
        if (fd >= 0) {
            ::close(fd);
            ::unlink(lock.constData());
        }
        ::rmdir(fresh.constData());
        return error;
    }
    QString suffix = QFile::decodeName(fresh).right(6);
    for (int attempt = 0; attempt < 20; ++attempt) {
        const QString name
            = parent + u'/' + QString::number(qint64(::getpid())) + u'-' + suffix;
        if (::rename(fresh.constData(), QFile::encodeName(name).constData()) == 0) {
            *folder = name;
            *lockFd = fd;
            return 0;
        }
        error = errno;
        if (error != EEXIST && error != ENOTEMPTY)
            break;
        suffix = randomSuffix();
    }
    ::close(fd);
    QDir(QFile::decodeName(fresh)).removeRecursively();
    return error;
}

} // namespace

QString instanceFolder(int *error)
{
    // The lock guards the name only: the folder is made, and a second one made meanwhile by
    // another thread removed, outside it, so that no thread waits on another's file system
    // through it (the GUI thread asks the name while a task may be making the folder).
    Instance &own = instance();
    {
        const std::lock_guard lock(own.mutex);
        if (!own.folder.isEmpty()) {
            if (error)
                *error = 0;
            return own.folder;
        }
    }
    QString made;
    int lockFd = -1;
    const int failed = makeInstanceFolder(&made, &lockFd);
    if (error)
        *error = failed;
    if (failed)
        return QString();
    QString kept;
    {
        const std::lock_guard lock(own.mutex);
        if (own.folder.isEmpty()) {
            own.folder = made;
            own.lockFd = lockFd;
            return made;
        }
        kept = own.folder;
    }
    removePrivateFolder(made);
    ::close(lockFd);
    return kept;
}

bool hasInstanceFolder()
{
    Instance &own = instance();
    const std::lock_guard lock(own.mutex);
    return !own.folder.isEmpty();
}

void removeInstanceFolder()
{
    Instance &own = instance();
    QString folder;
    int lockFd = -1;
    {
        const std::lock_guard lock(own.mutex);
        folder.swap(own.folder);
        std::swap(lockFd, own.lockFd);
    }
    if (folder.isEmpty())
        return;
    // Still locked while it goes: no other program takes it for one that has ended.
    removePrivateFolder(folder);
    ::close(lockFd);
}

void removeFoldersOfEndedInstances()
{
    const QString parent = tempParentFolder();
    const QString ownFolder = [] {
        Instance &own = instance();
        const std::lock_guard lock(own.mutex);
        return own.folder;
    }();
    const QStringList names = QDir(parent).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString &name : names) {
        const QString folder = parent + u'/' + name;
        if (!isInstanceName(name) || folder == ownFolder)
            continue;
        const int fd = ::open(QFile::encodeName(folder + u'/' + kLockName).constData(),
            O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        // Such a folder appears only with its lock: without one it is a removal cut short.
        const bool ended = fd >= 0 ? ::flock(fd, LOCK_EX | LOCK_NB) == 0 : errno == ENOENT;
        if (ended)
            removePrivateFolder(folder);
        if (fd >= 0)
            ::close(fd);
    }
    ::rmdir(QFile::encodeName(parent).constData()); // only when nothing is left in it
}

QString tempFolder()
{
    const QString own = instanceFolder();
    return own.isEmpty() ? QString() : own + QStringLiteral("/temp");
}

QString datalogFolder()
{
    const QString own = instanceFolder();
    return own.isEmpty() ? QString() : own + QStringLiteral("/datalog");
}

bool ensureWorkFolder()
{
    QDir dir;
    bool ok = true;
    for (const QString &f : {workFolder(), prjFolder(), contentsFolder(), pllFolder()})
        ok = dir.mkpath(f) && ok;
    return ok;
}

QString workFolderProblem()
{
    for (const QString &f : {workFolder(), prjFolder(), contentsFolder(), pllFolder()}) {
        const QFileInfo folder(f);
        if (!folder.isDir())
            return QStringLiteral("The folder ( %1 ) cannot be made.").arg(f);
        // access(2): a read-only mount is refused also to root.
        if (!folder.isWritable())
            return QStringLiteral("The folder ( %1 ) cannot be written.").arg(f);
    }
    return {};
}

static bool isLink(const QString &path)
{
    return QFileInfo(path).isSymLink();
}

bool ensurePrivateFolder(const QString &folder)
{
    if (folder.isEmpty() || isLink(folder))
        return false;
    if (!QDir().mkpath(folder))
        return false;
    if (isLink(folder) || !QFileInfo(folder).isDir())
        return false;
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

QString makeOwnFolder(const QString &folder)
{
    if (!isLink(folder)) {
        errno = 0;
        if (ensurePrivateFolder(folder))
            return {};
        const int error = errno;
        return error ? QStringLiteral("The folder %1 could not be created: %2.")
                           .arg(folder, QString::fromLocal8Bit(std::strerror(error)))
                     : QStringLiteral("The folder %1 could not be created.").arg(folder);
    }
    struct stat target {};
    if (::stat(QFile::encodeName(folder).constData(), &target) != 0)
        return QStringLiteral("The folder %1 is a link to a folder that is not there.").arg(folder);
    if (!S_ISDIR(target.st_mode))
        return QStringLiteral("The folder %1 is a link to something that is not a folder.").arg(folder);
    if (target.st_uid != ::geteuid())
        return QStringLiteral("The folder %1 is a link to a folder of another user.").arg(folder);
    // Who else can write there, so that the operator knows what to change.
    const bool group = target.st_mode & S_IWGRP, others = target.st_mode & S_IWOTH;
    if (group || others)
        return QStringLiteral("The folder %1 is a link to a folder that %2 can write.")
            .arg(folder,
                group && others ? QStringLiteral("its group and others")
                    : group     ? QStringLiteral("its group")
                                : QStringLiteral("others"));
    return {};
}

bool removePrivateFolder(const QString &folder)
{
    const QFileInfo info(folder);
    if (info.isSymLink())
        return false;
    if (!info.exists())
        return true;
    // QDir::removeRecursively does not follow symbolic links inside the folder.
    return QDir(folder).removeRecursively();
}

} // namespace marlow2::folders
