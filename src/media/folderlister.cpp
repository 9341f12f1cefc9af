#include "media/folderlister.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

namespace marlow2::media {

FolderLister::FolderLister(QObject *parent)
    : QObject(parent)
{ }

FolderLister::~FolderLister() = default;

bool FolderLister::canOpen(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.isDir() && info.isReadable() && info.isExecutable();
}

bool FolderLister::start(const QString &folder)
{
    cancel();
    if (!canOpen(folder))
        return false;
    m_folder = folder;
    // No QDir::Hidden: entries whose names begin with "." are skipped. QDir::System keeps
    // links whose target is gone and special files, which the folder shows too.
    m_iterator
        = std::make_unique<QDirIterator>(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    const quint64 generation = m_generation;
    QTimer::singleShot(0, this, [this, generation] { readSlice(generation); });
    return true;
}

void FolderLister::cancel()
{
    ++m_generation;
    m_iterator.reset();
}

void FolderLister::readSlice(quint64 generation)
{
    if (generation != m_generation || !m_iterator)
        return;
    QElapsedTimer clock;
    clock.start();
    QList<FolderEntry> batch;
    while (m_iterator->hasNext() && (batch.isEmpty() || clock.elapsed() < m_sliceMs)) {
        m_iterator->next();
        const QFileInfo info = m_iterator->fileInfo();
        FolderEntry entry;
        entry.name = info.fileName();
        entry.path = info.absoluteFilePath();
        entry.isFolder = info.isDir();
        entry.size = entry.isFolder ? 0 : info.size();
        entry.modified = info.lastModified();
        batch.append(std::move(entry));
    }
    const bool done = !m_iterator->hasNext();
    if (done)
        m_iterator.reset();
    if (!batch.isEmpty())
        Q_EMIT entriesFound(batch);
    if (generation != m_generation)
        return; // a slot started or cancelled another listing
    if (done)
        Q_EMIT finished();
    else
        QTimer::singleShot(0, this, [this, generation] { readSlice(generation); });
}

} // namespace marlow2::media
