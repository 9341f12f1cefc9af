#include "core/folderlister.h"

#include "core/mediumtask.h"
#include "core/mounttable.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>

#include <dirent.h>
#include <unistd.h>

namespace marlow2 {

namespace {
// Batches handed out and not yet taken by the lister's thread: the reading waits beyond
// that, so that a fast folder never floods the event loop with batches it must take in one
// go.
constexpr int kBatchesAhead = 2;
// At most this many entries per batch, so that the rows of one batch are made quickly.
constexpr int kBatchEntries = 256;
// A mount in the folder that has not answered this long after the listing began, by the
// time its turn comes, is handed out as not answering (a healthy one answers at once).
constexpr auto kMountWait = std::chrono::milliseconds(200);

// The names in folder, hidden ones (beginning with ".") left out unless withHidden ("." and
// ".." never), read from the folder alone: no entry is asked anything (a mount in the folder
// answers for its own entry). errno tells why the folder could not be opened.
bool readNames(const QString &folder, bool withHidden, QStringList *names)
{
    DIR *dir = opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return false;
    while (const dirent *entry = readdir(dir)) {
        const char *name = entry->d_name;
        if (name[0] != '.' || (withHidden && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0))
            names->append(QFile::decodeName(name));
    }
    closedir(dir);
    return true;
}

// Why folder cannot be listed, for the operator.
QString whyNot(const QString &folder, int error)
{
    if (folder.isEmpty())
        return QStringLiteral("There is no folder for this place.");
    const QFileInfo info(folder);
    if (!info.exists())
        return QStringLiteral("There is no folder “") + folder + QStringLiteral("”.");
    if (!info.isDir())
        return QStringLiteral("“") + folder + QStringLiteral("” is not a folder.");
    return QStringLiteral("“") + folder + QStringLiteral("”: ")
        + QString::fromStdString(std::generic_category().message(error)) + u'.';
}

struct FileType
{
    QStringList icons;
    QString name;
};

// The theme's icon names and the description of the type of a file of this name, by its
// name alone (the file is not read). Looked up once per ending in known.
FileType fileType(const QString &name, QHash<QString, FileType> &known)
{
    static const QMimeDatabase mimes;
    const qsizetype dot = name.indexOf(u'.', 1);
    const QString ending = dot > 0 ? name.mid(dot).toLower() : QString();
    if (!ending.isEmpty()) {
        if (const auto found = known.constFind(ending); found != known.cend())
            return *found;
    }
    const QMimeType type = mimes.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    FileType found;
    if (type.isValid() && !type.isDefault()) {
        found.icons = { type.iconName(), type.genericIconName() };
        found.name = type.comment();
    }
    if (found.name.isEmpty()) {
        // A type the system does not know is named by the name's last ending ("PLL File").
        const qsizetype last = name.lastIndexOf(u'.');
        found.name = last > 0 && last + 1 < name.size() ? name.mid(last + 1).toUpper() + QStringLiteral(" File")
                                                        : QStringLiteral("File");
    }
    if (!ending.isEmpty())
        known.insert(ending, found);
    return found;
}

// Asks the file system about one entry; waits as long as its medium takes to answer.
FolderEntry readEntry(const QString &name, const QString &path)
{
    const QFileInfo info(path);
    FolderEntry entry;
    entry.name = name;
    entry.path = path;
    entry.isFolder = info.isDir();
    entry.size = entry.isFolder ? 0 : info.size();
    entry.modified = info.lastModified();
    return entry;
}

} // namespace

// One listing: the reading thread's batches wait while kBatchesAhead are not taken yet,
// and the mounts in the folder, each asked on a thread of its own, leave their answers here.
class FolderLister::Reading : public MediumTask<FolderLister>
{
public:
    using MediumTask::MediumTask;

    struct Mount
    {
        bool answered = false;
        bool passed = false; // handed out as not answering
        FolderEntry entry;
    };

    // Reading thread: hands out a batch once fewer than kBatchesAhead wait to be taken.
    bool post(std::function<void(FolderLister *)> call)
    {
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return !wanted() || m_ahead < kBatchesAhead; });
            if (!wanted())
                return false;
            ++m_ahead;
        }
        return answer(std::move(call));
    }
    // Lister's thread: a batch was taken.
    void take()
    {
        {
            const std::lock_guard lock(m_mutex);
            --m_ahead;
        }
        m_changed.notify_all();
    }

    // Asks the entry at path, a mount of its own, on a thread of its own.
    void askMount(const QString &name, const QString &path, const std::shared_ptr<Reading> &self)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_mounts[path] = Mount();
        }
        // A mount that never answers holds this thread for good; nothing waits for it.
        const bool started = runOnMediumThread([self, name, path] {
            if (self->wanted())
                self->mountAnswered(readEntry(name, path));
        });
        if (!started)
            mountAnswered(FolderEntry { name, path, true, 0, {}, true, {}, {} });
    }

    // Reading thread, at the mount's turn: its entry, or, when it has not answered by
    // deadline, the entry as not answering (answered later through entryAnswered()).
    FolderEntry mountEntry(const QString &name, const QString &path, std::chrono::steady_clock::time_point deadline)
    {
        std::unique_lock lock(m_mutex);
        Mount &mount = m_mounts[path];
        m_changed.wait_until(lock, deadline, [&] { return !wanted() || mount.answered; });
        if (mount.answered)
            return mount.entry;
        mount.passed = true;
        FolderEntry entry;
        entry.name = name;
        entry.path = path;
        entry.isFolder = true; // a mount point
        entry.answering = false;
        return entry;
    }

protected:
    void onDropped() override
    {
        {
            const std::lock_guard lock(m_mutex); // no waiter misses the drop
        }
        m_changed.notify_all();
    }

private:
    void mountAnswered(const FolderEntry &entry)
    {
        bool late = false;
        {
            const std::lock_guard lock(m_mutex);
            Mount &mount = m_mounts[entry.path];
            mount.answered = true;
            mount.entry = entry;
            late = mount.passed;
        }
        m_changed.notify_all();
        if (late)
            answer([entry](FolderLister *lister) { Q_EMIT lister->entryAnswered(entry); });
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_ahead = 0;
    std::map<QString, Mount> m_mounts;
};

FolderLister::FolderLister(QObject *parent)
    : QObject(parent)
{ }

FolderLister::~FolderLister() = default;

QString FolderLister::whyNotWritable(const QString &folder)
{
    // access() says EROFS for a read-only mount even to root, whom permission bits let pass.
    if (::access(QFile::encodeName(folder).constData(), W_OK) == 0)
        return {};
    const int error = errno;
    return QString::fromStdString(std::generic_category().message(error));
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
    m_writeRefusal.clear();
    m_running = true;
    m_reading = makeTask<Reading>(this);
    const int sliceMs = m_sliceMs;
    auto read = [folder, sliceMs, withHidden = m_withHidden, self = m_reading.weak()](Reading &reading) {
        const auto began = std::chrono::steady_clock::now();
        QStringList names;
        errno = 0;
        if (!canOpen(folder) || !readNames(folder, withHidden, &names)) {
            const QString reason = whyNot(folder, errno ? errno : EACCES);
            reading.answer([reason](FolderLister *lister) {
                lister->m_reading.reset();
                lister->m_running = false;
                Q_EMIT lister->cannotOpen(reason);
            });
            return;
        }
        sortByName(names);
        const QString writeRefusal = whyNotWritable(folder);
        const QDir dir(folder);
        const QStringList mountList = mountPoints();
        const QSet<QString> mounts(mountList.cbegin(), mountList.cend());
        QSet<QString> apart;
        for (const QString &name : std::as_const(names)) {
            const QString path = QDir::cleanPath(dir.absoluteFilePath(name));
            if (mounts.contains(path)) {
                apart.insert(path);
                if (const auto shared = self.lock())
                    reading.askMount(name, path, shared);
            }
        }

        QList<FolderEntry> batch;
        QHash<QString, FileType> types;
        QElapsedTimer clock;
        clock.start();
        bool opened = false;
        auto send = [&](bool done) {
            const bool first = !opened;
            opened = true;
            return reading.post([batch, done, first, writeRefusal](FolderLister *lister) {
                if (first) {
                    lister->m_writeRefusal = writeRefusal;
                    Q_EMIT lister->opened();
                }
                lister->onBatch(batch, done);
            });
        };
        for (const QString &name : std::as_const(names)) {
            if (!reading.wanted())
                return;
            const QString path = QDir::cleanPath(dir.absoluteFilePath(name));
            batch.append(apart.contains(path) ? reading.mountEntry(name, path, began + kMountWait)
                                              : readEntry(name, path));
            if (!batch.constLast().isFolder) {
                FileType type = fileType(name, types);
                batch.last().typeIcons = std::move(type.icons);
                batch.last().typeName = std::move(type.name);
            }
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
    if (!startMediumTask(m_reading, std::move(read))) {
        m_reading.reset();
        m_running = false;
        m_refused = answerLater(
            this, [](FolderLister *lister) { Q_EMIT lister->cannotOpen(mediumThreadRefusedText()); });
    }
}

void FolderLister::cancel()
{
    m_running = false;
    m_reading.reset();
    m_refused.reset();
}

void FolderLister::onBatch(const QList<FolderEntry> &entries, bool done)
{
    // Only the latest listing's batches come here: a dropped one's are dropped. Its answer
    // keeps it while it runs, so another listing begun meanwhile is never at its address.
    Reading *const reading = m_reading.get();
    reading->take();
    if (done)
        m_running = false;
    if (!entries.isEmpty())
        Q_EMIT entriesFound(entries);
    if (m_reading.get() != reading)
        return; // a slot started or cancelled another listing
    if (done)
        Q_EMIT finished();
}

} // namespace marlow2
