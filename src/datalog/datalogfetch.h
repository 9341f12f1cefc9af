#pragma once

// DatalogFetch: the Datalog Reader's fetch of a player's "datalog" folder over the player-file
// page's connection. Each row of the remote list named "datalog" in any letter case is
// downloaded into a folder of its own, named as the row, in the program's private datalog
// folder (made anew by the first fetch of the run, on a medium thread), as the window's
// pending QueueDatalog operation. A fetch of more files or bytes than the limits is stopped;
// a cancelled one says what arrived and where it is kept; one whose files could not be kept
// here says why. Once it has completed, its folder is asked whether it is there (on a medium
// thread) and opened on the page.

#include "core/mediumtask.h"
#include "playerfiles/transferstate.h"
#include "ui/dialogs.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QLabel;

namespace marlow2 {

class Shell;

class DatalogFetch : public QObject
{
    Q_OBJECT
public:
    struct Reports
    {
        // The folder fetched is there: the page opens it.
        std::function<void(const QString &folder)> open;
        // No thread could be made to look at it: nothing is opened.
        std::function<void()> noThread;
    };

    // note: the page's "Opening ..." note, shown while the fetch is being started and runs.
    DatalogFetch(Shell *w, TransferState &transfers, QLabel *note, Reports reports, QObject *parent);

    // A fetch stops when the files it brings would be more than this, counted file by file
    // as they arrive (earlier fetches not included). Tests set smaller limits.
    static constexpr int kMaxFiles = 20000;
    static constexpr qint64 kMaxBytes = qint64(1) << 30;
    void setLimits(int files, qint64 bytes)
    {
        m_maxFiles = files;
        m_maxBytes = bytes;
    }

    // The tab's fetch button: without a connection the connect dialog opens; with one the fetch
    // starts unless another transfer runs.
    void press();
    // Queues the download of the player's "datalog" folders into the private download folder
    // and hands it to the connection once that folder is made; false (after telling the
    // operator) when nothing was started.
    bool start();
    // The fetch has completed (the window's handler of the pending QueueDatalog): its folder
    // opens once it is found there.
    void openFetched();
    // The fetch's folder is being looked at (off the GUI thread) before it is opened.
    bool isOpening() const { return static_cast<bool>(m_openAsk); }
    // The operator's Disconnect has ended the connection under the fetch: no completion follows.
    void disconnected();

private:
    // failure: why local could not be made, empty when it was.
    void folderMade(
        const QString &failure, const QStringList &remotes, const QStringList &names, const QString &local);
    void watchConnection();
    bool runs() const;
    void fileBegins(const QString &task, const QString &detail);
    void bytesArrive(double done, double total, double third);
    void stop();
    // The fetch was stopped for its size: the message, ending with the part files the medium
    // kept (leftBehindLists).
    void tellTooLarge(const QList<Dialogs::NameList> &leftBehind);

    Shell *w;
    TransferState &m_transfers;
    QPointer<QLabel> m_note;
    Reports m_reports;
    bool m_folderMade = false;
    // The fetch's folder being made (off the GUI thread), then the fetch it starts.
    TaskHandle<MediumTask<DatalogFetch>> m_folderAsk;
    // The completion of the last fetch opens what it fetched (not when it could not be kept).
    bool m_openFetched = true;
    // The folder the last fetch opens: that of its one remote folder, or the whole download
    // folder when it fetched several.
    QString m_opens;
    // Whether that folder is there, asked off the GUI thread once the fetch has completed.
    TaskHandle<MediumTask<DatalogFetch>> m_openAsk;
    bool m_watching = false;
    // The fetch under way: its queue, the files begun, the bytes of the files before the one
    // arriving and of that one.
    struct Count
    {
        quint64 operation = 0;
        int files = 0;
        qint64 doneBytes = 0;
        qint64 fileBytes = 0;
        // Stopped for its size; said once its completion has come.
        bool stopped = false;
    };
    Count m_count;
    int m_maxFiles = kMaxFiles;
    qint64 m_maxBytes = kMaxBytes;
};

} // namespace marlow2
