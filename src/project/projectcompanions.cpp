/*
 * Gathers, reads and reports the companion files that sit beside a project file. readProjectFolder
 * reads the project file on any thread and, only when it is accepted, the schedule, code, .bcf and
 * settings files of its folder, all into one ProjectFolderRead. loadProjectCompanions then hands
 * each part to the window page or tab that owns it and collects a DamagedProjectFile for each file
 * not read whole, which sayDamagedProjectFile shows. projectCompanionWrites asks the same owners
 * for their writes when saving, and projectFilePaths lists the files whose fingerprints the read
 * records.
 */
#include "project/projectcompanions.h"

#include "ui/shell.h"
#include "controls/bcffile.h"
#include "controls/controlcodes.h"
#include "controls/directtrackcodes.h"
#include "core/safefile.h"
#include "core/visiblename.h"
#include "playerconfig/usbupdatetab.h"
#include "playerconfig/virizutab.h"
#include "project/projectfile.h"
#include "project/projectrules.h"
#include "schedule/schedulepage.h"
#include "ui/dialogs.h"

#include <QFileInfo>

#include <utility>

namespace marlow2 {

namespace {

QString inFolder(const QString &folder, QStringView name)
{
    // Joins with a plain '/', so a folder that already ends in a slash gives a doubled one.
    return folder + QLatin1Char('/') + name.toString();
}

} // namespace

QList<DocumentWrite> projectCompanionWrites(
    Shell &w, const QString &folder, bool kipraSeries, const deploy::GeneratedSources &sources)
{
    QList<DocumentWrite> writes;
    // Every write is built by the page or tab that owns the file, from its state at this moment,
    // so later edits in the window do not reach these writes.
    writes << w.schedulePage()->scheduleFileWrite(inFolder(folder, kProjectScheduleIni));
    writes << w.controlCodes()->barcodeFileWrite(folder, sources);
    if (!kipraSeries) {
        writes << w.usbUpdateTab()->usbUpdateFileWrite(inFolder(folder, kProjectUpdateIni));
        writes << w.usbUpdateTab()->getlogFileWrite(inFolder(folder, kProjectGetlogIni));
    }
    writes << w.virizuTab()->virizuFileWrite(inFolder(folder, kProjectVirizuIni));
    return writes;
}

namespace {

// "1 task" or "3 tasks".
QString counted(qsizetype n, const char *one, const char *many)
{
    // Only exactly one takes the singular: counted(0, "task was kept", "tasks were kept") gives "0
    // tasks were kept".
    return QString::number(n) + u' ' + QLatin1String(n == 1 ? one : many);
}

// The faults under a message, each on its line.
QList<Dialogs::NameList> faultLines(const QStringList &faults)
{
    // One unnamed list holds every fault, so the box shows them as plain lines under the message
    // rather than under a heading.
    return { Dialogs::NameList { QString(), faults } };
}

// Counts every code listed across all playlist slots and each of their tracks, calling
// forEachListedCode once per code; it walks the store as it stands, so call it after the barcode
// file has been taken in to count what was kept.
qsizetype directTrackCodeCount(const DirectTrackCodeStore &store)
{
    qsizetype codes = 0;
    for (int p = 0; p < DirectTrackCodeStore::kPlaylists; ++p) {
        for (int t = 0; t < store.rs232CountArray(p); ++t)
            forEachListedCode(store.rs232Array(p, t), [&](QStringView) { ++codes; });
    }
    return codes;
}

} // namespace

void sayDamagedProjectFile(QWidget *parent, const DamagedProjectFile &file)
{
    // The message, details, fault lines and caution icon are copied straight from file; leftOut is
    // not shown here, since it belongs to a later save question.
    Dialogs::MessageRequest request;
    request.text = file.message;
    request.informative = file.details;
    request.lists = file.faults;
    request.icon = Dialogs::Icon::Caution;
    Dialogs::instance().showMessage(parent, request);
}

bool mayReplaceChangedDocument(Shell &w, const QString &kind, const QString &name)
{
    Dialogs::MessageRequest request;
    request.title = QStringLiteral("Save");
    request.text = QStringLiteral("The %1 ( %2 ) was changed on disk since this window opened or saved it.\n"
                                  "Do you want to replace it?")
                       .arg(kind, name);
    request.icon = Dialogs::Icon::Caution;
    // Button 0 is Yes and 1 is No; No is both the default and the Escape button, so any result
    // other than 0, including a closed box, keeps the file.
    request.buttons = { QStringLiteral("Yes"), QStringLiteral("No") };
    request.defaultButton = 1;
    request.escapeButton = 1;
    return Dialogs::instance().showMessage(w.dialogParent(), request) == 0;
}

QStringList projectFilePaths(const QString &path, bool kipraSeries)
{
    // The project file comes first, then each companion in the order projectCompanionFiles gives,
    // all resolved against the project file's absolute folder, so a relative path still yields
    // full companion paths.
    QStringList paths { path };
    const QString folder = QFileInfo(path).absolutePath();
    for (const QString &name : projectCompanionFiles(kipraSeries))
        paths << inFolder(folder, name);
    return paths;
}

std::optional<DamagedProjectFile> damagedProjectTable(const QString &path, const ProjectFileReadResult &read)
{
    // A table with no faults is whole, however many playlists it holds.
    if (read.tableFaults.isEmpty())
        return std::nullopt;
    const qsizetype kept = read.keptPlaylists().size();
    QString what = QString::number(kept) + QStringLiteral(" of ") + playlistsText(read.playlistCount)
        + (kept == 1 ? QStringLiteral(" was kept") : QStringLiteral(" were kept"));
    const int withoutPath = read.keptWithoutPath();
    if (withoutPath > 0 && withoutPath == kept)
        what += kept == 1 ? QStringLiteral(", without its path") : QStringLiteral(", without their paths");
    else if (withoutPath > 0)
        what += QStringLiteral(", %1 of them without a path").arg(withoutPath);
    QStringList leftOut;
    // With 5 named and 3 kept, leftOut reads "2 of the 5 playlists of the project file, with their
    // codes", followed by "; the paths of ..." when paths were lost as well.
    if (const qsizetype lost = read.playlistCount - kept; lost > 0)
        leftOut << QStringLiteral("%1 of the %2 playlists of the project file, with their codes")
                       .arg(lost)
                       .arg(read.playlistCount);
    if (withoutPath > 0)
        leftOut << QStringLiteral("the paths of %1, with their codes").arg(playlistsText(withoutPath));
    return DamagedProjectFile { QStringLiteral("The project file ( %1 ) could not be read whole: %2.")
                                    .arg(visibleName(QFileInfo(path).fileName()), what),
        QString(), faultLines(read.tableFaults), leftOut.join(QStringLiteral("; ")) };
}

std::optional<DamagedProjectFile> damagedProjectTable(const ProjectFolderRead &read)
{
    // The schedule is checked only when the table itself is damaged; with a whole table, no report
    // is made even for tasks that name absent playlists.
    std::optional<DamagedProjectFile> table = damagedProjectTable(read.path, read.project);
    if (!table)
        return table;
    QStringList kept;
    for (const ProjectPlaylist &playlist : read.project.keptPlaylists())
        kept << playlist.name;
    QStringList lost;
    for (const ScheduleTask &task : read.schedule.tasks) {
        // The display-on and display-off actions play no playlist, so they are never counted as
        // lost; names compare without regard to case, as the writer's matching does.
        if (task.action != ScheduleText::DisplayOn && task.action != ScheduleText::DisplayOff
            && !kept.contains(task.action, Qt::CaseInsensitive))
            lost << QStringLiteral("Task %1 plays %2, which the project file did not keep.")
                        .arg(task.number, task.action);
    }
    if (!lost.isEmpty())
        table->faults += faultLines(lost);
    return table;
}

ProjectFolderRead readProjectFolder(
    const QString &path, bool kipraSeries, const UsbUpdateSettings &usbUpdate, const SyncSettings &sync)
{
    ProjectFolderRead read;
    read.path = path;
    // Starting from the tabs' current settings means a rejected project file, or an absent
    // settings file, leaves the tabs as they were when loadProjectCompanions applies these values.
    read.usbUpdate = usbUpdate;
    read.sync = sync;
    read.project = readProjectFile(path);
    if (read.project.ok()) {
        // A rejected file stops here: no companion file of its folder is read.
        const QString folder = QFileInfo(path).absolutePath();
        // The file itself: a folder in its place is refused as one, not looked into.
        read.schedule = readScheduleFile(inFolder(folder, kProjectScheduleIni));
        // The barcode file is read by folder; ControlCodes resolves its name there itself.
        read.barcode = ControlCodes::readBarcodeFile(folder);
        // The codes of the project's playlists, which a save writes into BARCODE.INI.
        for (const ProjectPlaylist &playlist : read.project.keptPlaylists()) {
            // A playlist kept without its path has no .bcf to look for.
            if (playlist.path.isEmpty())
                continue;
            const QString bcf = bcfPathFor(playlist.path);
            const BcfRead codes = readBcfFile(bcf);
            const QString leftOut = QStringLiteral("the codes of %1 that could not be read")
                                        .arg(visibleName(QFileInfo(bcf).fileName()));
            // Any status other than Damaged or Unreadable adds no report, so a .bcf that is absent
            // is passed over silently.
            if (codes.status == BcfReadStatus::Damaged)
                read.damagedBcfs.append({ damagedBcfMessage(bcf, codes.codes), {}, {}, leftOut });
            else if (codes.status == BcfReadStatus::Unreadable)
                read.damagedBcfs.append({ QString(kMsgBcfLoadError), codes.refusal, {}, leftOut });
        }
        // A settings file that is there but was not read keeps the tab's settings as they were.
        const auto settingsFile = [&read](QStringView name, const QStringList &refusals) {
            // One report is made for each refusal, each with the same message and its own reason
            // as the details.
            for (const QString &refusal : refusals)
                read.damagedSettings.append(
                    { QStringLiteral("The settings file ( %1 ) of this project could not be read.").arg(name),
                        refusal, {}, QStringLiteral("the settings of %1 that could not be read").arg(name) });
        };
        QStringList refusals;
        // This call takes the folder with a trailing slash rather than a file path, and may fill
        // refusals for the files it reads there.
        read.usbUpdate = openUSBupdateFile(folder + QLatin1Char('/'), usbUpdate, &refusals);
        // std::exchange hands over the refusals and empties the list, so those of VIRIZU.INI are
        // not reported again under UPDATE.INI.
        settingsFile(kProjectUpdateIni, std::exchange(refusals, {}));
        read.sync = openVIRizuFile(inFolder(folder, kProjectVirizuIni), sync, &refusals);
        settingsFile(kProjectVirizuIni, refusals);
    }
    // Fingerprints are taken even for a rejected project, so that a later save can tell whether
    // any of these files changed on disk in the meantime.
    read.files = FilesOnDisk::fingerprints(projectFilePaths(path, kipraSeries));
    return read;
}

QList<DamagedProjectFile> loadProjectCompanions(Shell &w, ControlsState &controls, const ProjectFolderRead &read)
{
    // playlists and startupNumber both count only kept entries, so index i + 1 below is compared
    // in the same numbering.
    const QList<ProjectPlaylist> playlists = read.project.keptPlaylists();
    const int startupNumber = read.project.keptStartupNumber();
    QList<DamagedProjectFile> damaged;
    const ScheduleFileRead &schedule = read.schedule;
    // A window without a schedule page skips the take-in but still reports the file's faults.
    if (SchedulePage *page = w.schedulePage())
        page->takeScheduleFile(schedule);
    QStringList scheduleFaults = schedule.faults;
    if (schedule.status == ScheduleFileRead::Status::Missing)
        scheduleFaults << QStringLiteral("The file is missing.");
    // The project file lists the playlists its tasks play, and the start-up one: a playlist
    // that no task plays tells of tasks the schedule lost.
    QStringList actions;
    for (const ScheduleTask &task : std::as_const(schedule.tasks))
        actions << task.action;
    QStringList unplayed;
    for (qsizetype i = 0; i < playlists.size(); ++i) {
        const QString &name = playlists.at(i).name;
        // Example: with startupNumber 2, the second kept playlist may go unplayed because it is
        // the start-up entry; a nameless entry is never reported.
        if (i + 1 != startupNumber && !name.isEmpty() && !actions.contains(name, Qt::CaseInsensitive))
            unplayed << QStringLiteral("No task plays %1, which the project names.").arg(name);
    }
    const bool scheduleDamaged = !schedule.faults.isEmpty() || !unplayed.isEmpty();
    if (scheduleDamaged) {
        // The count is of the tasks actually read, so "no task was kept" appears only when the
        // file yielded none.
        const qsizetype kept = schedule.tasks.size();
        damaged.append(
            { QStringLiteral("The schedule file ( %1 ) of this project could not be read whole: %2.")
                    .arg(kProjectScheduleIni.toString(),
                        kept == 0 ? QStringLiteral("no task was kept")
                                  : counted(kept, "task was kept", "tasks were kept")),
                QString(), faultLines(scheduleFaults + unplayed),
                QStringLiteral("the tasks of %1 that could not be read").arg(kProjectScheduleIni.toString()) });
    }

    QStringList barcodeFaults;
    // The faults are only known once the code page has taken the file in, so they are collected
    // here rather than during readProjectFolder.
    w.controlCodes()->takeBarcodeFile(read.barcode, &barcodeFaults);
    if (!barcodeFaults.isEmpty()) {
        // Counted after the take-in, so the message states what survived, not what the file
        // claimed to hold.
        const qsizetype codes = directTrackCodeCount(controls.directTrackCodes);
        const qsizetype keys = w.controlCodes()->commandKeys().size();
        damaged.append(
            { QStringLiteral("The code file ( %1 ) of this project could not be read whole: %2 and %3 kept.")
                    .arg(kProjectBarcodeIni.toString(),
                        counted(codes, "direct-track code", "direct-track codes"),
                        counted(keys, "command key was", "command keys were")),
                QString(), faultLines(barcodeFaults),
                QStringLiteral("the codes and command keys of %1 that could not be read")
                    .arg(kProjectBarcodeIni.toString()) });
    }

    // The codes of the project's playlists, which a save writes into BARCODE.INI.
    damaged += read.damagedBcfs;

    // These are the values read, or the earlier ones when a file was absent or refused; either way
    // the tabs end in a defined state.
    w.usbUpdateTab()->setSettings(read.usbUpdate);
    w.virizuTab()->setSettings(read.sync);
    damaged += read.damagedSettings;
    // The reports come in a fixed order: schedule, codes, each .bcf, then the settings files.
    return damaged;
}

} // namespace marlow2
