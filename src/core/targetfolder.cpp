#include "core/targetfolder.h"

#include "core/passwordfiles.h"
#include "core/safefile.h"
#include "core/visiblename.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/file.h>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace marlow2 {

QString linkNotWrittenThrough()
{
    return QStringLiteral("it is a link; it is not written through");
}

QString linkRefusal(const QString &link)
{
    return visibleName(link) + QStringLiteral(" is a link; it is not written through");
}

QString reasonAfterNaming(const QString &path, const QString &reason)
{
    return reason == linkRefusal(path) ? linkNotWrittenThrough() : reason;
}

QString FolderWithin::reason() const
{
    return link.isEmpty() ? systemErrorText(error) : linkNotWrittenThrough();
}

namespace {

int openDirectoryAt(int dirFd, const QByteArray &name)
{
    int fd = -1;
    do
        fd = ::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    while (fd < 0 && errno == EINTR);
    return fd;
}

} // namespace

namespace {

// root without a trailing "/" (but "/"), and what folder adds to it; false when folder is
// neither root nor below it.
bool splitBelow(const QString &root, const QString &folder, QString *base, QString *rest)
{
    *base = root.endsWith(u'/') && root.size() > 1 ? root.chopped(1) : root;
    rest->clear();
    if (folder == *base)
        return true;
    if (!folder.startsWith(*base + u'/') && !(*base == QLatin1String("/") && folder.startsWith(u'/')))
        return false;
    *rest = folder.mid(*base == QLatin1String("/") ? 1 : base->size() + 1);
    return true;
}

// Walks rest from the folder open as fd (which it takes), named base, as openFolderWithin does.
FolderWithin walkBelow(int fd, const QString &base, const QString &rest, bool make);

} // namespace

FolderWithin openFolderWithin(const QString &root, const QString &folder, bool make)
{
    FolderWithin out;
    QString base, rest;
    if (!splitBelow(root, folder, &base, &rest)) {
        out.error = EINVAL;
        out.failedAt = folder;
        return out;
    }
    const int fd = ::open(QFile::encodeName(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        out.error = errno;
        out.failedAt = base;
        return out;
    }
    return walkBelow(fd, base, rest, make);
}

FolderWithin openFolderWithin(const ChosenFolder &chosen, const QString &folder, bool make)
{
    FolderWithin out;
    QString base, rest;
    if (!chosen.isOpen() || !splitBelow(chosen.path(), folder, &base, &rest)) {
        out.error = chosen.isOpen() ? EINVAL : chosen.error();
        out.failedAt = chosen.isOpen() ? folder : chosen.path();
        return out;
    }
    if (!chosen.notChosenAnyMore().isEmpty()) {
        out.error = kNotTheFolderChosen;
        out.failedAt = chosen.path();
        return out;
    }
    const int fd = ::fcntl(chosen.fd(), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        out.error = errno;
        out.failedAt = base;
        return out;
    }
    return walkBelow(fd, base, rest, make);
}

namespace {

FolderWithin walkBelow(int fd, const QString &base, const QString &rest, bool make)
{
    FolderWithin out;
    QString at = base;
    for (const QString &part : rest.split(u'/', Qt::SkipEmptyParts)) {
        at += (at.endsWith(u'/') ? QString() : QStringLiteral("/")) + part;
        // "." and ".." would lead out of the folder being walked, or back over a look made.
        if (part == u"." || part == u"..") {
            ::close(fd);
            out.error = EINVAL;
            out.failedAt = at;
            return out;
        }
        const QByteArray name = QFile::encodeName(part);
        int next = openDirectoryAt(fd, name);
        if (next < 0 && errno == ENOENT && make) {
            if (::mkdirat(fd, name.constData(), 0777) == 0 || errno == EEXIST)
                next = openDirectoryAt(fd, name);
        }
        if (next < 0) {
            out.error = errno;
            out.failedAt = at;
            // A link, to a folder or not, is named as the link it is.
            struct stat st
            {
            };
            if (::fstatat(fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
                out.error = ELOOP;
                out.link = at;
            }
            ::close(fd);
            return out;
        }
        ::close(fd);
        fd = next;
    }
    out.fd = fd;
    return out;
}

} // namespace

ChosenFolder::ChosenFolder(const QString &path)
    : m_path(path)
{
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    m_error = m_fd < 0 ? errno : 0;
}

ChosenFolder::~ChosenFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

QString ChosenFolder::notChosenAnyMore() const
{
    if (m_fd < 0)
        return {};
    struct stat named
    {
    };
    struct stat opened
    {
    };
    if (::stat(QFile::encodeName(m_path).constData(), &named) != 0) {
        // Nothing there any more: renamed away or removed. A medium that fails the look fails
        // the write after it by its own reason.
        return errno == ENOENT || errno == ENOTDIR ? notTheFolderChosen(m_path) : QString();
    }
    if (::fstat(m_fd, &opened) != 0)
        return {};
    return named.st_dev == opened.st_dev && named.st_ino == opened.st_ino ? QString()
                                                                            : notTheFolderChosen(m_path);
}

std::shared_ptr<const ChosenFolder> ChosenFolders::open(const QString &path)
{
    const std::lock_guard lock(m_mutex);
    std::shared_ptr<const ChosenFolder> &folder = m_open[path];
    if (!folder || !folder->isOpen())
        folder = std::make_shared<const ChosenFolder>(path);
    return folder;
}

QString notTheFolderChosen(const QString &path)
{
    return QStringLiteral("the folder chosen ( ") + visibleName(path)
        + QStringLiteral(" ) is no longer there; nothing more is written into it");
}

QString cameMeanwhileRefusal()
{
    return QStringLiteral("a file of this name came into the folder meanwhile; it is not replaced");
}

int fileIdentityAt(int dirFd, const QString &name, FileIdentity *out)
{
    struct statx st
    {
    };
    if (::statx(dirFd, QFile::encodeName(name).constData(), AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_BTIME, &st)
        != 0)
        return errno;
    *out = FileIdentity {};
    out->device = (quint64(st.stx_dev_major) << 32) | st.stx_dev_minor;
    out->inode = st.stx_ino;
    out->hasBirth = (st.stx_mask & STATX_BTIME) != 0;
    if (out->hasBirth) {
        out->birthSeconds = st.stx_btime.tv_sec;
        out->birthNanoseconds = st.stx_btime.tv_nsec;
    }
    return 0;
}

int createFileAt(int dirFd, const QString &name, int mode)
{
    return ::openat(dirFd, QFile::encodeName(name).constData(),
        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
}

bool isLinkAt(int dirFd, const QString &name)
{
    struct stat st
    {
    };
    return ::fstatat(dirFd, QFile::encodeName(name).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISLNK(st.st_mode);
}

QString writtenThisRunRefusal()
{
    return QStringLiteral("the medium takes its name as that of a file written before it in this run; "
                          "that file is not replaced");
}

void WrittenThisRun::add(const FileIdentity &file)
{
    std::lock_guard lock(m_mutex);
    m_files.insert(file);
}

bool WrittenThisRun::has(const FileIdentity &file) const
{
    std::lock_guard lock(m_mutex);
    return m_files.count(file) > 0;
}

void WrittenThisRun::addName(const QString &folder, const QString &name)
{
    std::lock_guard lock(m_mutex);
    QStringList &names = m_names[{ folder, name.toCaseFolded() }];
    if (!names.contains(name))
        names.append(name);
}

QStringList WrittenThisRun::namesLike(const QString &folder, const QString &name) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_names.find({ folder, name.toCaseFolded() });
    return found == m_names.end() ? QStringList() : found->second;
}

QString leftBehindHeading()
{
    return QStringLiteral("These unfinished files could not be removed:");
}

void WrittenThisRun::addLeftBehind(const QString &path)
{
    std::lock_guard lock(m_mutex);
    if (!m_leftBehind.contains(path))
        m_leftBehind.append(path);
}

QStringList WrittenThisRun::leftBehind() const
{
    std::lock_guard lock(m_mutex);
    return m_leftBehind;
}

QStringList WrittenThisRun::untoldLeftBehind()
{
    std::lock_guard lock(m_mutex);
    return m_leftBehind.mid(std::exchange(m_told, m_leftBehind.size()));
}

bool isTemporaryName(const QString &name)
{
    // "." NAME ".part-" and 1 to 8 of [0-9a-z], the base-36 digits of a 40-bit number.
    static const QLatin1StringView marker(".part-");
    const qsizetype at = name.lastIndexOf(marker);
    if (!name.startsWith(u'.') || at < 1)
        return false;
    const QStringView digits = QStringView(name).mid(at + marker.size());
    if (digits.isEmpty() || digits.size() > 8)
        return false;
    for (const QChar c : digits) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z')))
            return false;
    }
    bool ok = false;
    return digits.toULongLong(&ok, 36) <= 0xffffffffffULL && ok;
}

QString temporaryNameFor(const QString &finalPath, quint64 unique)
{
    const QFileInfo info(finalPath);
    const QString name = info.fileName();
    const QString suffix = QStringLiteral(".part-") + QString::number(unique & 0xffffffffffULL, 36);
    // A short name may grow a little; a long one gives up its end so that the temporary
    // name is no longer than the final one, in bytes (most file systems) and in characters
    // (the cards' file systems).
    const qsizetype budgetChars = qMax<qsizetype>(name.size(), 48);
    const qsizetype budgetBytes = qMax<qsizetype>(QFile::encodeName(name).size(), 48);
    QString kept = name;
    auto candidate = [&]() -> QString { return QLatin1Char('.') + kept + suffix; };
    while (!kept.isEmpty()
        && (candidate().size() > budgetChars || QFile::encodeName(candidate()).size() > budgetBytes)) {
        kept.chop(1);
        if (!kept.isEmpty() && kept.back().isHighSurrogate())
            kept.chop(1);
    }
    return info.path() + QLatin1Char('/') + candidate();
}

namespace {

// A plain name of one folder's entry, as the door takes it: not empty, no "/", not "." or "..".
bool isEntryName(const QString &name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/');
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True when the folder open as dirFd lists an entry of exactly this name.
bool listsEntry(int dirFd, const QByteArray &name)
{
    const int fd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    bool found = false;
    while (const dirent *entry = ::readdir(dir)) {
        if (name == entry->d_name) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// The entry name of the folder open as dirFd, without following a link; false when absent.
bool statEntry(int dirFd, const QByteArray &name, struct stat *st)
{
    return ::fstatat(dirFd, name.constData(), st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Renames from to to in the folder open as dirFd unless to is there (EEXIST): the rename
// itself refuses it. Where the file system refuses RENAME_NOREPLACE (EINVAL), a second link
// of the file takes the name (refused as well where the name is there) and the first is
// removed. Where it makes no second link either (a card's FAT through FUSE), the name is
// looked at just before a plain rename: the best such a file system allows. 0, or the
// system's error number.
int renameNoReplace(int dirFd, const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(dirFd, from.constData(), dirFd, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    if (::linkat(dirFd, from.constData(), dirFd, to.constData(), 0) == 0) {
        ::unlinkat(dirFd, from.constData(), 0);
        return 0;
    }
    if (errno != EPERM && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno;
    struct stat there
    {
    };
    if (::fstatat(dirFd, to.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    if (errno != ENOENT)
        return errno;
    return ::renameat(dirFd, from.constData(), dirFd, to.constData()) == 0 ? 0 : errno;
}

} // namespace

TargetFolder::TargetFolder(
    const QString &root, const QString &folder, bool make, std::shared_ptr<WrittenThisRun> written)
    : m_opened(openFolderWithin(root, folder, make))
    , m_path(folder)
    , m_written(written ? std::move(written) : std::make_shared<WrittenThisRun>())
{ }

TargetFolder::TargetFolder(std::shared_ptr<const ChosenFolder> chosen, const QString &folder, bool make,
    std::shared_ptr<WrittenThisRun> written)
    : m_chosen(std::move(chosen))
    , m_opened(m_chosen ? openFolderWithin(*m_chosen, folder, make) : FolderWithin { -1, EBADF, {}, folder })
    , m_path(folder)
    , m_written(written ? std::move(written) : std::make_shared<WrittenThisRun>())
{ }

TargetFolder::TargetFolder(TargetFolder &&other) noexcept
    : m_chosen(std::move(other.m_chosen))
    , m_opened(std::exchange(other.m_opened, {}))
    , m_path(std::move(other.m_path))
    , m_written(std::move(other.m_written))
{ }

TargetFolder &TargetFolder::operator=(TargetFolder &&other) noexcept
{
    if (this != &other) {
        close();
        m_chosen = std::move(other.m_chosen);
        m_opened = std::exchange(other.m_opened, {});
        m_path = std::move(other.m_path);
        m_written = std::move(other.m_written);
    }
    return *this;
}

TargetFolder::~TargetFolder()
{
    close();
}

void TargetFolder::close()
{
    if (m_opened.fd >= 0)
        ::close(m_opened.fd);
    m_opened.fd = -1;
}

QString TargetFolder::pathOf(const QString &name) const
{
    return (m_path.endsWith(u'/') ? m_path : m_path + u'/') + name;
}

int TargetFolder::chosenGone(QString *why) const
{
    if (!m_chosen)
        return 0;
    const QString gone = m_chosen->notChosenAnyMore();
    if (gone.isEmpty())
        return 0;
    if (why)
        *why = gone;
    return kNotTheFolderChosen;
}

QString TargetFolder::reasonFor(int code) const
{
    if (code == kNotTheFolderChosen && m_chosen)
        return notTheFolderChosen(m_chosen->path());
    if (!isOpen() && !m_opened.link.isEmpty())
        return m_opened.reason();
    return systemErrorText(code);
}

bool TargetFolder::isLink(const QString &name) const
{
    return isOpen() && isEntryName(name) && isLinkAt(m_opened.fd, name);
}

int TargetFolder::createTemporary(
    const QString &finalName, bool ownerOnly, QString *temporaryName, QString *leftBehind) const
{
    if (!isOpen() || !isEntryName(finalName)) {
        errno = isOpen() ? EINVAL : EBADF;
        return -1;
    }
    if (const int gone = chosenGone(nullptr)) {
        errno = gone;
        return -1;
    }
    thread_local std::mt19937_64 random { std::random_device {}() };
    int error = EEXIST;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = QFileInfo(temporaryNameFor(finalName, random())).fileName();
        const int fd = createFileAt(
            m_opened.fd, name, ownerOnly || holdsPasswordsInClear(finalName) ? 0600 : 0666);
        if (fd < 0) {
            error = errno;
            if (error == EEXIST)
                continue;
            break;
        }
        // Held until the temporary is renamed or removed: another run's removal of leftovers
        // passes it over. A removal that took the lock first, between the create and here,
        // removes the file: this one is given up for another.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            ::close(fd);
            continue;
        }
        struct stat opened
        {
        };
        struct stat named
        {
        };
        const bool openedSeen = ::fstat(fd, &opened) == 0;
        int lookError = openedSeen ? 0 : errno;
        const bool namedSeen = statEntry(m_opened.fd, QFile::encodeName(name), &named);
        if (!namedSeen && lookError == 0)
            lookError = errno;
        if (openedSeen && namedSeen && sameFile(opened, named)) {
            *temporaryName = name;
            return fd;
        }
        // The name gone, or another file's now: a removal of leftovers took this one first.
        if (lookError == 0 || lookError == ENOENT) {
            ::close(fd);
            continue;
        }
        // The medium could not say what the name holds: the file is ours and is removed, closed
        // first (see writeFiles); no other is made on that medium.
        ::close(fd);
        if (const int kept = removeTemporary(name); kept != 0 && kept != ENOENT && leftBehind)
            *leftBehind = pathOf(name);
        errno = lookError;
        return -1;
    }
    errno = error;
    return -1;
}

int TargetFolder::replace(const QString &temporaryName, const QString &finalName, QString *why, bool mayReplace) const
{
    const auto refuse = [why](int code, const QString &reason) {
        if (why)
            *why = reason.isEmpty() ? systemErrorText(code) : reason;
        return code;
    };
    if (!isOpen())
        return refuse(EBADF, {});
    if (!isEntryName(temporaryName) || !isEntryName(finalName))
        return refuse(EINVAL, {});
    {
        QString gone;
        if (const int code = chosenGone(&gone))
            return refuse(code, gone);
    }
    const QByteArray from = QFile::encodeName(temporaryName);
    const QByteArray to = QFile::encodeName(finalName);
    FileIdentity made;
    if (const int code = fileIdentityAt(m_opened.fd, temporaryName, &made))
        return refuse(code, {});
    struct stat there
    {
    };
    if (statEntry(m_opened.fd, to, &there)) {
        if (S_ISLNK(there.st_mode))
            return refuse(ELOOP, linkNotWrittenThrough());
        FileIdentity thereIs;
        const bool known = fileIdentityAt(m_opened.fd, finalName, &thereIs) == 0;
        if (!(known && thereIs == made) && ((known && m_written->has(thereIs)) || writtenUnderName(finalName)))
            return refuse(EEXIST, writtenThisRunRefusal());
        if (!mayReplace)
            return refuse(EEXIST, cameMeanwhileRefusal());
    }
    if (mayReplace) {
        if (::renameat(m_opened.fd, from.constData(), m_opened.fd, to.constData()) != 0)
            return refuse(errno, {});
    } else if (const int code = renameNoReplace(m_opened.fd, from, to)) {
        return refuse(code, code == EEXIST ? cameMeanwhileRefusal() : QString());
    }
    m_written->add(made);
    m_written->addName(QDir::cleanPath(m_path), finalName);
    return 0;
}

bool TargetFolder::writtenUnderName(const QString &name) const
{
    // The file there is one this run wrote under name, or under a name that differs only in
    // case when the folder does not list name itself: the medium takes one for the other.
    const QStringList written = m_written->namesLike(QDir::cleanPath(m_path), name);
    if (written.contains(name))
        return true;
    if (written.isEmpty() || listsEntry(m_opened.fd, QFile::encodeName(name)))
        return false;
    for (const QString &other : written) {
        if (listsEntry(m_opened.fd, QFile::encodeName(other)))
            return true;
    }
    return false;
}

int TargetFolder::remove(const QString &name) const
{
    if (!isOpen())
        return EBADF;
    if (!isEntryName(name))
        return EINVAL;
    return ::unlinkat(m_opened.fd, QFile::encodeName(name).constData(), 0) == 0 ? 0 : errno;
}

int TargetFolder::removeTemporary(const QString &temporaryName) const
{
    const int kept = remove(temporaryName);
    if (kept != 0 && kept != ENOENT)
        m_written->addLeftBehind(pathOf(temporaryName));
    return kept;
}

bool TargetFolder::writeFile(const QString &name, const QByteArray &data, bool ownerOnly, QString *why) const
{
    return writeFiles({ { name, data } }, ownerOnly, why);
}

bool TargetFolder::writeFiles(
    const QList<std::pair<QString, QByteArray>> &files, bool ownerOnly, QString *why, QString *failedName) const
{
    struct Staged
    {
        int fd = -1;
        QString name;
    };
    std::vector<Staged> staged;
    const auto fail = [&](qsizetype at, int code, const QString &reason) {
        if (why)
            *why = reason.isEmpty() ? systemErrorText(code) : reason;
        if (failedName)
            *failedName = files.at(at).first;
        // Each temporary is closed before it is removed: a share's file system keeps a file
        // removed while it is still open under a hidden name of its own (".fuse_hidden…",
        // ".nfs…") until its close has reached the server.
        for (const Staged &file : staged) {
            ::close(file.fd);
            removeTemporary(file.name);
        }
        errno = code;
        return false;
    };
    if (!isOpen()) {
        const int code = m_opened.error ? m_opened.error : EBADF;
        return fail(0, code, m_opened.link.isEmpty() ? reasonFor(code) : m_opened.reason());
    }
    // A link in place of any of them fails them all before a byte is written.
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (!isEntryName(files.at(i).first))
            return fail(i, EINVAL, {});
        if (isLink(files.at(i).first))
            return fail(i, ELOOP, linkNotWrittenThrough());
    }
    for (qsizetype i = 0; i < files.size(); ++i) {
        Staged file;
        file.fd = createTemporary(files.at(i).first, ownerOnly, &file.name);
        if (file.fd < 0) {
            const int code = errno;
            return fail(i, code, reasonFor(code));
        }
        staged.push_back(file);
        // Every byte is on the medium before the name replaces the old file: a file system
        // that reports a failure only at the sync (no space, an I/O error) fails it here.
        int code = writeWhole(file.fd, files.at(i).second.constData(), files.at(i).second.size());
        if (code == 0 && ::fsync(file.fd) != 0 && errno != EINVAL)
            code = errno;
        if (code != 0)
            return fail(i, code, {});
    }
    for (qsizetype i = 0; i < files.size(); ++i) {
        QString reason;
        if (const int code = replace(staged[size_t(i)].name, files.at(i).first, &reason)) {
            // Those renamed stay.
            for (qsizetype k = 0; k < i; ++k)
                ::close(staged[size_t(k)].fd);
            staged.erase(staged.begin(), staged.begin() + i);
            return fail(i, code, reason);
        }
    }
    for (const Staged &file : staged)
        ::close(file.fd);
    return true;
}

QStringList TargetFolder::removeLeftoverTemporaries() const
{
    QStringList kept;
    if (!isOpen())
        return kept;
    const int fd = ::openat(m_opened.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        return kept;
    }
    std::vector<QByteArray> leftovers;
    while (const dirent *entry = ::readdir(dir)) {
        if (isTemporaryName(QFile::decodeName(entry->d_name)))
            leftovers.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    thread_local std::mt19937_64 random { std::random_device {}() };
    for (const QByteArray &name : leftovers) {
        // Only a regular file that no running program holds: a live temporary of another run
        // (another program's, or another engine's) is locked by it until it takes its name.
        const int held = ::openat(m_opened.fd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (held < 0)
            continue;
        struct stat opened
        {
        };
        struct stat named
        {
        };
        if (!(::fstat(held, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(held, LOCK_EX | LOCK_NB) == 0
                && statEntry(m_opened.fd, name, &named) && sameFile(opened, named))) {
            ::close(held);
            continue;
        }
        // While it is held, it is given a name of this run's own, which the run that made it
        // (between its creation and its lock) no longer finds there and gives up; then it is
        // closed, and only then removed: a share's file system keeps a file removed while it
        // is open under a hidden name of its own, which nothing would name.
        QByteArray doomed = name;
        const QString leftover = QFile::decodeName(name);
        const QString finalName = leftover.mid(1, leftover.lastIndexOf(QLatin1String(".part-")) - 1);
        const QByteArray own = QFile::encodeName(QFileInfo(temporaryNameFor(finalName, random())).fileName());
        if (renameNoReplace(m_opened.fd, name, own) == 0)
            doomed = own;
        ::close(held);
        if (::unlinkat(m_opened.fd, doomed.constData(), 0) != 0 && errno != ENOENT) {
            const QString path = pathOf(QFile::decodeName(doomed));
            m_written->addLeftBehind(path);
            kept << path;
        }
    }
    return kept;
}

bool isMediumGone(int code)
{
    switch (code) {
    case ENXIO: // the device is no longer there
    case ENODEV:
    case ENOMEDIUM: // a card reader without its card
    case ENOTCONN: // a FUSE server or a share whose connection has ended
    case ECONNABORTED: // a FUSE connection aborted, a share's server that ended it
    case ECONNRESET:
    case ESHUTDOWN:
    case ESTALE: // a share's file handle that its server no longer knows
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETUNREACH:
    case ENETRESET:
        return true;
    default:
        return false;
    }
}

bool takesNoLaterFile(int code)
{
    return code == ENOSPC || code == EDQUOT || code == EROFS || isMediumGone(code);
}

bool isMediumError(int code)
{
    return takesNoLaterFile(code) || code == EIO;
}

bool isFolderFault(int code)
{
    switch (code) {
    case EACCES: // the folder refuses this user
    case EPERM:
    case ENOENT: // the folder, or one on the way to it, is gone
    case ENOTDIR:
    case EFBIG: // larger than the process or the file system lets a file be
        return true;
    default:
        return isMediumError(code);
    }
}

QString onMedium(int code, const QString &what)
{
    return isMediumGone(code) ? QStringLiteral("the medium stopped answering: ") + what : what;
}

} // namespace marlow2
