// The export and import (exportProcessing, importProcessing): the dialogs and name rules, what is written before
// the copy (the playlist or project file, the playlists and their .bcf files), and the
// copy list handed to a BundleRun.

#include "app/app.h"
#include "app/choosebox.h"
#include "app/chosenseries.h"
#include "app/filetypes.h"
#include "bundle/bundleplan.h"
#include "bundle/bundlerun.h"
#include "bundle/bundlestate.h"
#include "controls/barcodeini.h"
#include "controls/bcffile.h"
#include "controls/controlcodes.h"
#include "core/safefile.h"
#include "core/targetfolder.h"
#include "core/visiblename.h"
#include "deploy/deploypage.h"
#include "deploy/generatedfiles.h"
#include "playerfiles/progresswin.h"
#include "playlist/playlistcolumns.h"
#include "playlist/playlistpage.h"
#include "playlistfile/playlistfile.h"
#include "project/projectcompanions.h"
#include "project/projectfile.h"
#include "project/projectrules.h"
#include "schedule/schedulepage.h"
#include "ui/dialogs.h"
#include "ui/listbox.h"
#include "ui/mediumwait.h"
#include "app/pages.h"
#include "app/toolbar1.h"
#include "ui/shell.h"
#include "playerfiles/ftpcontroller.h"
#include "playerfiles/transferstate.h"

#include <QDir>
#include <QFileInfo>

#include <optional>
#include <tuple>
#include <unistd.h>
#include <utility>

namespace marlow2 {

namespace {

using bundle::BundleRow;
using bundle::RowKind;

PlayerSeries series()
{
    return chosenSeries(App::instance());
}

// The folder the operator chose for a bundle: the bundle's own folder when it was chosen by
// its name, else the folder that is to hold it. Either may be a link, which is followed.
QString chosenExportFolder(const bundle::BundleLocation &location, bool folderChosen)
{
    return folderChosen ? location.folderPath : QFileInfo(location.folderPath).path();
}

// The link that stands in place of the bundle's folder inside the folder chosen, by its path;
// empty when there is none. Nothing is written through it. On the medium's task.
QString linkInPlaceOfBundle(const bundle::BundleLocation &location, bool folderChosen)
{
    const FolderWithin opened = openFolderWithin(chosenExportFolder(location, folderChosen), location.folderPath);
    if (opened.fd >= 0)
        ::close(opened.fd);
    return opened.link;
}

// The export dialog, the file-name rule of the series and the bundle folder, created (an
// existing one is used). Nothing after a cancelled dialog, or after the message of a
// refused name or a folder that cannot be made. fdnew is the chosen file. A bundle is
// written as Save As writes a project (projectSaveAsTarget, with the bundle's suffix): a
// typed name of a bundle's folder names that bundle, and no bundle goes inside another.
std::optional<bundle::BundleLocation> chooseExportBundle(const BundleSide *w, const QString &title,
    const QString &suggestedName, const FileType &type, QStringView suffix, QString *chosenFolder,
    std::shared_ptr<ChosenFolders> *chosenOpen)
{
    Dialogs::FileRequest request;
    request.title = title;
    request.folder = QDir::rootPath();
    request.suggestedName = suggestedName;
    request.filter = type.filter();
    request.acceptLabel = QStringLiteral("Export");
    request.documentFolder = [suffix](const QString &folder) { return isProjectFolder(folder, suffix); };
    // The series' name rule is said in the dialog, which stays open for another name.
    request.nameRefusal = [rule = chosenFileNameRule(App::instance())](const QString &name) {
        return projectFileNameError(name, rule);
    };
    const QString chosen = Dialogs::instance().saveFile(w->dialogParent(), request);
    w->bundleState().fdnew = chosen;
    if (chosen.isEmpty())
        return std::nullopt;
    // The chosen place is looked at, and the folder made, on the medium's task; a refused
    // name makes no folder.
    struct Look
    {
        SaveAsTarget target;
        QString name;
        QString refusal;
        QString error;
        std::shared_ptr<ChosenFolders> chosen; // the folder chosen, opened once for the run
    };
    const std::optional<Look> look = waitForMediumResult(w->dialogParent(), chosen, MediumAccess::Write,
        [chosen, suffix = suffix.toString(), rule = chosenFileNameRule(App::instance())] {
            Look found;
            found.target = projectSaveAsTarget(chosen, suffix);
            const std::optional<bundle::BundleLocation> &location = found.target.location;
            found.name = QFileInfo(location ? location->filePath : chosen).fileName();
            found.refusal = projectFileNameError(found.name, rule);
            if (!found.refusal.isEmpty())
                return found;
            if (!mediumWorkWanted())
                return found;
            if (!found.target.enclosingProject.isEmpty())
                found.error = QStringLiteral("The export folder ( ") + found.target.enclosingProject
                    + QStringLiteral(" ) cannot hold another export.");
            else if (!location)
                found.error = QStringLiteral("The filename ( ") + found.name
                    + QStringLiteral(" ) cannot name a folder.");
            else if (const QString link = linkInPlaceOfBundle(*location, found.target.folderChosen); !link.isEmpty())
                found.error = QStringLiteral("The export folder ( ") + visibleName(link)
                    + QStringLiteral(" ) cannot be written: ") + linkNotWrittenThrough() + u'.';
            else if (createProjectFolder(location->folderPath, &found.error)) {
                // Opened once here: everything the export writes is made from it.
                found.chosen = std::make_shared<ChosenFolders>();
                const QString folder = chosenExportFolder(*location, found.target.folderChosen);
                if (const auto open = found.chosen->open(folder); !open->isOpen())
                    found.error = QStringLiteral("The export folder ( ") + visibleName(folder)
                        + QStringLiteral(" ) cannot be written: ") + systemErrorText(open->error()) + u'.';
            }
            return found;
        });
    if (!look)
        return std::nullopt;
    const std::optional<bundle::BundleLocation> &location = look->target.location;
    const QString &name = look->name;
    if (!look->refusal.isEmpty()) {
        Dialogs::instance().message(w->dialogParent(), look->refusal);
        return std::nullopt;
    }
    if (location) // the file chosen at the bundle's place, however its name was typed
        w->bundleState().fdnew = QFileInfo(location->folderPath).absolutePath() + u'/' + name;
    const QString &error = look->error;
    if (!error.isEmpty()) {
        Dialogs::instance().message(w->dialogParent(), error, {}, Dialogs::Icon::Caution);
        return std::nullopt;
    }
    if (location) {
        *chosenFolder = chosenExportFolder(*location, look->target.folderChosen);
        *chosenOpen = look->chosen;
    }
    return location;
}

QString contentFolderOf(const ProjectState &project)
{
    return project.contentFolderStr.isEmpty() ? project.contentFolder : project.contentFolderStr;
}

// Shows a page the way the export and import commands do: page, pushed item, marker.
void showPage(const BundleSide *w, int page)
{
    if (page == MainPage::Playlist) {
        w->toolbar()->openPlaylistItem()->setEnabled(true);
        w->toolbar()->addPlaylistItem()->setEnabled(false);
        w->moveMarker(212);
        w->setMainPage(MainPage::Playlist);
        w->toolbar()->editPlaylistItem()->setChecked(true);
    } else {
        w->toolbar()->openPlaylistItem()->setEnabled(false);
        w->toolbar()->addPlaylistItem()->setEnabled(true);
        w->moveMarker(287);
        w->setMainPage(MainPage::Schedule);
        w->toolbar()->scheduleItem()->setChecked(true);
    }
}

// Counts a staged playlist written at target, or names it in the summary. Nothing here may
// show a message: the copy runs meanwhile and ends the run on the event loop.
bool countStaged(BundleRun *run, const QString &target, const pll::WriteResult &written)
{
    if (written.ok)
        ++run->summary.written;
    else
        run->summary.notCopied << QFileInfo(target).fileName() + QStringLiteral(": ") + written.error;
    return written.ok;
}

// The folders of this computer an import writes into: the playlist folder, the content folder
// and the program's project folder, each the folder chosen for what goes there. Each is opened
// once for the run (ChosenFolders), and kept open to its end: every folder and file the run
// makes below it is made from that descriptor, never from the path again; once the path names
// another folder (renamed away, a link put in its place) nothing more is written into either.
struct ImportFolders
{
    QStringList roots; // clean paths
    std::shared_ptr<ChosenFolders> chosen = std::make_shared<ChosenFolders>();

    ImportFolders(const QString &playlistFolder, const QString &contentFolder, const QString &prjFolder)
    {
        for (const QString &folder : { playlistFolder, contentFolder, prjFolder })
            roots << QDir::cleanPath(folder);
    }
    // The folder chosen that holds folder (the nearest), or empty.
    QString rootOf(const QString &folder) const { return bundle::folderChosenFor(roots, folder); }
    // On the import's first task: each folder chosen that is there, opened for the run.
    void openAll() const
    {
        for (const QString &root : roots)
            chosen->open(root);
    }
    // folder (a folder chosen, or below one), through its folder chosen; with make, a missing
    // folder below it is made.
    TargetFolder folder(const QString &folder, std::shared_ptr<WrittenThisRun> written, bool make = false) const
    {
        const QString root = rootOf(folder);
        if (root.isEmpty())
            return TargetFolder(folder, folder, make, std::move(written));
        return TargetFolder(chosen->open(root), QDir::cleanPath(folder), make, std::move(written));
    }
};

// The reason a row is not copied into folder, which could not be opened or made as opened.
QString rowFolderRefusal(const QString &folder, const FolderWithin &opened, const QString &root)
{
    if (opened.error == kNotTheFolderChosen)
        return notTheFolderChosen(root);
    return QStringLiteral("its folder ( ") + visibleName(folder) + QStringLiteral(" ) could not be made: ")
        + (opened.link.isEmpty() ? systemErrorText(opened.error) : linkRefusal(opened.link));
}

// On an import's task: the folders of this computer that the rows are copied into, made
// where missing (the content folder, the project's folder), each through its folder chosen
// (the content folder itself, when missing, as its path names it: the operator's choice).
// Each row whose folder could not be made or opened is refused, with the reason.
QList<BundleRow> makeRowFolders(QList<BundleRow> rows, const ImportFolders &folders)
{
    QHash<QString, QString> refusals; // by folder: empty when made
    for (BundleRow &row : rows) {
        if (!row.refusal.isEmpty())
            continue;
        const QString folder = QDir::cleanPath(QFileInfo(row.destination).absolutePath());
        if (!refusals.contains(folder)) {
            const QString root = folders.rootOf(folder);
            std::shared_ptr<const ChosenFolder> chosen = folders.chosen->open(root.isEmpty() ? folder : root);
            if (!chosen->isOpen() && chosen->error() == ENOENT && QDir().mkpath(chosen->path()))
                chosen = folders.chosen->open(chosen->path());
            const FolderWithin made = openFolderWithin(*chosen, folder, true);
            if (made.fd >= 0)
                ::close(made.fd);
            refusals.insert(folder, made.fd >= 0 ? QString() : rowFolderRefusal(folder, made, chosen->path()));
        }
        if (const QString refusal = refusals.value(folder); !refusal.isEmpty()) {
            row.refusal = refusal;
            row.destination.clear();
        }
    }
    return rows;
}

// The file that an export or import writes first could not be written, which ends it: text,
// the reason under it, then the unfinished files of the run (record) that the medium would
// not let go, which the operator finds nowhere else.
void sayFirstWriteFailure(
    const BundleSide *w, const QString &text, const QString &reason, const WrittenThisRun &record)
{
    Dialogs::MessageRequest request;
    request.text = text;
    request.informative = reason;
    request.icon = Dialogs::Icon::Caution;
    QStringList kept;
    for (const QString &path : record.leftBehind())
        kept << visibleName(path);
    if (!kept.isEmpty())
        request.lists << Dialogs::NameList { leftBehindHeading(), kept };
    request.listGap = QStringLiteral("\n\n");
    Dialogs::instance().showMessage(w->dialogParent(), request);
}

// The playlist file that an export or import writes first could not be written: nothing
// more is done.
void showPlaylistWriteFailure(
    const BundleSide *w, const QString &path, const QString &reason, const WrittenThisRun &record)
{
    sayFirstWriteFailure(w,
        QStringLiteral("The playlist ( ") + visibleName(QFileInfo(path).fileName())
            + QStringLiteral(" ) could not be written."),
        reason, record);
    BundleRun::resetWindow(*w);
}

// ---- export ----

void exportPlaylist(const BundleSide *w, App *app)
{
    QString chosenFolder;
    std::shared_ptr<ChosenFolders> chosenOpen;
    const std::optional<bundle::BundleLocation> location
        = chooseExportBundle(w, QStringLiteral("Export ") + visibleName(app->pllHeader) + QStringLiteral(" As"),
            w->storePlaylistListbox()->cell(0, PlaylistRowColumn::Name), FileTypes::ppllFiles(), u".pll",
            &chosenFolder, &chosenOpen);
    if (!location)
        return;
    const QString target = location->filePath;
    w->bundleState().fdnew = target;
    w->bundleState().exportBool = true;

    PlaylistPage *page = w->playlistPage();
    const pll::PlaylistData data = page->collectPlaylistData();
    QList<pll::CopyFileEntry> files;
    pll::addCopyFiles(files, data.tracks);
    const QList<BundleRow> rows = bundle::exportMediaRows(files, location->folderPath);
    const int total = int(rows.size()) + 2;

    auto *run = new BundleRun(*w, true);
    run->within = chosenFolder;
    run->chosen = chosenOpen;
    run->showProgress();
    w->transferState().myProgress->Update(
        bundle::taskText(u"Export File... ", 2, total), bundle::copyingText(QFileInfo(target).fileName()));
    const std::optional<pll::SaveResult> saved
        = waitForMediumResult(w->dialogParent(), target, MediumAccess::Write,
            page->playlistFileWrite(target, chosenFolder, run->written, chosenOpen));
    if (!saved) {
        BundleRun::resetWindow(*w);
        delete run;
        return;
    }
    if (saved->ok) {
        run->summary.written += 2;
    } else {
        // The playlist file and its .bcf are written together or not at all.
        QString error = saved->error;
        if (saved->failedPath != target)
            error = QFileInfo(saved->failedPath).fileName() + QStringLiteral(": ") + error;
        showPlaylistWriteFailure(w, target, error, *run->written);
        delete run;
        return;
    }
    run->start(rows, 3, total);
}

void exportProject(const BundleSide *w, App *app)
{
    const QString suggested = offeredProjectFileName(app->prjHeader, app->prjTempHeader);
    QString chosenFolder;
    std::shared_ptr<ChosenFolders> chosenOpen;
    const std::optional<bundle::BundleLocation> location
        = chooseExportBundle(w, QStringLiteral("Export ") + visibleName(app->prjHeader) + QStringLiteral(" As"), suggested,
            FileTypes::pprjFiles(), u".prj", &chosenFolder, &chosenOpen);
    if (!location)
        return;
    const QString folder = location->folderPath;
    w->bundleState().exportBool = true;

    // The project's playlists as the project file lists them, where they lie; their codes
    // are read from their .bcf files on the medium's task below.
    const deploy::GeneratedSources withoutCodes = generatedSourcesOf(w->shell, deploy::DeployMode::Schedule, w->bundle.exportBool, false);
    const QList<ProjectPlaylist> &playlists = withoutCodes.selection.playlists;
    const int tk = int(playlists.size());

    auto *run = new BundleRun(*w, true);
    run->within = chosenFolder;
    run->chosen = chosenOpen;
    // On the medium's task: the codes read, the project file written, each playlist read
    // where it lies and the playlists read written into the bundle.
    struct Written
    {
        deploy::GeneratedSources sources;
        bool ok = false;
        QString reason;
        QList<pll::LoadPlaylistResult> playlists;
        QList<pll::WriteResult> staged; // of each playlist read, in order
    };
    const std::optional<Written> written = waitForMediumResult(w->dialogParent(), location->filePath,
        MediumAccess::Write,
        [path = location->filePath, folder, withoutCodes, playlists,
            fallback = QFileInfo(w->bundleState().fdnew).absolutePath(), chosenFolder, chosenOpen,
            record = run->written] {
            Written done;
            done.sources = withoutCodes;
            done.sources.projectCodes = deploy::projectDirectTrackCodes(done.sources.selection);
            const TargetFolder bundleFolder(chosenOpen->open(chosenFolder), folder, false, record);
            done.ok = deploy::writeGeneratedFile(
                deploy::GeneratedKind::Project, path, done.sources, &done.reason, &bundleFolder);
            if (!done.ok || !mediumWorkWanted())
                return done;
            QList<pll::CopyFileEntry> files;
            for (const ProjectPlaylist &playlist : playlists) {
                done.playlists << pll::loadPlaylistData(playlist.path, fallback);
                if (done.playlists.constLast().ok)
                    pll::addCopyFiles(files, done.playlists.constLast().data.tracks);
            }
            for (const pll::LoadPlaylistResult &read : std::as_const(done.playlists)) {
                if (!read.ok)
                    continue;
                if (!mediumWorkWanted())
                    return done;
                pll::StagingOptions options;
                options.folder = &bundleFolder;
                done.staged << pll::savePlaylistData(joinInside(folder, read.fileName), read.data, options, files);
            }
            return done;
        });
    if (!written || !written->ok) {
        if (written)
            sayFirstWriteFailure(w, projectFileWriteFailure(location->filePath), written->reason, *run->written);
        BundleRun::resetWindow(*w);
        delete run;
        return;
    }
    ++run->summary.written;
    const deploy::GeneratedSources &sources = written->sources;

    // Each playlist read where it lies; one that cannot be read is left out and named in
    // the summary. They were written into the bundle before the media are copied.
    QList<pll::CopyFileEntry> files;
    QList<pll::LoadPlaylistResult> staged;
    for (qsizetype i = 0; i < playlists.size(); ++i) {
        const ProjectPlaylist &playlist = playlists.at(i);
        pll::LoadPlaylistResult read = written->playlists.at(i);
        if (!read.ok) {
            run->summary.notCopied << playlist.name + QStringLiteral(": ") + read.message;
            continue;
        }
        pll::addCopyFiles(files, read.data.tracks);
        staged.append(std::move(read));
    }
    const QList<BundleRow> rows = bundle::exportMediaRows(files, folder);

    // The INI files are written into the bundle by their writers in the table of generated
    // files, from the project as it stands (it has just been saved), whatever folder the
    // project came from: UPDATE.INI and GETLOG.INI not for the Kipra series, GETLOG.INI only
    // while the datalog is asked for.
    QList<BundleRun::Generated> generated;
    bool passwordsGo = false;
    for (const deploy::GeneratedFile &file : deploy::generatedFiles()) {
        if (file.kind == deploy::GeneratedKind::Project || file.kind == deploy::GeneratedKind::Playlist)
            continue;
        if ((deploy::isUpdateFile(file.kind) && series() == PlayerSeries::Kipra)
            || (file.kind == deploy::GeneratedKind::Getlog && !sources.getDatalog))
            continue;
        if (file.kind == deploy::GeneratedKind::Virizu)
            passwordsGo = !sources.sync.txtSyncContentPassword.isEmpty()
                || !sources.sync.txtSyncDatalogUserPassword.isEmpty();
        const QString name = file.name.toString();
        const deploy::GeneratedKind kind = file.kind;
        generated.append({ name, [folder, name, kind, sources, chosenFolder, chosenOpen,
                                  record = run->written](QString *error) {
                              const TargetFolder bundleFolder(chosenOpen->open(chosenFolder), folder, false, record);
                              return deploy::writeGeneratedFile(
                                  kind, folder + u'/' + name, sources, error, &bundleFolder);
                          } });
    }
    // Said only where a password goes into the bundle.
    if (passwordsGo)
        run->summary.notes << bundle::clearPasswordNote();

    const int m = int(rows.size() + generated.size());
    run->start(rows, tk + 2, m + tk + 1, generated);
    for (qsizetype i = 0; i < staged.size(); ++i)
        countStaged(run, joinInside(folder, staged.at(i).fileName), written->staged.at(i));
}

// ---- import ----

void importPlaylist(const BundleSide *w, const QString &chosen)
{
    // What the bundle holds is read on the medium's task (the playlist, and where each of
    // its files lies in the bundle), and said here in its order.
    struct Look
    {
        pll::CheckResult check;
        bool inPlaylistFolder = false;
        pll::LoadPlaylistResult read;
        QList<BundleRow> rows;
        QList<pll::CopyFileEntry> staging; // the copies the playlist's tracks are pointed at
    };
    const std::optional<Look> look = waitForMediumResult(w->dialogParent(), chosen, MediumAccess::Read,
        [chosen, playlistFolder = w->projectState().playlistFolder,
            contentFolder = contentFolderOf(w->projectState())] {
            Look found;
            found.check = pll::checkPlaylistError(chosen);
            if (!found.check.ok)
                return found;
            found.inPlaylistFolder
                = QFileInfo(chosen).canonicalPath() == QFileInfo(playlistFolder).canonicalFilePath();
            if (found.inPlaylistFolder)
                return found;
            found.read = pll::loadPlaylistData(chosen, QString());
            if (!found.read.ok || !mediumWorkWanted())
                return found;
            const QString bundleFolder = QFileInfo(chosen).absolutePath();
            bundle::ImportMedia media = bundle::importMedia(found.read.data.tracks, bundleFolder, contentFolder);
            found.rows = media.rows;
            found.staging = media.staging;
            const QString target = joinInside(playlistFolder, found.read.fileName);
            const QString bcfName = QFileInfo(bcfPathFor(target)).fileName();
            found.rows.append(
                bundle::importRow(RowKind::Companion, bcfName, QString(), bundleFolder, playlistFolder));
            return found;
        });
    if (!look)
        return;
    const pll::CheckResult &check = look->check;
    if (!check.ok) {
        Dialogs::instance().message(w->dialogParent(), check.message, check.refusal);
        w->playlistState().errorPLLBool = false;
        return;
    }
    // A playlist of the playlist folder would be written over itself with its tracks in
    // Contents, while its media, in no bundle, are not copied there.
    const QFileInfo chosenFile(chosen);
    if (look->inPlaylistFolder) {
        Dialogs::instance().message(w->dialogParent(),
            QStringLiteral("The playlist ( ") + visibleName(chosenFile.fileName())
                + QStringLiteral(" ) is in the playlist folder already."));
        return;
    }
    showPage(w, MainPage::Playlist);
    const QString contentFolder = contentFolderOf(w->projectState());
    const pll::LoadPlaylistResult &read = look->read;
    if (!read.ok) {
        Dialogs::instance().message(w->dialogParent(), read.message);
        return;
    }
    const QString target = joinInside(w->projectState().playlistFolder, read.fileName);
    w->bundleState().importBool = true;
    pll::StagingOptions options;
    options.importBool = true;
    options.contentFolderStr = contentFolder;
    // The playlist folder and the content folder lie in the home, which may be on a share:
    // written, and the media's folders made, as the document commands do. The playlist and
    // the files copied after it are one run: none replaces another (a card that takes two
    // names as one).
    const auto record = std::make_shared<WrittenThisRun>();
    const ImportFolders folders(w->projectState().playlistFolder, contentFolder, w->projectState().prjFolder);
    struct Written
    {
        pll::WriteResult playlist;
        QList<BundleRow> rows; // as the folders made leave them
    };
    const std::optional<Written> written = waitForMediumResult(w->dialogParent(), target,
        MediumAccess::Write,
        [target, data = read.data, options, rows = look->rows, record, staging = look->staging, folders] {
            folders.openAll();
            Written done;
            done.rows = rows;
            // The playlist folder as it is set; the file in it not through a link.
            const TargetFolder playlistFolder = folders.folder(QFileInfo(target).path(), record);
            pll::StagingOptions through = options;
            through.folder = &playlistFolder;
            done.playlist = pll::savePlaylistData(target, data, through, staging);
            if (done.playlist.ok && mediumWorkWanted())
                done.rows = makeRowFolders(rows, folders);
            return done;
        });
    if (!written)
        return;
    if (!written->playlist.ok) {
        showPlaylistWriteFailure(w, target, written->playlist.error, *record);
        return;
    }

    const QList<BundleRow> &rows = written->rows;
    const int n = int(rows.size());

    auto *run = new BundleRun(*w, false);
    run->written = record;
    run->chosen = folders.chosen;
    run->roots = folders.roots;
    run->summary.written = 1;
    run->showProgress();
    w->transferState().myProgress->Update(
        bundle::taskText(u"Import File... ", 1, n + 1), bundle::copyingText(read.fileName));
    run->start(rows, 2, n + 1);
}

// ---- import of a project: read, plan, ask, write ----

// A playlist the project file keeps, as the bundle holds it.
struct BundlePlaylist
{
    QString source; // the file in the bundle; empty when it has none to take
    QString why; // why it has none
    pll::LoadPlaylistResult loaded;
};

// What the import reads of the bundle: the project file, its BARCODE.INI, each playlist it
// keeps and whether GETLOG.INI is there.
struct BundleRead
{
    ProjectFileReadResult project;
    QString barcode;
    BarcodeReadStatus barcodeStatus = BarcodeReadStatus::Missing;
    DirectTrackCodeStore store;
    QList<CommandKey> keys;
    QStringList refusedKeys;
    QList<BundlePlaylist> playlists; // one for each kept playlist
    bool getlog = false;
    QList<BundleRow> mediaRows; // of the playlists read
    QList<pll::CopyFileEntry> staging; // the copies their tracks are pointed at
    QHash<QString, BundleRow> iniRows; // by name, for each INI file the import may copy
};

// Reads everything the import takes from the bundle of the project file chosen, at once.
// On the medium's task.
BundleRead readBundle(const QString &chosen, const QString &contentFolder, const QString &prjFolder)
{
    BundleRead found;
    found.project = readProjectFile(chosen);
    if (!found.project.ok())
        return found;
    const QString bundleFolder = QFileInfo(chosen).absolutePath();
    QString refusal;
    found.barcode = bundle::fileInBundle(bundleFolder, kProjectBarcodeIni.toString(), QString(), &refusal);
    if (!found.barcode.isEmpty())
        found.barcodeStatus = openBarcodeFile(found.barcode, found.store, found.keys, &found.refusedKeys);
    for (int index : found.project.keptIndexes()) {
        const ProjectPlaylist &playlist = found.project.playlists.at(index);
        BundlePlaylist one;
        one.source = bundle::fileInBundle(bundleFolder, playlist.name, playlist.path, &one.why);
        if (!one.source.isEmpty())
            one.loaded = pll::loadPlaylistData(one.source, QString());
        found.playlists << one;
    }
    QString none;
    found.getlog
        = !bundle::fileInBundle(bundleFolder, kProjectGetlogIni.toString(), QString(), &none).isEmpty();
    if (!mediumWorkWanted())
        return found;
    QList<pll::TrackData> tracks;
    for (const BundlePlaylist &playlist : std::as_const(found.playlists)) {
        if (!playlist.source.isEmpty() && playlist.loaded.ok)
            tracks << playlist.loaded.data.tracks;
    }
    bundle::ImportMedia media = bundle::importMedia(tracks, bundleFolder, contentFolder);
    found.mediaRows = media.rows;
    found.staging = media.staging;
    if (const std::optional<ProjectLocation> location
        = projectLocation(prjFolder + u'/' + QFileInfo(chosen).fileName())) {
        for (QStringView name : { kProjectBarcodeIni, kProjectScheduleIni, kProjectUpdateIni,
                 kProjectGetlogIni, kProjectVirizuIni })
            found.iniRows.insert(name.toString(),
                bundle::importRow(
                    RowKind::Ini, name.toString(), QString(), bundleFolder, location->folderPath));
    }
    return found;
}

// Says why the project file of a bundle could not be read.
void sayProjectNotRead(const BundleSide *w, const ProjectFileReadResult &read)
{
    QString details = read.refusal;
    if (!hasNoControlChars(read.unsafeName))
        details = controlCharacterEntry(read.unsafeName);
    else if (!read.unsafeName.isEmpty())
        details = refusedNameEntry(read.unsafeName, read.unsafeName);
    Dialogs::instance().message(w->dialogParent(), read.message(), details);
}

// Makes the imported project's folder and writes its file, holding the playlists read whole,
// in the home, which may be on a share: as the document commands do. The project's place,
// or nothing once a failure was said or the wait was given up.
std::optional<ProjectLocation> writeImportedProjectFile(const BundleSide *w, const QString &chosen,
    const ProjectFileReadResult &read, const std::shared_ptr<WrittenThisRun> &record, const ImportFolders &folders)
{
    const QString fileName = QFileInfo(chosen).fileName();
    const std::optional<ProjectLocation> location
        = projectLocation(w->projectState().prjFolder + u'/' + fileName);
    QString error;
    QString writeError;
    if (!location) {
        error = projectFolderNameError(fileName);
    } else {
        const std::optional<std::pair<QString, QString>> made = waitForMediumResult(w->dialogParent(),
            location->filePath, MediumAccess::Write,
            [folder = location->folderPath, file = location->filePath,
                data = importedProjectData(read, w->projectState().playlistFolder, fileName), record, folders] {
                folders.openAll();
                std::pair<QString, QString> errors;
                // Made in the program's project folder, through it: a link in its place is not
                // written through.
                const TargetFolder projectFolder = folders.folder(folder, record, true);
                if (!projectFolder.isOpen()) {
                    const FolderWithin &opened = projectFolder.opened();
                    if (opened.link.isEmpty() && opened.error == ENOTDIR
                        && QDir::cleanPath(opened.failedAt) == QDir::cleanPath(folder))
                        errors.first = QStringLiteral("A file named %1 is in the way.").arg(QFileInfo(folder).fileName());
                    else
                        errors = { QStringLiteral("The folder %1 could not be created.").arg(folder),
                            projectFolder.reasonFor(opened.error) };
                    return errors;
                }
                if (!writeProjectFile(file, data, &errors.second, &projectFolder))
                    errors.first = projectFileWriteFailure(file);
                return errors;
            });
        if (!made)
            return std::nullopt;
        std::tie(error, writeError) = *made;
    }
    if (!error.isEmpty()) {
        sayFirstWriteFailure(w, error, writeError, *record);
        return std::nullopt;
    }
    return location;
}

// The bundle's codes and command keys as the imported project keeps them.
struct ImportCodes
{
    DirectTrackCodeStore projectStore; // each kept playlist's codes at its place in the new file
    QList<CommandKey> projectKeys;
    bool copyBarcode = true; // the bundle's own BARCODE.INI (or its refusal) goes into the project
};

// The project's playlists are those of its new file: the codes of each kept playlist follow it
// to its place there. renumbered: one of them has another place than in the bundle's file.
DirectTrackCodeStore codesByNewPlace(
    const DirectTrackCodeStore &store, const QList<int> &kept, bool *renumbered)
{
    DirectTrackCodeStore projectStore;
    *renumbered = false;
    for (int j = 0; j < kept.size(); ++j) {
        projectStore.setPlaylist(j, store.playlist(kept.at(j)));
        *renumbered = *renumbered || kept.at(j) != j;
    }
    return projectStore;
}

// The bundle's codes, on a store of the import's own: a playlist the file names no codes for
// gets none. Its command keys replace a different list of this computer's only when the
// operator agrees. When they do not (Keep, or a bundle without keys), the imported project's
// BARCODE.INI is written with the bundle's codes and this computer's keys, so that opening the
// project later changes no key either.
ImportCodes askImportCodes(const BundleSide *w, const BundleRead &bundle, const QList<int> &kept)
{
    DirectTrackCodeStore store = bundle.store;
    const bool haveBarcode = !bundle.barcode.isEmpty() && bundle.barcodeStatus == BarcodeReadStatus::Read;
    if (!haveBarcode)
        store.clear();
    for (const QString &code : std::as_const(bundle.refusedKeys))
        Dialogs::instance().message(w->dialogParent(), refusedCommandKeyMessage(code));
    ControlCodes *codes = w->controlCodes();
    const QList<CommandKey> current = codes ? codes->commandKeys() : QList<CommandKey>();
    ImportCodes answer;
    bool renumbered = false;
    answer.projectStore = codesByNewPlace(store, kept, &renumbered);
    // The bundle's own file goes into the project, unless its numbers name other playlists
    // there (a table that lost one before others).
    answer.copyBarcode = !(haveBarcode && renumbered);
    const QList<CommandKey> &keys = bundle.keys;
    if (haveBarcode && codes && keys != current) {
        bool replace = !keys.isEmpty() && current.isEmpty();
        if (!keys.isEmpty() && !current.isEmpty())
            replace = Dialogs::instance().question(w->dialogParent(),
                QStringLiteral("The bundle holds its own command keys. Replace the command keys of this "
                               "computer with them?"),
                QStringLiteral("The command keys are kept for every project and playlist."),
                QStringLiteral("Replace"), QStringLiteral("Keep"));
        if (replace)
            codes->setCommandKeys(keys);
        else
            answer.copyBarcode = false;
    }
    answer.projectKeys = codes ? codes->commandKeys() : keys;
    return answer;
}

// A playlist of the bundle as it is written into the playlist folder.
struct StagedPlaylist
{
    int index; // among the kept playlists: its place in the new project file
    QString target;
    pll::PlaylistData data;
};

// What the import writes and copies once the project file is written.
struct ImportPlan
{
    QList<StagedPlaylist> staged;
    QList<pll::CopyFileEntry> files; // the media of the playlists staged
    QList<BundleRow> rows; // the media, then the INI files copied
    QList<BundleRun::Generated> generated; // BARCODE.INI, when it is not copied
};

// Each playlist from the bundle only, under its name from the project file, into the playlist
// folder, with the .bcf of its own place; one that is refused or cannot be read is left out,
// named in the run's summary, and the next keeps its place. The INI files are copied from the
// bundle into the project's folder, but BARCODE.INI is written anew where the codes do not
// come as the bundle holds them.
ImportPlan planImport(BundleRun *run, const BundleRead &bundle, const QList<int> &kept,
    const ImportCodes &codes, const QString &playlistFolder, const QString &projectFolder,
    const ImportFolders &folders)
{
    const ProjectFileReadResult &read = bundle.project;
    ImportPlan plan;
    for (int i = 0; i < kept.size(); ++i) {
        const ProjectPlaylist &playlist = read.playlists.at(kept.at(i));
        const BundlePlaylist &inBundle = bundle.playlists.at(i);
        if (inBundle.source.isEmpty()) {
            run->summary.notCopied << playlist.name + QStringLiteral(": ") + inBundle.why;
            continue;
        }
        const pll::LoadPlaylistResult &loaded = inBundle.loaded;
        if (!loaded.ok) {
            run->summary.notCopied << playlist.name + QStringLiteral(": ") + loaded.message;
            continue;
        }
        plan.staged.append({ i, joinInside(playlistFolder, playlist.name), loaded.data });
    }
    // The new project file's count numbers the playlists, whether or not the bundle holds them.
    const int n = int(kept.size());

    plan.files = bundle.staging;
    plan.rows = bundle.mediaRows;
    QStringList ini;
    if (codes.copyBarcode) {
        ini << kProjectBarcodeIni.toString();
    } else {
        plan.generated.append({ kProjectBarcodeIni.toString(),
            [projectFolder, projectStore = codes.projectStore, n, projectKeys = codes.projectKeys,
                record = run->written, folders](QString *reason) {
                const TargetFolder folder = folders.folder(projectFolder, record);
                return folder.writeFile(kProjectBarcodeIni.toString(),
                    barcodeIniData(projectStore, n, projectKeys), false, reason);
            } });
    }
    ini << kProjectScheduleIni.toString();
    if (series() != PlayerSeries::Kipra) {
        ini << kProjectUpdateIni.toString();
        if (bundle.getlog)
            ini << kProjectGetlogIni.toString();
    }
    ini << kProjectVirizuIni.toString();
    for (const QString &name : std::as_const(ini))
        plan.rows.append(bundle.iniRows.value(name));
    return plan;
}

// A staged playlist and its .bcf file as written.
struct StagedWrite
{
    pll::WriteResult playlist;
    bool bcfWritten = false;
    QString bcfError;
};

// The staged playlists as written, and the rows as the folders made leave them.
struct StagedWrites
{
    QList<StagedWrite> playlists;
    QList<BundleRow> rows;
};

// Writes the staged playlists and their .bcf files, in the home as the project file, and makes
// the folders the rows are copied into. On the medium's task.
StagedWrites writeStagedPlaylists(const QList<StagedPlaylist> &staged,
    const pll::StagingOptions &options, const QList<pll::CopyFileEntry> &files,
    const DirectTrackCodeStore &projectStore, const QList<BundleRow> &rows,
    const std::shared_ptr<WrittenThisRun> &record, const ImportFolders &folders)
{
    StagedWrites written;
    written.rows = rows;
    QList<StagedWrite> &done = written.playlists;
    for (const StagedPlaylist &playlist : staged) {
        if (!mediumWorkWanted())
            return written;
        StagedWrite one;
        const TargetFolder playlistFolder = folders.folder(QFileInfo(playlist.target).path(), record);
        pll::StagingOptions through = options;
        through.folder = &playlistFolder;
        one.playlist = pll::savePlaylistData(playlist.target, playlist.data, through, files);
        if (one.playlist.ok) {
            one.bcfWritten = playlistFolder.writeFile(QFileInfo(bcfPathFor(playlist.target)).fileName(),
                bcfData(projectStore.playlist(playlist.index)), false, &one.bcfError);
        }
        done << one;
    }
    written.rows = makeRowFolders(rows, folders);
    return written;
}

// Counts the staged playlists and .bcf files written in the summary, after the rows'
// refusals, or names them there.
void countStagedWrites(BundleRun *run, const QList<StagedPlaylist> &staged, const QList<StagedWrite> &writes)
{
    for (qsizetype i = 0; i < staged.size(); ++i) {
        const StagedWrite &written = writes.at(i);
        if (!countStaged(run, staged.at(i).target, written.playlist))
            continue;
        if (written.bcfWritten)
            ++run->summary.written;
        else
            run->summary.notCopied << QFileInfo(bcfPathFor(staged.at(i).target)).fileName() + QStringLiteral(": ")
                    + written.bcfError;
    }
}

void importProject(const BundleSide *w, const QString &chosen)
{
    // Read: everything the import takes of the bundle, at once on the medium's task; what it
    // found is said here in the import's order.
    const std::optional<BundleRead> bundleRead
        = waitForMediumResult(w->dialogParent(), chosen, MediumAccess::Read,
            [chosen, contentFolder = contentFolderOf(w->projectState()),
                prjFolder = w->projectState().prjFolder] {
                return readBundle(chosen, contentFolder, prjFolder);
            });
    if (!bundleRead)
        return;
    const ProjectFileReadResult &read = bundleRead->project;
    if (!read.ok()) {
        sayProjectNotRead(w, read);
        w->projectState().errorPRJBool = false;
        return;
    }
    showPage(w, MainPage::Schedule);
    // A table that does not hold the playlists its count names is said as on opening, before
    // anything is written: the new project file holds only the playlists it read whole.
    if (const std::optional<DamagedProjectFile> table = damagedProjectTable(chosen, read))
        sayDamagedProjectFile(w->dialogParent(), *table);
    const QString contentFolder = contentFolderOf(w->projectState());
    // Every file the import writes, the project file, the playlists with their .bcf files,
    // the media and the INI files, is of one run: none replaces another (a card that takes
    // "Case.pll" and "CASE.PLL" as one name).
    const auto record = std::make_shared<WrittenThisRun>();
    const ImportFolders folders(w->projectState().playlistFolder, contentFolder, w->projectState().prjFolder);
    const std::optional<ProjectLocation> location = writeImportedProjectFile(w, chosen, read, record, folders);
    if (!location)
        return;

    auto *run = new BundleRun(*w, false);
    run->written = record;
    run->chosen = folders.chosen;
    run->roots = folders.roots;
    run->summary.written = 1;
    // Ask: the command keys; plan: what is written and copied.
    const QList<int> kept = read.keptIndexes();
    const ImportCodes codes = askImportCodes(w, *bundleRead, kept);
    w->bundleState().importBool = true;
    const ImportPlan plan
        = planImport(run, *bundleRead, kept, codes, w->projectState().playlistFolder, location->folderPath, folders);

    // Write: the playlists and their .bcf files, and the media's folders, in the home as the
    // project file; counted in the summary after the rows' refusals.
    pll::StagingOptions options;
    options.importBool = true;
    options.contentFolderStr = contentFolder;
    const std::optional<StagedWrites> stagedWrites = waitForMediumResult(w->dialogParent(),
        w->projectState().playlistFolder, MediumAccess::Write,
        [staged = plan.staged, options, files = plan.files, projectStore = codes.projectStore,
            rows = plan.rows, record, folders] {
            return writeStagedPlaylists(staged, options, files, projectStore, rows, record, folders);
        });
    if (!stagedWrites) {
        BundleRun::resetWindow(*w);
        delete run;
        return;
    }
    const int n = int(kept.size());
    const QList<BundleRow> &rows = stagedWrites->rows;
    run->start(rows, n + 2, int(rows.size() + plan.generated.size()) + n + 1, plan.generated);
    countStagedWrites(run, plan.staged, stagedWrites->playlists);
}

} // namespace

void exportProcessing(const BundleSide &side, const QString &kind)
{
    App *app = side.app;
    if (!app || side.bundle.running())
        return;
    if (kind.compare(QLatin1String("PLL"), Qt::CaseInsensitive) == 0)
        exportPlaylist(&side, app);
    else if (kind.compare(QLatin1String("PRJ"), Qt::CaseInsensitive) == 0)
        exportProject(&side, app);
}

void importProcessing(const BundleSide &side, const QString &kind)
{
    if (side.bundle.running())
        return;
    const bool playlist = kind.compare(QLatin1String("PLL"), Qt::CaseInsensitive) == 0;
    const bool project = kind.compare(QLatin1String("PRJ"), Qt::CaseInsensitive) == 0;
    if (!playlist && !project) {
        BundleRun::resetWindow(side);
        return;
    }
    Dialogs::FileRequest request;
    request.title = playlist ? QStringLiteral("Select a playlist file to import.")
                             : QStringLiteral("Select a schedule file to import.");
    request.folder = QDir::rootPath();
    request.filter = playlist ? FileTypes::ppllFiles().filter() : FileTypes::pprjFiles().filter();
    request.acceptLabel = QStringLiteral("Import");
    side.bundle.fdnew = Dialogs::instance().openFile(side.dialogParent(), request);
    if (side.bundle.fdnew.isEmpty()) {
        BundleRun::resetWindow(side);
        return;
    }
    if (playlist)
        importPlaylist(&side, side.bundle.fdnew);
    else
        importProject(&side, side.bundle.fdnew);
    if (!BundleRun::of(side.shell))
        BundleRun::resetWindow(side);
}

} // namespace marlow2
