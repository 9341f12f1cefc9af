#pragma once

// ftp::QueueRun: the running of the FTP client's work, one queue at a time, as the steps of
// ftp::StepPlan: each step in turn, the commands of the steps that are one command and a
// reply (change folder, make, delete, remove folder), the questions of the local folder
// steps (ftp::LocalQuestions), a transfer's step handed to the transfer driver, a step's end
// well or failed, and the end of the queue with the events it owes (the listing shown, a
// refusal, a file or folder complete, then the completion).

#include "core/targetfolder.h"
#include "playerfiles/ftplocalfile.h"
#include "playerfiles/ftpsteps.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace marlow2::ftp {

class LocalQuestions;
class Session;

class QueueRun : public StepPlan
{
public:
    struct Reports
    {
        // A transfer's step (List, Store, Retrieve) is the running one: it runs it.
        std::function<void(const Step &step)> transfer;
        // The Confirm step is the running one: it asks what the server holds of toConfirm's
        // files.
        std::function<void(const Step &step)> confirm;
        // The queue has ended (well or not): what was prepared for its later steps goes.
        std::function<void()> ended;
    };

    QueueRun(FTPSocket *owner, Session &session, LocalQuestions &local, Reports reports);
    QueueRun(const QueueRun &) = delete;
    QueueRun &operator=(const QueueRun &) = delete;

    // An operation or a queue runs.
    bool running() const { return m_running; }
    // The login, the connection's first work: it runs while the session logs in.
    void startLogin(const FTPQueue &login);
    // Runs work's operations in order from the next turn of the event loop (single: work was
    // started on the connection itself).
    void start(const FTPQueue &work, bool single);
    // Runs the next step, or ends the queue when none is left.
    void nextStep();
    // The running step ended well, or failed with the server's reply r.
    void stepDone();
    void stepFailed(const Step &step, const FTPResponse &r);
    // The operation fails with everything left of it; a folder transfer names the file.
    void failWhole(const Step &step, const FTPResponse &why);
    // Ends the running operation: idle first, then its own event, then the completion.
    void finish(const std::function<void()> &ownEvent);
    // Nothing runs any more, and no event follows (a Disconnect).
    void stop();
    // The steps from index from on store another file into the current folder next (none of
    // the names toConfirm holds, nor also), with nothing between but changes into that folder:
    // the files stored so far may wait for their sizes.
    bool storesOn(qsizetype from, const QString &also = {}) const;
    // A listing of the folder shown: ListReceived reports it at the queue's end.
    void showListing(const FTPListing &listing, bool allFiles);

    // The progress's task line for the running operation.
    QString taskText() const;
    // The local folder a download's operation was given, which holds what it makes: no link
    // below it is written through.
    QString chosenLocalFolder(const Step &step) const;
    // Where a download's file of the step goes: the folder chosen, opened once for the queue,
    // and whether it may replace a file of its name.
    DownloadPlace downloadPlace(const Step &step) const;
    // The folders chosen of the queue's downloads, each opened once.
    std::shared_ptr<ChosenFolders> chosen = std::make_shared<ChosenFolders>();
    // The files the queue has received: none is replaced by a later one of the same queue.
    std::shared_ptr<WrittenThisRun> written = std::make_shared<WrittenThisRun>();

private:
    void runLocalList(const Step &step);
    void localListed(const Step &step, const LocalFolderRead &read);
    void runCommand(const QString &command, const Step &step, bool allow550);
    void runFolderMkd(const Step &step);
    void runCwd(const Step &step);
    void runLocalFolder(const Step &step);
    void endQueue();

    FTPSocket *q;
    Session &m_session;
    LocalQuestions &m_local;
    Reports m_reports;
    bool m_running = false;
    quint64 m_nextId = 1;
    // what a single operation reports before its completion
    std::optional<FTPListing> m_shown;
    bool m_shownAll = false;
    std::optional<FTPResponse> m_refused;
};

} // namespace marlow2::ftp
