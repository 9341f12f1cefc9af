#include "media/folderlister.h"

#include "media/mediumthread.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>

#include <condition_variable>
#include <functional>
#include <mutex>

namespace marlow2::media {

namespace {
// Batches handed out and not yet taken by the lister's thread: the reading waits beyond
// that, so that a fast folder never floods the event loop with batches it must take in one
// go.
constexpr int kBatchesAhead = 2;
// At most this many entries per batch, so that the rows of one batch are made quickly.
constexpr int kBatchEntries = 256;
} // namespace

// What the reading thread shares with the lister, until the listing ends.
struct FolderLister::Shared
{
    std::mutex mutex;
    std::condition_variable taken;
    FolderLister *receiver = nullptr; // null once the listing has ended
    int ahead = 0;

    // Runs call(receiver) on the lister's thread, unless the listing has ended.
    bool post(std::function<void(FolderLister *)> call)
    {
        std::unique_lock lock(mutex);
        taken.wait(lock, [this] { return !receiver || ahead < kBatchesAhead; });
        if (!receiver)
            return false;
        ++ahead;
        QMetaObject::invokeMethod(
            receiver, [receiver = receiver, call = std::move(call)] { call(receiver); }, Qt::QueuedConnection);
        return true;
    }
    bool ended()
    {
        const std::lock_guard lock(mutex);
        return !receiver;
    }
    void take()
    {
        {
            const std::lock_guard lock(mutex);
            --ahead;
        }
        taken.notify_all();
    }
    void end()
    {
        {
            const std::lock_guard lock(mutex);
            receiver = nullptr;
        }
        taken.notify_all();
    }
};

FolderLister::FolderLister(QObject *parent)
    : QObject(parent)
{ }

FolderLister::~FolderLister()
{
    cancel();
}

bool FolderLister::canOpen(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.isDir() && info.isReadable() && info.isExecutable();
}

void FolderLister::start(const QString &folder)
{
    cancel();
    m_folder = folder;
    m_running = true;
    m_shared = std::make_shared<Shared>();
    m_shared->receiver = this;
    const quint64 generation = m_generation;
    const int sliceMs = m_sliceMs;
    auto read = [shared = m_shared, folder, generation, sliceMs] {
        if (!canOpen(folder)) {
            shared->post([generation](FolderLister *lister) {
                if (generation != lister->m_generation)
                    return;
                lister->m_shared->take();
                lister->m_running = false;
                Q_EMIT lister->cannotOpen();
            });
            return;
        }
        // No QDir::Hidden: entries whose names begin with "." are skipped. QDir::System
        // keeps links whose target is gone and special files, which the folder shows too.
        QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        QList<FolderEntry> batch;
        QElapsedTimer clock;
        clock.start();
        bool opened = false;
        auto send = [&](bool done) {
            const bool first = !opened;
            opened = true;
            return shared->post([generation, batch, done, first](FolderLister *lister) {
                if (first && generation == lister->m_generation)
                    Q_EMIT lister->opened();
                lister->onBatch(generation, batch, done);
            });
        };
        while (it.hasNext()) {
            if (shared->ended())
                return;
            it.next();
            const QFileInfo info = it.fileInfo();
            FolderEntry entry;
            entry.name = info.fileName();
            entry.path = info.absoluteFilePath();
            entry.isFolder = info.isDir();
            entry.size = entry.isFolder ? 0 : info.size();
            entry.modified = info.lastModified();
            batch.append(std::move(entry));
            if (batch.size() >= kBatchEntries || clock.elapsed() >= sliceMs) {
                if (!send(false))
                    return;
                batch.clear();
                clock.restart();
            }
        }
        send(true);
    };
    // A folder on a medium that does not answer holds this thread until it does; nothing
    // waits for it.
    if (!runOnMediumThread(std::move(read))) {
        m_running = false;
        QMetaObject::invokeMethod(
            this,
            [this, generation] {
                if (generation == m_generation)
                    Q_EMIT cannotOpen();
            },
            Qt::QueuedConnection);
    }
}

void FolderLister::cancel()
{
    ++m_generation;
    m_running = false;
    if (m_shared)
        m_shared->end();
    m_shared.reset();
}

void FolderLister::onBatch(quint64 generation, const QList<FolderEntry> &entries, bool done)
{
    if (generation != m_generation)
        return;
    m_shared->take();
    if (done)
        m_running = false;
    if (!entries.isEmpty())
        Q_EMIT entriesFound(entries);
    if (generation != m_generation)
        return; // a slot started or cancelled another listing
    if (done)
        Q_EMIT finished();
}

} // namespace marlow2::media
