#pragma once

// Lists one level of a folder without blocking the event loop: entries are read in
// slices of a few milliseconds and handed out in batches, in the order the folder gives
// them. Hidden entries (names beginning with ".") are left out; nothing is sorted.

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class QDirIterator;

namespace marlow2::media {

struct FolderEntry
{
    QString name; // the entry's own name
    QString path; // its absolute path
    bool isFolder = false; // a folder, or a link to one
    qint64 size = 0; // length in bytes (files; a link gives its target's)
    QDateTime modified; // modification date (invalid when it cannot be read)
};

class FolderLister : public QObject
{
    Q_OBJECT
public:
    explicit FolderLister(QObject *parent = nullptr);
    ~FolderLister() override;

    // True when path names a folder that can be read.
    static bool canOpen(const QString &path);

    // Starts listing folder, ending a listing in progress (which then delivers nothing
    // more). False, and nothing started, when the folder cannot be opened.
    bool start(const QString &folder);
    void cancel();
    bool isRunning() const { return m_iterator != nullptr; }
    QString folder() const { return m_folder; }

    // Longest time spent reading per slice (milliseconds; 8 unless set).
    void setSliceTime(int milliseconds) { m_sliceMs = milliseconds; }

Q_SIGNALS:
    void entriesFound(const QList<marlow2::media::FolderEntry> &entries);
    void finished();

private:
    void readSlice(quint64 generation);

    std::unique_ptr<QDirIterator> m_iterator;
    QString m_folder;
    int m_sliceMs = 8;
    quint64 m_generation = 0;
};

} // namespace marlow2::media
