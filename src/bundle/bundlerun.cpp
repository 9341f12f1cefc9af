#include "bundle/bundlerun.h"

#include "app/app.h"
#include "app/toolbar1.h"
#include "bundle/bundlestate.h"
#include "playerfiles/ftpcontroller.h"
#include "playerfiles/transferstate.h"
#include "playlist/playlistpage.h"
#include "ui/listbox.h"
#include "ui/shell.h"
#include "core/visiblename.h"
#include "core/mediumtask.h"
#include "core/targetfolder.h"
#include "deploy/copyengine.h"
#include "playerfiles/progresswin.h"
#include "ui/dialogs.h"
#include "playerfiles/ftpcontroller.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>

namespace marlow2 {

namespace {

// The progress window of an export or import does not block the main window, so that the
// main window's close button reaches the quit guard, which asks whether to stop the copy
// as during a deployment (a window-modal sheet would have the window system's close request
// dropped without a word). Instead the main window's pages and toolbar take no input while
// the copy runs; its menus run nothing but the About box meanwhile (App::runCommand).
void holdMainWindow(Shell *w, bool hold)
{
    if (QWidget *pages = w->pagesArea())
        pages->setEnabled(!hold);
    if (w->toolbar())
        w->toolbar()->setEnabled(!hold);
}

} // namespace

QWidget *BundleSide::dialogParent() const
{
    return shell->dialogParent();
}

Toolbar1 *BundleSide::toolbar() const
{
    return shell->toolbar();
}

FtpController *BundleSide::ftp() const
{
    return shell->ftp();
}

PlaylistPage *BundleSide::playlistPage() const
{
    return shell->playlistPage();
}

ControlCodes *BundleSide::controlCodes() const
{
    return shell->controlCodes();
}

ListBox *BundleSide::storePlaylistListbox() const
{
    return shell->storePlaylistListbox();
}

void BundleSide::setMainPage(int mainPage) const
{
    shell->setMainPage(mainPage);
}

void BundleSide::moveMarker(int left) const
{
    shell->moveMarker(left);
}

BundleRun::~BundleRun() = default;

BundleRun::BundleRun(const BundleSide &side, bool exporting)
    : QObject(side.shell->windowWidget())
    , m_side(side)
    , m_engine(new CopyEngine(this))
{
    setObjectName(QStringLiteral("bundleRun"));
    summary.exporting = exporting;
    // A bundle is mostly many small media files into a folder of this computer.
    m_engine->setWorkers(2);
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(100);
    connect(&m_refresh, &QTimer::timeout, this, &BundleRun::showLatest);
    connect(m_engine, &CopyEngine::fileStarted, this, [this](int index, qint64) {
        const bool first = m_latestRow < 0;
        m_latestRow = m_jobRows.value(index);
        if (first)
            showLatest();
        else if (!m_refresh.isActive())
            m_refresh.start();
    });
    connect(m_engine, &CopyEngine::progress, this, [this](int, qint64, qint64 allDone, qint64 allTotal) {
        m_done = allDone;
        m_allTotal = allTotal;
        if (!m_refresh.isActive())
            m_refresh.start();
    });
    // The summary is a modal message: it opens from the event loop, after the engine's signal.
    connect(m_engine, &CopyEngine::finished, this, &BundleRun::copyFinished, Qt::QueuedConnection);
}

BundleRun *BundleRun::of(Shell *w)
{
    return w ? w->windowWidget()->findChild<BundleRun *>(QStringLiteral("bundleRun"), Qt::FindDirectChildrenOnly)
             : nullptr;
}

void BundleRun::resetWindow(const BundleSide &side)
{
    holdMainWindow(side.shell, false);
    side.ftp()->CloseProgress();
    if (side.transfers.myProgress)
        side.transfers.myProgress->setCopyCancel({});
    side.bundle.exportBool = false;
    side.bundle.importBool = false;
    side.bundle.cancelCopy = false;
}

void BundleRun::showProgress()
{
    m_side.ftp()->ShowProgress();
    // Cancel in the progress window sets cancelCopy (an export or import is running); once
    // the copy has begun, the copy engine then stops within the file it copies and leaves
    // no part of it behind.
    if (ProgressWin *progress = m_side.transfers.myProgress) {
        progress->setCopyCancel([this] {
            m_side.bundle.cancelCopy = true;
            if (m_started)
                cancel();
        });
    }
}

void BundleRun::update(int number, const QString &name)
{
    const QString prefix
        = summary.exporting ? QStringLiteral("Export File... ") : QStringLiteral("Import File... ");
    showProgress();
    if (m_side.transfers.myProgress && !m_side.bundle.cancelCopy)
        m_side.transfers.myProgress->Update(
            bundle::taskText(prefix, number, m_total), bundle::copyingText(name));
}

void BundleRun::showLatest()
{
    if (m_latestRow < 0 || !m_engine->isRunning())
        return;
    update(m_first + m_latestRow, m_rows.at(m_latestRow).name);
    if (m_side.transfers.myProgress && !m_side.bundle.cancelCopy && m_allTotal > 0)
        m_side.transfers.myProgress->Transfer(double(m_done), double(m_allTotal));
}

void BundleRun::start(
    const QList<bundle::BundleRow> &rows, int firstNumber, int total, const QList<Generated> &generated)
{
    m_rows = rows;
    m_first = firstNumber;
    m_total = total;
    m_generated = generated;
    QList<CopyJob> jobs;
    for (int i = 0; i < rows.size(); ++i) {
        const bundle::BundleRow &row = rows.at(i);
        if (!row.refusal.isEmpty()) {
            summary.notCopied << visibleName(row.name) + QStringLiteral(": ") + row.refusal;
            continue;
        }
        // The rows' folders are there: an export's bundle folder, which its command made on
        // the medium, and an import's folders of this computer, which its command made on
        // its task; the GUI thread asks neither.
        m_jobRows << i;
        // A track's media file is never copied empty; a playlist's companion or an INI file is.
        // An import's file goes into the folder chosen that holds its folder, as its clean path
        // names it there.
        const QString destination = roots.isEmpty() ? row.destination : QDir::cleanPath(row.destination);
        jobs.append({ row.source, destination,
            row.kind == bundle::RowKind::Media ? EmptyFiles::Refused : EmptyFiles::Sent,
            roots.isEmpty() ? within : bundle::folderChosenFor(roots, QFileInfo(destination).path()) });
    }
    holdMainWindow(m_side.shell, true);
    m_started = true;
    showProgress();
    if (App *app = App::instance())
        app->Event_EnableMenuItems();
    m_engine->setWrittenThisRun(written);
    m_engine->setChosenFolders(chosen);
    m_engine->start(jobs, CopyEngine::ContinueOnFailure);
}

void BundleRun::stop(const QString &reason)
{
    summary.stopReason = reason;
    if (m_side.transfers.myProgress && m_side.transfers.myProgress->AbortButton->isEnabled())
        m_side.transfers.myProgress->AbortButton->click();
    else
        m_side.bundle.cancelCopy = true;
    cancel();
}

void BundleRun::cancel()
{
    m_engine->cancel();
    // The summary is a modal message: it opens from the event loop.
    if (m_writes)
        QMetaObject::invokeMethod(this, &BundleRun::cancelWrites, Qt::QueuedConnection);
}

void BundleRun::copyFinished(bool cancelled)
{
    m_refresh.stop();
    const QList<CopyResult> &results = m_engine->results();
    for (int j = 0; j < results.size(); ++j) {
        const CopyResult &result = results.at(j);
        // A file that failed or was cancelled may have left its temporary on a medium that
        // would not let it go: named, whatever became of the file.
        for (const QString &path : result.leftBehind)
            summary.leftBehind << visibleName(path);
        if (result.status == CopyResult::Copied) {
            ++summary.written;
            continue;
        }
        const QString name = visibleName(m_rows.at(m_jobRows.at(j)).name);
        if (result.status == CopyResult::NotRun || result.status == CopyResult::Cancelled)
            summary.notCopied << name + QStringLiteral(": not written");
        else
            summary.notCopied << name + QStringLiteral(": ") + result.error;
    }
    cancelled = cancelled || m_side.bundle.cancelCopy;
    if (cancelled || m_generated.isEmpty()) {
        for (const Generated &file : std::as_const(m_generated))
            summary.notCopied << file.name + QStringLiteral(": not written");
        finish(cancelled);
        return;
    }
    writeGenerated();
}

void BundleRun::writeGenerated()
{
    // The generated files go where the copied ones went (an export's bundle folder on its
    // medium): written by their writers on the run's own task, one after the other in
    // their order, each shown in the progress window as it starts. Cancel, or the run's
    // stop, ends the run at once; the files not answered by then are not written.
    m_writes = makeTask<MediumTask<BundleRun>>(this);
    const bool started = startMediumTask(m_writes,
        [files = m_generated, number = m_first + int(m_rows.size())](MediumTask<BundleRun> &task) {
            for (qsizetype i = 0; i < files.size() && task.wanted(); ++i) {
                const Generated &file = files.at(i);
                task.answer([n = number + int(i), name = file.name](BundleRun *run) { run->update(n, name); });
                QString error;
                const bool ok = file.write(&error);
                task.answer([ok, error](BundleRun *run) { run->generatedWritten(ok, error); });
            }
        });
    if (!started) {
        m_writes.reset();
        for (const Generated &file : std::as_const(m_generated))
            summary.notCopied << file.name + QStringLiteral(": ") + mediumThreadRefusedReason();
        QMetaObject::invokeMethod(this, [this] { finish(false); }, Qt::QueuedConnection);
    }
}

void BundleRun::generatedWritten(bool ok, const QString &error)
{
    const Generated &file = m_generated.at(m_answered++);
    if (ok)
        ++summary.written;
    else
        summary.notCopied << file.name + QStringLiteral(": ")
                + (error.isEmpty() ? QStringLiteral("could not be written") : error);
    if (m_answered < m_generated.size())
        return;
    m_writes.reset();
    finish(false);
}

void BundleRun::cancelWrites()
{
    if (!m_writes)
        return;
    m_writes.reset(); // a write held by the medium is left to it
    for (qsizetype i = m_answered; i < m_generated.size(); ++i)
        summary.notCopied << m_generated.at(i).name + QStringLiteral(": not written");
    finish(true);
}

void BundleRun::finish(bool cancelled)
{
    summary.cancelled = cancelled;
    // The run's own temporaries of the files written whole (the playlists, the project file,
    // the INI files) that the medium kept, beside those of the copies.
    for (const QString &path : written->leftBehind()) {
        if (!summary.leftBehind.contains(visibleName(path)))
            summary.leftBehind << visibleName(path);
    }

    resetWindow(m_side);
    if (App *app = App::instance())
        app->Event_EnableMenuItems();
    setObjectName(QString()); // a new run may start from the summary on
    {
        // The files not written go to the box as a list: it names what fits and holds the rest.
        Dialogs::MessageRequest request;
        request.text = bundle::summaryText(summary);
        if (!summary.notCopied.isEmpty())
            request.lists << Dialogs::NameList { bundle::notCopiedHeading(summary), summary.notCopied };
        if (!summary.leftBehind.isEmpty())
            request.lists << Dialogs::NameList { leftBehindHeading(), summary.leftBehind };
        if (!summary.notes.isEmpty())
            request.lists << Dialogs::NameList { QString(), summary.notes };
        request.icon = summary.notCopied.isEmpty() && summary.leftBehind.isEmpty() ? Dialogs::Icon::Information
                                                                                   : Dialogs::Icon::Caution;
        Dialogs::instance().showMessage(m_side.dialogParent(), request);
    }
    Q_EMIT done(cancelled);
    deleteLater();
}

} // namespace marlow2
