#include "core/safefile.h"

#include "core/passwordfiles.h"
#include "core/sourcefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <vector>

namespace marlow2 {

QString systemErrorText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

int writeWhole(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(std::min<qint64>(size, qint64(1) << 30)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return EIO; // nothing taken and no reason given: never count it as written
        data += n;
        size -= n;
    }
    return 0;
}

namespace {

// Writes data into file's temporary file and syncs it, without replacing the target yet.
// On failure why holds the reason; the caller cancels the file.
bool stageAtomicWrite(QSaveFile &file, const QByteArray &data, bool ownerOnly, QString &why)
{
    if (!file.open(QIODevice::WriteOnly)) {
        why = file.errorString();
        return false;
    }
    // A file of a name that holds passwords is its owner's only, whoever writes it; so is the
    // one that replaces it, whatever mode the old file had.
    if (ownerOnly || holdsPasswordsInClear(file.fileName()))
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The bytes go to the temporary file's descriptor, each write checked: QSaveFile keeps
    // a small write in its buffer, and in Qt 6.4 commit() renames the file over the old one
    // even when that buffer could not be flushed (a full disk), and a short write of the
    // buffer loses the system's reason. Then the data must be on the medium before its name
    // replaces the old file: a file system that reports a failure only at the sync (no
    // space, an I/O error) fails the save here, and the old file stays.
    const int fd = file.handle();
    int code = fd < 0 ? EBADF : writeWhole(fd, data.constData(), data.size());
    if (code == 0 && ::fsync(fd) != 0 && errno != EINVAL)
        code = errno;
    if (code != 0) {
        why = systemErrorText(code);
        return false;
    }
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        why = file.errorString();
        return false;
    }
    return true;
}

} // namespace

bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error, bool ownerOnly)
{
    return writeFilesAtomically({ { path, data } }, error, nullptr, ownerOnly);
}

bool writeFilesAtomically(
    const QList<std::pair<QString, QByteArray>> &files, QString *error, QString *failedPath, bool ownerOnly)
{
    std::vector<std::unique_ptr<QSaveFile>> staged;
    staged.reserve(size_t(files.size()));
    const auto fail = [&](qsizetype at, const QString &why) {
        if (error)
            *error = why;
        if (failedPath)
            *failedPath = files.at(at).first;
        for (const std::unique_ptr<QSaveFile> &file : staged)
            file->cancelWriting();
        return false;
    };
    for (qsizetype i = 0; i < files.size(); ++i) {
        staged.push_back(std::make_unique<QSaveFile>(files.at(i).first));
        QString why;
        if (!stageAtomicWrite(*staged.back(), files.at(i).second, ownerOnly, why))
            return fail(i, why);
    }
    // Every file is whole on the medium: only now do the names change.
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (!staged[size_t(i)]->commit())
            return fail(i, staged[size_t(i)]->errorString());
    }
    return true;
}

std::optional<QByteArray> readWholeFile(const QString &path, qint64 maxSize)
{
    return readSourceFile(path, maxSize);
}

bool hasNoControlChars(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    return true;
}

bool isSingleLine(const QString &text)
{
    for (const QChar c : text) {
        if (c == u'\r' || c == u'\n' || c == u'\0')
            return false;
    }
    return true;
}

bool isPlainFileName(const QString &name)
{
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/'))
        return false;
    return hasNoControlChars(name);
}

QString joinInside(const QString &folder, const QString &name)
{
    if (!isPlainFileName(name))
        return {};
    QString base = folder;
    if (!base.endsWith(u'/'))
        base += u'/';
    return base + name;
}

QString findCaseInsensitive(const QString &folder, const QString &name)
{
    const QString exact = joinInside(folder, name);
    if (exact.isEmpty())
        return {};
    if (QFileInfo::exists(exact))
        return exact;
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return joinInside(folder, entry);
    }
    return exact;
}

QByteArray crlfLines(const QStringList &lines)
{
    QByteArray out;
    for (const QString &line : lines) {
        out += line.toUtf8();
        out += "\r\n";
    }
    return out;
}

} // namespace marlow2
