#include "core/folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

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
QString tempFolder() { return dataFolder() + QStringLiteral("/temp"); }
QString datalogFolder() { return dataFolder() + QStringLiteral("/datalog"); }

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
