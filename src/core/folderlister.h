#pragma once

// Lists one level of a folder without waiting on it: the folder is read on a thread of its
// own (a MediumTask), so that one on a slow or stuck medium holds only that thread,
// and its entries are handed out in batches on the lister's thread, in name order
// (nameOrderLess). Hidden entries (names beginning with ".") are left out unless asked for.
//
// An entry that is a mount point of its own (a card, a share mounted in the folder) is
// asked on a thread of its own, so that one that does not answer holds none of the others:
// when it has not answered by the time its turn comes (and at least a moment after the
// listing began) it is handed out as not answering (answering false, a folder, no size or
// date), and entryAnswered() completes it once it answers, while the listing is the lister's
// latest.

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "core/mediumtask.h"
#include "core/nameorder.h"

#include <memory>

namespace marlow2 {

struct FolderEntry
{
    QString name; // the entry's own name
    QString path; // its absolute path
    bool isFolder = false; // a folder, or a link to one
    qint64 size = 0; // length in bytes (files; a link gives its target's)
    QDateTime modified; // modification date (invalid when it cannot be read)
    bool answering = true; // false: a mount that has not answered yet
    // Files: the desktop theme's icon names of the type their name tells (the type's own,
    // then its group's); empty when the name tells none.
    QStringList typeIcons;
    // Files: the description of the type their name tells ("PLL File" for one the system
    // does not know).
    QString typeName;
};


class FolderLister : public QObject
{
    Q_OBJECT
public:
    explicit FolderLister(QObject *parent = nullptr);
    ~FolderLister() override;

    // True when path names a folder that can be read. Asks the file system and waits for
    // it: never on the GUI thread.
    static bool canOpen(const QString &path);

    // Starts listing folder, ending a listing in progress (which then delivers nothing
    // more). The answer comes later: opened() and the entries, or cannotOpen().
    void start(const QString &folder);
    // Ends the listing in progress; it delivers nothing more. Its thread, which may wait on
    // the medium, is not waited for.
    void cancel();
    bool isRunning() const { return m_running; }
    QString folder() const { return m_folder; }

    // Whether hidden entries (names beginning with ".") are listed too, from the next start()
    // on (not unless set).
    void setWithHidden(bool withHidden) { m_withHidden = withHidden; }
    bool withHidden() const { return m_withHidden; }

    // Longest time spent reading per batch (milliseconds; 8 unless set); 0: one entry each.
    void setSliceTime(int milliseconds) { m_sliceMs = milliseconds; }

    // Once opened(): empty when the folder shown can be written into, else the system's
    // reason why not ("Read-only file system", "Permission denied"), asked on the listing's
    // thread.
    QString writeRefusal() const { return m_writeRefusal; }

    // Why folder cannot be written into: empty when it can. Asks the file system and waits
    // for it: never on the GUI thread.
    static QString whyNotWritable(const QString &folder);

Q_SIGNALS:
    // The folder can be read (writeRefusal() says whether it can be written); its entries
    // follow.
    void opened();
    // The folder cannot be opened: the listing has ended without entries. reason says why
    // ("There is no folder “/home/ann/Desktop”.").
    void cannotOpen(const QString &reason);
    void entriesFound(const QList<FolderEntry> &entries);
    void finished();
    // An entry handed out as not answering has answered since (also after finished()).
    void entryAnswered(const FolderEntry &entry);

private:
    class Reading;
    void onBatch(const QList<FolderEntry> &entries, bool done);

    TaskHandle<Reading> m_reading;
    TaskHandle<MediumTask<FolderLister>> m_refused; // no thread to list with, told from the event loop
    QString m_folder;
    QString m_writeRefusal;
    int m_sliceMs = 8;
    bool m_withHidden = false;
    bool m_running = false;
};

} // namespace marlow2
