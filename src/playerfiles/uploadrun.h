#pragma once

// UploadRun: the upload of the player-file page, from the Upload press to its report. The
// press takes the upload list's rows and what its generated rows are written from (on the
// GUI thread); a medium task then stages the generated files and the REBOOT file in the
// program's own staging folder and looks at every file to send, with the progress up and its
// Cancel and Disconnect live. Then the queue of the files goes, then the REBOOT file (server
// mode) or the reboot request (player mode with Auto Reboot) it held back, only when
// everything arrived, then the listing of the folder the files went into, then one report,
// decided by filecontrol::uploadOutcome. The page owns one run, which holds the upload under
// way, if any; the connection's handlers (playerfiles/ftpevents.cpp) hand it each completion.

#include "core/mediumtask.h"
#include "core/sourcefile.h"
#include "deploy/generatedfiles.h"
#include "playerfiles/ftpsocket.h"
#include "playerfiles/localitems.h"
#include "playerfiles/transferstate.h"
#include "playerfiles/uploadoutcome.h"
#include "playerfiles/ftpcontroller.h"
#include "ui/dialogs.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

namespace marlow2 {

class RemoteFileModel;
class Shell;

class UploadRun : public QObject
{
    Q_OBJECT
public:
    // remote: the remote list, whose listing tells which files the folder holds after the upload.
    UploadRun(Shell *w, TransferState &transfers, const RemoteFileModel *remote, QObject *parent);
    ~UploadRun() override;

    // ---- the Upload press ----

    // What the press takes from the window: the generated rows' files with what they are
    // written from, each row's name and path, and how each was listed.
    struct Press
    {
        struct Generated
        {
            int row = 0;
            deploy::GeneratedKind kind = deploy::GeneratedKind::Project;
            QString fileName;
        };
        QList<Generated> generated;
        deploy::GeneratedSources sources;
        QList<std::pair<QString, QString>> rows; // each row's name and path
        // Per row, how the file was listed: a row that shows a size was listed as a file (a
        // folder's shows none), and one listed with bytes is not sent empty.
        struct Listed
        {
            bool file = false;
            EmptyFiles empty = EmptyFiles::Sent;
            // A missing-file row of the deploy list whose file is there but was not taken: the
            // file's name and why.
            QString missingName, missingReason;
        };
        QList<Listed> listed;
        bool projectBuilt = false; // the lists were built from a project
        QString target; // the remote folder
    };
    // What the press's task answers: the files staged and the rows' files looked at.
    struct Staged
    {
        QString failure, reason; // the staging failed: the message and its reason
        QStringList files; // per row, the file written for it (empty: sent from its own path)
        struct Row
        {
            QString name; // column 0
            QString reason; // left out for it; else sent as item
            qsizetype item = -1; // in items
        };
        QList<Row> rows;
        QList<DroppedItem> items; // the paths looked at
        QString target; // the remote folder
        QString marker; // the REBOOT file written
        bool rebootRow = false;
    };
    // The press as the window stands (GUI thread). The rows are not changed: a generated row
    // stays one, and a second upload writes its files again.
    static Press gather(Shell *w, const TransferState &transfers);
    // The press's work in the staging folder (any thread; the medium of either may not
    // answer): the generated rows' files written afresh in the mode the lists were built in,
    // the REBOOT file beside them, and every file to send looked at. looking names the path
    // the work is at.
    static Staged stageInto(const Press &press, const QString &folder, LookingAt *looking = nullptr);
    // The message for a staging folder that could not be made.
    static QString folderFailureText(const QString &folder);

    // Upload pressed: the rows' files are staged and looked at off the GUI thread; the upload
    // starts once that has answered.
    void press();
    // A press whose rows' files are still being looked at.
    bool checking() const { return static_cast<bool>(m_task); }

    // ---- the upload under way ----

    // The upload goes on at each completion of the connection (finished). True when finished
    // was a step of the upload. pendingUpload: finished is a queue handed over as the pending
    // upload (FtpController::QueueUpload), also one not started by the Upload button.
    bool stepCompleted(const FTPQueue &finished, bool pendingUpload);
    // The server refused the step that runs now (its listing, its reboot request): true when
    // the upload's report tells it, so no sheet is needed.
    bool takeRefusal() const;
    // The connection is gone under the upload: the upload ends, and this is what its report
    // says: note to stand after the sheet's own text, then lists, each after a blank line;
    // both empty when no upload runs.
    struct CutOff
    {
        QString note;
        QList<Dialogs::NameList> lists;
    };
    CutOff cutOff();
    // The page's Disconnect, before the connection is closed: an upload under way is stopped
    // as a Cancel stops it and ends, and its report says what was sent, what the server
    // holds only in part and what was not sent, and that the restart it held back was not
    // asked for.
    void disconnected();

Q_SIGNALS:
    // The staging folder holds the files that operation sends: it goes once that has ended.
    void stagingSent(quint64 operation);

private:
    struct State
    {
        enum class Stage { None, Files, Reboot, Listing, RootListing }; // Files: then the REBOOT file
        Stage stage = Stage::None;
        quint64 operation = 0; // the operation it waits for
        filecontrol::UploadFacts facts;
        bool rebootRow = false; // server mode: the list has a REBOOT row
        QString marker, markerTarget; // the REBOOT file held back, and where it goes
        QList<FTPQueue::Operation> operations; // what its queues did
        QString headline; // the report's first sentence once the upload is known incomplete
        bool checking = false; // the listing is asked what a server without SIZE holds
    };
    using Stage = State::Stage;

    // The task has answered: the upload goes on, or the press ends as the staging failed.
    void staged(const Staged &staged);
    // Builds the queue from the staged rows and starts it, or reports that nothing went.
    void start(const Staged &staged);
    // The press is no longer wanted (Cancel, Disconnect, the connection gone).
    void dropCheck();
    // The progress names the file the look waits on, each time the patience has run out again.
    void showWait();
    // The outcome so far, the restart held back as the mode has it.
    filecontrol::UploadOutcome outcomeNow();
    // The files' queue has ended (or the listing has told what they are on the server): the
    // restart held back goes when everything arrived whole; else the folder is listed for
    // the report.
    void filesEnded();
    // What the last listing showed no longer stands (another file goes).
    void forgetListing();
    // Lists the folder the files went into; the report, if any, follows the listing.
    void listFolder();
    // Tells the report (when the upload is incomplete) and ends the upload.
    void end();
    // Upload enabled again, as a new connection finds it. Every ending of an upload leaves it
    // so, but a reboot request that went (the player restarts on it).
    void enableUpload();

    Shell *m_w;
    TransferState &m_transfers;
    const RemoteFileModel *m_remote;
    TaskHandle<MediumTask<UploadRun>> m_task; // the press's staging and look
    std::shared_ptr<LookingAt> m_looking; // where that task is
    QTimer m_waitTimer; // then the progress names it
    State m_state;
};

} // namespace marlow2
