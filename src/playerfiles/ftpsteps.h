#pragma once

// The FTP client's queue turned into steps, apart from any connection: what each operation
// asks of the server and of the local side, in order (change folder, list, store, retrieve,
// make, delete, remove folder, make or read a local folder), the steps that a folder's
// listing or a local folder's entries add in place of the step that read them, and the
// bookkeeping of each operation's result as its steps end, fail or are cancelled. FTPSocket
// runs the steps over its connection; a test runs them without one.

#include "playerfiles/ftplocalfile.h"
#include "playerfiles/ftpsocket.h"

#include <QList>
#include <QString>

namespace marlow2::ftp {

// The last part of a remote path ("/a/b/" gives "b").
QString remoteName(const QString &path);
// The folder of a remote path ("/a/b" gives "/a", "/b" gives "/"), empty when it has none.
QString remoteFolder(const QString &path);

class StepPlan
{
public:
    // LocalFolder makes a download's local folder; LocalList reads an upload's local folder
    // and puts in its place the steps that send it; Confirm asks the server what it holds of
    // the files stored and not yet confirmed (toConfirm), in the current folder.
    enum class StepKind { Cwd, List, Store, Retrieve, Mkd, Dele, Rmd, LocalFolder, LocalList, Confirm };
    enum class ListPurpose { Show, Download, Delete };
    struct Step
    {
        Step(StepKind k, int opIndex, const QString &remotePath, const QString &localPath = {},
            bool f = false, ListPurpose p = ListPurpose::Show)
            : kind(k)
            , op(opIndex)
            , remote(remotePath)
            , local(localPath)
            , flag(f)
            , purpose(p)
        { }
        StepKind kind;
        int op = 0; // index of the queue's operation it belongs to
        QString remote;
        QString local;
        bool flag = false; // List: allFiles; Mkd: an existing folder is fine; Cwd: the way back
        ListPurpose purpose = ListPurpose::Show;
        qint64 size = -1; // Retrieve: the size the listing gave
        int depth = 0; // List of a folder download: the levels below the folder asked for
        QString folder; // Store inside a folder transfer: the remote folder of the file
        int attempt = 0; // Store: sent again once after its file changed while it was read
    };

    // The deepest a folder download goes below the folder asked for: far below any player's
    // own tree, and an end to a server's tree that has none.
    static constexpr int mostFolderDepth = 32;

    FTPQueue queue;
    QList<Step> steps; // the first is the running step

    // A file the server has confirmed as stored, its size not yet asked: its operation does
    // not end (well or not) before the server has shown what it holds of it.
    struct Stored
    {
        Step step; // its Store step, which has left steps
        QString path; // its remote path
        QString folder; // the server's current folder when it was stored
        qint64 sent = 0; // the bytes sent
    };
    // The files stored one after the other into the current folder, awaiting their sizes: one
    // listing of the folder after them stands for a SIZE of each.
    QList<Stored> toConfirm;
    // At most this many files wait for one listing (a lost connection names each as not
    // confirmed).
    static constexpr int mostToConfirm = 256;
    // The running step, a Store, ended with its file confirmed by the server: it waits in
    // toConfirm.
    void awaitSize(const QString &path, const QString &folder, qint64 sent);
    // toConfirm's file at index has been judged: whole (why empty), or failed with why.
    void sizeJudged(qsizetype index, const QString &why);
    // toConfirm's files of op (every one: op -1) are named as sent but not confirmed, the
    // work having stopped with why.
    void leaveUnconfirmed(int op, const QString &why);

    // The queue's operation of that index.
    FTPQueue::Operation &operation(int op) { return queue.m_ops[op]; }
    const FTPQueue::Operation &operation(int op) const { return queue.m_ops[op]; }

    // Takes the queue (its number, and whether it was started on the connection itself).
    void begin(const FTPQueue &work, quint64 id, bool single);
    // Every operation of the queue as its steps; the folder walks come back to home (when
    // it is known) after their operation.
    void plan(const QString &home);
    // The running step ended well.
    void finishStep();
    // Marks every operation that has not ended yet (stopped from outside); the files awaiting
    // their sizes are named as not confirmed.
    void markRest(FTPQueue::Result result, const QString &why);
    // The operation fails with what is left of it (the way back to the operator's folder
    // still runs).
    void failOp(int op, const QString &why);
    // The running step (step) failed. In a folder transfer only that file fails, or, for a
    // folder's own step (made, entered, listed), that folder with everything in it; the rest
    // of the transfer goes on. Any other operation fails whole.
    void failStep(const Step &step, const QString &why);
    // An operation none of whose steps is left: done, or failed when a part of it failed.
    void settleIfEnded(int op);
    // A step of a folder transfer has ended well: something of the folder has arrived.
    void noteArrived(const Step &step);
    // The remote path a step of a folder transfer stands for.
    static QString stepPath(const Step &s);
    // The entries of an upload's local folder (its LocalList step, the running one): the
    // folder made on the server, its files sent and its sub-folders read, each in its own
    // turn. Links and other kinds of entry (a pipe, a device) are not sent, nor a name that
    // holds a control character: each is named among what did not arrive.
    void expandLocalFolder(const Step &step, const QList<LocalEntry> &entries);
    // The listing of a folder to download or delete (its List step, the running one): the
    // steps for each entry in its place. Links are not followed; an entry whose name cannot
    // be used fails alone in a download and fails a delete whole.
    void expandListing(const Step &step, const FTPListing &listing);
    // A Cancel: the running operation (all: every one left) is marked cancelled and its
    // steps dropped. An operation with files awaiting their sizes stays open: the Cancel asks
    // them once the server is back in step.
    void abortSteps(bool all);

private:
    void expand(int i);
};

} // namespace marlow2::ftp
