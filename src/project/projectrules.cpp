/*
 * Applies the project layout rules that need no window: the series' file-name length limits, where
 * Save As puts a project folder and its file, how a folder is recognised as a project's, and what
 * a save would overwrite. projectFileIn is the core of the folder rules: isProjectFolder and
 * projectSaveAsTarget call it, and projectSaveAsTarget falls back to projectLocation when no
 * project folder is involved. Paths are built with joinInside and names are checked with
 * isPlainFileName.
 */
#include "project/projectrules.h"

#include "core/safefile.h"
#include "core/visiblename.h"
#include "project/projectfile.h"

#include <QDir>
#include <QFileInfo>

namespace marlow2 {

FileNameRule projectFileNameRule(bool kipraSeries, bool lurnaSeries, bool nerkaSeries, bool roktaSeries)
{
    // Kipra and Lurna are tested first, so if flags from both groups are set, the stricter 8+3
    // rule wins.
    if (kipraSeries || lurnaSeries)
        return FileNameRule::EightPlusThree;
    if (nerkaSeries || roktaSeries)
        return FileNameRule::SixteenPlusThree;
    return FileNameRule::None;
}

QString projectFileNameError(const QString &fileName, FileNameRule rule)
{
    // Counts code points rather than UTF-16 units, so a character outside the BMP counts once.
    // Only the total length is checked: under 8+3, "SHOWNAME.PRJ" (12) passes and "SHOWNAME1.PRJ"
    // (13) is refused, however the dot splits the name.
    const qsizetype characters = fileName.toUcs4().size();
    switch (rule) {
    case FileNameRule::EightPlusThree:
        if (characters > 12)
            return QStringLiteral("The filename ( ") + fileName
                + QStringLiteral(" ) must be in 8+3 character format.");
        break;
    case FileNameRule::SixteenPlusThree:
        if (characters > 20)
            return QStringLiteral("The filename ( ") + fileName
                + QStringLiteral(" ) must be in 16+3 character format.");
        break;
    case FileNameRule::None:
        break;
    }
    return {};
}

std::optional<ProjectLocation> projectLocation(const QString &chosenPath, QStringView suffix)
{
    const QFileInfo chosen(chosenPath);
    const QString fileName = chosen.fileName();
    // A name without the suffix leaves the folder named like the file: "/x/Show" gives folder
    // "/x/Show" and file "/x/Show/Show".
    const QString folderName = removeFirstIgnoringCase(fileName, suffix);
    if (!isPlainFileName(fileName) || !isPlainFileName(folderName))
        return std::nullopt;
    ProjectLocation location;
    location.folderPath = joinInside(chosen.absolutePath(), folderName);
    location.filePath = joinInside(location.folderPath, fileName);
    return location;
}

QString projectFolderNameError(const QString &fileName)
{
    return QStringLiteral("The filename ( ") + visibleName(fileName) + QStringLiteral(" ) cannot name a project folder.");
}

QString projectFileIn(const QString &folderPath, QStringView suffix)
{
    const QFileInfo folder(folderPath);
    if (!folder.isDir())
        return {};
    const QString name = folder.fileName();
    const QString exact = name + suffix;
    QString found;
    // An exact "<folder><suffix>" match returns at once, even after a case-insensitive match.
    // Otherwise the first case-insensitive match is kept: for folder "Up", "Up.prj" beats
    // "UP.PRJ".
    for (const QString &file : QDir(folderPath).entryList(QDir::Files | QDir::Hidden)) {
        if (file == exact)
            return file;
        if (!found.isEmpty())
            continue;
        // The folder's name and the file's, less its suffix, in any letter case.
        const QString stem = removeFirstIgnoringCase(file, suffix);
        // The size test requires that a suffix was actually removed, so a file named just "Up"
        // does not count.
        if (stem.size() != file.size() && stem.compare(name, Qt::CaseInsensitive) == 0)
            found = file;
    }
    return found;
}

bool isProjectFolder(const QString &folderPath, QStringView suffix)
{
    return !projectFileIn(folderPath, suffix).isEmpty();
}

SaveAsTarget projectSaveAsTarget(const QString &chosenPath, QStringView suffix)
{
    SaveAsTarget target;
    const QFileInfo chosen(chosenPath);
    if (chosen.isDir()) {
        const QString folder = chosen.absoluteFilePath();
        const QString file = projectFileIn(folder, suffix);
        // A chosen folder that holds no project file falls through and is treated as a name inside
        // its parent.
        if (!file.isEmpty()) {
            target.location = ProjectLocation { folder, joinInside(folder, file) };
            target.folderChosen = true;
            return target;
        }
    }
    const QString name = chosen.fileName();
    QDir up(chosen.absolutePath());
    // Inside a project's folder only its own name names a project: its own file.
    if (const QString file = projectFileIn(up.absolutePath(), suffix); !file.isEmpty()) {
        // "show.prj" inside "/p/Show" matches, and the save targets the file already there (say
        // "Show.prj"), not the typed name.
        if (removeFirstIgnoringCase(name, suffix).compare(up.dirName(), Qt::CaseInsensitive) == 0)
            target.location = ProjectLocation { up.absolutePath(), joinInside(up.absolutePath(), file) };
        else
            target.enclosingProject = up.dirName();
        return target;
    }
    // Walks every ancestor up to the root, so any project folder at any depth above the chosen
    // path blocks the save.
    while (up.cdUp()) {
        if (isProjectFolder(up.absolutePath(), suffix)) {
            target.enclosingProject = up.dirName();
            return target;
        }
    }
    target.location = projectLocation(chosenPath, suffix);
    return target;
}

QString offeredProjectFileName(const QString &header, QString &fileName)
{
    if (header == kUntitledProject)
        return kUntitledProject;
    // The test looks for ".prj" anywhere in the name, so "a.prj.bak" gets no suffix added. This
    // function changes the caller's fileName in place.
    if (!fileName.contains(u".prj", Qt::CaseInsensitive))
        fileName += QStringLiteral(".prj");
    return fileName;
}

bool createProjectFolder(const QString &folderPath, QString *error)
{
    const QFileInfo info(folderPath);
    if (info.isDir())
        return true;
    // isSymLink catches a dangling link, which exists() reports as absent. mkdir makes one level
    // only, so the parent folder must already exist.
    if (info.exists() || info.isSymLink()) {
        if (error)
            *error = QStringLiteral("A file named %1 is in the way.").arg(info.fileName());
        return false;
    }
    if (!QDir().mkdir(folderPath)) {
        if (error)
            *error = QStringLiteral("The folder %1 could not be created.").arg(folderPath);
        return false;
    }
    return true;
}

QStringList projectCompanionFiles(bool kipraSeries)
{
    QStringList names { kProjectScheduleIni.toString(), kProjectBarcodeIni.toString() };
    if (!kipraSeries)
        names << kProjectUpdateIni.toString() << kProjectGetlogIni.toString();
    names << kProjectVirizuIni.toString();
    return names;
}

QString projectFilesReplaced(const ProjectLocation &location, bool kipraSeries)
{
    // Only files count: a folder in the way is the writers' failure to report.
    const QFileInfo file(location.filePath);
    if (file.isFile() || file.isSymLink())
        return file.fileName();
    const QDir folder(location.folderPath);
    for (const QString &name : projectCompanionFiles(kipraSeries)) {
        const QFileInfo companion(folder.filePath(name));
        // Links count even when dangling, since a save would replace them too.
        if (companion.isFile() || companion.isSymLink())
            return QFileInfo(location.folderPath).fileName();
    }
    return {};
}

} // namespace marlow2
