#include "deploy/deploylist.h"

#include "core/filetexts.h"
#include "core/safefile.h"
#include "core/sourcefile.h"
#include "core/visiblename.h"
#include "deploy/deploycolumns.h"
#include "deploy/generatedfiles.h"
#include "playerfiles/filecontrolrules.h"
#include "playlistfile/playlistfile.h"
#include "project/projectfile.h"
#include "project/projectrules.h"

#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace marlow2::deploy {

namespace {

// The message for a project playlist that is there but cannot be opened (no permission, an
// I/O error), naming it and why; empty when it opens or is not there. It is looked for where
// the reader looks: at its stored path, else beside the project file.
QString cannotReadMessage(const ProjectPlaylist &playlist, const QString &projectFilePath)
{
    QString path = playlist.path;
    if (!path.startsWith(u'/') || !QFileInfo::exists(path)) {
        path = projectFilePath.isEmpty()
            ? QString()
            : joinInside(QFileInfo(projectFilePath).absolutePath(), pll::storedFileName(playlist.path));
    }
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return {};
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
        ::close(fd);
        return {};
    }
    return QStringLiteral("The playlist file ( ") + visibleName(QFileInfo(path).fileName())
        + QStringLiteral(" ) cannot be read: ") + systemErrorText(errno);
}

QString name(QStringView text)
{
    return text.toString();
}

// A track's file as a deployment takes it: an absolute path to a file that the rule of what
// is sent takes, with no empty file, and that opens to be read (a file this user may not read
// is listed as such, not as one to send). A path that is not looked at is missing.
SourceJudgement foundAt(const QString &path, SourceIdentity *identity)
{
    if (!path.startsWith(u'/'))
        return { SourceFault::Missing };
    return judgeSourceByOpening(path, EmptyFiles::Refused, identity);
}

// dateText of a time in seconds since the epoch, without a date object for each of the
// thousands of rows (each such object asked the system's time zone anew). The time zone is
// the one the last tzset() found (see DeployRows()).
QString dateTextOf(qint64 seconds)
{
    const time_t time = time_t(seconds);
    struct tm local
    {
    };
    if (!::localtime_r(&time, &local) || local.tm_year < 1 - 1900 || local.tm_year > 9999 - 1900)
        return dateText(QDateTime::fromSecsSinceEpoch(seconds));
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
        local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return QString::fromLatin1(text);
}

DeployRow generated(QStringView fileName, const char *picture, bool upload = true)
{
    DeployRow row;
    row.name = name(fileName);
    row.picture = QString::fromLatin1(picture);
    row.upload = upload;
    return row;
}

} // namespace

QString mediaPicture(const QString &fileName)
{
    return filecontrol::mediaPictureName(fileName);
}

QString dateText(const QDateTime &modified)
{
    return modified.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// ---- DeployRows ----

DeployRows::DeployRows()
{
    ::tzset();
}

void DeployRows::reserve(qsizetype rows)
{
    m_rows.reserve(size_t(rows));
    m_removed.reserve(size_t(rows));
    m_byName.reserve(rows);
}

DeployRow &DeployRows::append(DeployRow row)
{
    m_byName[row.name.toCaseFolded()].append(int(m_rows.size()));
    m_rows.push_back(std::move(row));
    m_removed.push_back(false);
    return m_rows.back();
}

void DeployRows::takeOut(const QString &fileName)
{
    const auto it = m_byName.find(fileName.toCaseFolded());
    if (it == m_byName.end() || it->isEmpty())
        return;
    m_removed[size_t(it->takeFirst())] = true;
}

TrackFileLook lookForTrackFile(
    const QString &storedPath, const QString &projectFolder, const std::function<bool(const QString &path)> &reachable)
{
    const auto reached = [&](const QString &path) { return !reachable || reachable(path); };
    TrackFileLook look;
    const auto take = [&](const QString &path) {
        const SourceJudgement judgement = foundAt(path, &look.identity);
        if (judgement.sendable())
            look.found = path;
        else if (look.refused.fault == SourceFault::Missing)
            look.refused = judgement;
    };
    if (!projectFolder.isEmpty()) {
        const QString candidate = joinInside(projectFolder, pll::storedFileName(storedPath));
        if (!candidate.isEmpty() && reached(candidate))
            take(candidate);
    }
    if (look.found.isEmpty() && storedPath.startsWith(u'/') && reached(storedPath))
        take(storedPath);
    return look;
}

QString DeployRows::addTrackFile(const QString &storedPath, const QString &projectFolder,
    const std::function<bool(const QString &path)> &reachable)
{
    return addTrackFile(storedPath, projectFolder, lookForTrackFile(storedPath, projectFolder, reachable));
}

QString DeployRows::addTrackFile(
    const QString &storedPath, const QString &projectFolder, const TrackFileLook &look, const QString &knownName)
{
    const QString storedName = storedPath.isEmpty() ? knownName : pll::storedFileName(storedPath);
    const QString &found = look.found;
    const SourceJudgement &refused = look.refused;
    const SourceIdentity &identity = look.identity;
    DeployRow row;
    if (found.isEmpty()) {
        // The row says what is wrong with the file, and a deployment's or an upload's report
        // of the row says it in the same words.
        const QString fault = listedFileFault(refused);
        row.name = projectFolder.isEmpty() ? QString(fault.at(0).toUpper() + fault.mid(1))
                                           : QString(storedName + QStringLiteral(" - ") + fault);
        row.length = QStringLiteral("0");
        row.picture = QStringLiteral("removeTrack");
        row.missingName = storedName;
        row.missingReason = fault;
        append(std::move(row));
        return {};
    }
    row.name = found.mid(found.lastIndexOf(u'/') + 1);
    if (!hasNoControlChars(row.name))
        return controlCharacterMessage(row.name);
    takeOut(row.name);
    row.sizeText = sizeCount(double(identity.size));
    row.date = dateTextOf(identity.modifiedSeconds);
    row.path = found;
    row.length = QString::number(identity.size);
    row.picture = mediaPicture(row.name);
    append(std::move(row));
    return {};
}

QList<DeployRow> DeployRows::rows() const
{
    QList<DeployRow> out;
    out.reserve(qsizetype(m_rows.size()));
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (!m_removed[i])
            out.append(m_rows[i]);
    }
    return out;
}

// ---- the builder ----

DeployBuild buildDeployList(const DeployBuildInput &input)
{
    DeployBuild build;
    DeployRows rows;
    rows.reserve(input.trackPaths.size() + 16);
    // The rows of a playlist's tracks, their files looked for all at once when the input
    // says how, else one after another.
    const auto addTracks = [&](const QStringList &tracks, const QString &projectFolder, const QStringList &names) {
        QList<TrackFileLook> looks;
        if (input.lookForTrackFiles) {
            QList<TrackFileAsk> asks;
            asks.reserve(tracks.size());
            for (const QString &track : tracks)
                asks.append({ track, projectFolder });
            looks = input.lookForTrackFiles(asks);
        }
        for (qsizetype i = 0; i < tracks.size(); ++i) {
            const QString refused = i < looks.size()
                ? rows.addTrackFile(tracks.at(i), projectFolder, looks.at(i), names.value(i))
                : rows.addTrackFile(tracks.at(i), projectFolder,
                      lookForTrackFile(tracks.at(i), projectFolder, input.reachable), names.value(i));
            if (!refused.isEmpty())
                build.messages.append(refused);
        }
    };

    if (input.mode == DeployMode::Playlist) {
        rows.append(generated(kProjectFileName, "INIicon"));
        rows.append(generated(kProjectBarcodeIni, "INIicon"));
        DeployRow playlist;
        playlist.name = input.editorPlaylistName.toUpper();
        playlist.picture = QStringLiteral("pll");
        rows.append(playlist);
        addTracks(input.trackPaths, QString(), input.trackNames);
    } else if (input.mode == DeployMode::Schedule) {
        rows.append(generated(kProjectFileName, "INIicon"));
        rows.append(generated(kProjectBarcodeIni, "INIicon"));
        const QString projectFolder
            = input.projectFilePath.isEmpty() ? QString() : QFileInfo(input.projectFilePath).absolutePath();
        for (const ProjectPlaylist &p : input.playlists) {
            DeployRow playlist;
            playlist.name = p.name.toUpper();
            playlist.picture = QStringLiteral("pll");
            DeployRow &row = rows.append(playlist);
            // A playlist whose medium does not answer is taken as missing: no tracks.
            if (input.reachable && p.path.startsWith(u'/') && !input.reachable(p.path))
                continue;
            const pll::DeployPlaylistResult read = pll::readPlaylistData(p.path, input.projectFilePath);
            if (read.ok) {
                row.sizeText = sizeCount(double(read.size));
                row.date = dateText(read.modified);
                row.path = read.path;
                row.length = QString::number(read.size);
            } else if (!read.message.isEmpty()) {
                const QString unreadable = cannotReadMessage(p, input.projectFilePath);
                build.messages.append(unreadable.isEmpty() ? read.message : unreadable);
            }
            // A damaged playlist still lists the tracks read before the fault.
            addTracks(read.trackPaths, projectFolder, {});
        }
    }

    build.rows = rows.rows();
    for (const DeployRow &row : std::as_const(build.rows))
        build.totalSize += double(row.length.toLongLong()); // whole bytes: no reading as a double

    if (input.scheduleApplied && input.schedulePage)
        build.rows.append(generated(kProjectScheduleIni, "schFile1"));
    if (input.usbApplied && !input.kipra) {
        if (input.getDatalog)
            build.rows.append(generated(kProjectGetlogIni, "INIicon", false));
        build.rows.append(generated(kProjectUpdateIni, "INIicon", false));
    }
    if (input.virizuApplied && !input.kipra && !input.lurna)
        build.rows.append(generated(kProjectVirizuIni, "INIicon"));
    return build;
}

// ---- the plan of a run ----

QString mediaFolder(const QString &root, bool kipra)
{
    return kipra ? root : root + u'/' + name(kMediaFolderName);
}

QList<DeployStep> planDeployment(const DeployPlanInput &input)
{
    const QString media = mediaFolder(input.root, input.kipra);
    const QString editorRow = input.editorPlaylistName.toUpper();
    QList<DeployStep> steps;
    steps.reserve(input.rows.size());
    for (qsizetype i = 0; i < input.rows.size(); ++i) {
        const QStringList &cells = input.rows.at(i);
        DeployStep step;
        const QString untrimmed = cells.value(DeployListColumn::Name);
        step.name = untrimmed.trimmed();
        const QString missingName = input.missingNames.value(i);
        const QString missingReason = input.missingReasons.value(i);
        step.reportName = missingName.isEmpty() ? step.name : missingName;
        step.source = cells.value(DeployListColumn::Path).trimmed();
        QString folder = media;
        QString fileName = step.name;

        const GeneratedFile *generated = generatedFileNamed(step.name);
        if (!step.source.isEmpty() && !(generated && generated->kind == GeneratedKind::Project)) {
            step.kind = DeployStep::Copy;
        } else if (generated) {
            // UPDATE.INI and GETLOG.INI are passed over for the Kipra series.
            if (isUpdateFile(generated->kind) && input.kipra) {
                step.kind = DeployStep::PassedOver;
            } else {
                step.kind = DeployStep::Generated;
                step.generated = generated->kind;
                fileName = generated->name.toString();
                if (generated->folder == FolderRule::Root)
                    folder = input.root;
            }
        } else if (step.name.contains(QStringLiteral(".PLL"), Qt::CaseInsensitive)) {
            // Only the editor's own playlist is written from the editor, and only in a
            // playlist deployment; a project playlist that could not be read is missing.
            if (input.mode == DeployMode::Playlist && untrimmed == editorRow) {
                step.kind = DeployStep::Generated;
                step.generated = GeneratedKind::Playlist;
                fileName = untrimmed;
            } else {
                step.kind = DeployStep::Missing;
                step.reason = QStringLiteral("the playlist file could not be read");
            }
        } else {
            step.kind = DeployStep::Missing;
            step.reason
                = missingReason.isEmpty() ? listedFileFault({ SourceFault::Missing }) : missingReason;
        }

        if (step.kind != DeployStep::Missing && step.kind != DeployStep::PassedOver) {
            step.target = joinInside(folder, fileName);
            if (step.target.isEmpty()) {
                step.kind = DeployStep::Refused;
                step.reason = refusedNameReason(fileName);
            }
        }
        steps.append(step);
    }
    return steps;
}

} // namespace marlow2::deploy
