/*
 * Maps each Place to its label, its picture file and its folder, and finds which mounts can be
 * browsed without letting a slow mount hold up the caller. VolumeReader::start reads the mount
 * table on a medium thread, then asks each mount through ask(), which runs one thread per mount
 * point and shares its answer with everyone asking that point at the same time. Answers are handed
 * back through the reading's answer() to onMountPoints and onAnswer. deliver() emits volumesRead
 * once every mount has answered or answerWaitMs has passed, whichever comes first. Mounts still
 * silent then are listed by their path alone and reported later, one at a time, with
 * volumeAnswered.
 */
#include "media/places.h"

#include "core/folders.h"
#include "core/mounttable.h"
#include "core/mediumtask.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>

#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace marlow2::media {

QString placeText(Place place)
{
    switch (place) {
    case Place::Devices:
        return QStringLiteral("Devices");
    case Place::Desktop:
        return QStringLiteral("Desktop");
    case Place::Documents:
        return QStringLiteral("Documents");
    case Place::Contents:
        return QStringLiteral("Contents");
    case Place::Movies:
        return QStringLiteral("Movies");
    case Place::Pictures:
        return QStringLiteral("Pictures");
    case Place::Music:
        return QStringLiteral("Music");
    }
    return {};
}

QString placePicture(Place place)
{
    switch (place) {
    case Place::Devices:
        return QStringLiteral("devices.png");
    case Place::Desktop:
        return QStringLiteral("desktop.png");
    case Place::Documents:
        return QStringLiteral("documents.png");
    case Place::Contents:
        return QStringLiteral("content.png");
    case Place::Movies:
        return QStringLiteral("movie.png");
    case Place::Pictures:
        return QStringLiteral("photo.png");
    case Place::Music:
        return QStringLiteral("music.png");
    }
    return {};
}

static QString special(QStandardPaths::StandardLocation location)
{
    return QStandardPaths::writableLocation(location);
}

QString placeFolder(Place place, const QString &contentFolderStr)
{
    switch (place) {
    case Place::Devices:
        return {};
    case Place::Desktop:
        return special(QStandardPaths::DesktopLocation);
    case Place::Documents:
        return folders::documentsFolder();
    case Place::Contents:
        // An empty contentFolderStr falls back to the default contents folder.
        return contentFolderStr.isEmpty() ? folders::contentsFolder() : contentFolderStr;
    case Place::Movies:
        return special(QStandardPaths::MoviesLocation);
    case Place::Pictures:
        return special(QStandardPaths::PicturesLocation);
    case Place::Music:
        return special(QStandardPaths::MusicLocation);
    }
    return {};
}

namespace {

// Asks one mount; waits as long as the mount takes to answer.
std::pair<bool, Volume> askMount(const QString &mountPoint)
{
    const QStorageInfo storage(mountPoint);
    if (!storage.isValid() || !storage.isReady())
        return { false, {} };
    // Empty file systems of the kernel's own (control groups and the like).
    if (storage.bytesTotal() == 0 && mountPoint != QLatin1String("/"))
        return { false, {} };
    // A mount point must be a directory to be browsed.
    if (!QFileInfo(mountPoint).isDir())
        return { false, {} };
    return { true, { storage.displayName(), mountPoint } };
}

using Answer = std::function<void(bool browsable, const Volume &volume)>;

// The mounts being asked now, each by one thread, with everyone waiting for its answer.
struct Asking
{
    std::mutex mutex;
    std::map<QString, std::vector<Answer>> waiting;
};

// Never ended: a thread that is still asking a mount when the program ends finds it whole.
Asking &asking()
{
    static auto *all = new Asking;
    return *all;
}

// Asks mountPoint on a thread of its own, unless a thread asks it already; answer is
// called on that thread.
void ask(const QString &mountPoint, Answer answer)
{
    Asking &all = asking();
    {
        const std::lock_guard lock(all.mutex);
        // Only the first asker of a mount point starts a thread. A later asker, while that thread
        // runs, only adds its answer to the list and gets the same result. For example, two
        // readings asking the same mount at once cause a single QStorageInfo query.
        auto [at, added] = all.waiting.try_emplace(mountPoint);
        at->second.push_back(std::move(answer));
        if (!added)
            return;
    }
    auto finish = [mountPoint](bool browsable, const Volume &volume) {
        // The waiters are taken out and the entry erased under the lock, so an ask() coming
        // afterwards starts a fresh thread. The answers are called outside the lock, so an answer
        // may itself call ask() without deadlocking on the non-recursive mutex.
        std::vector<Answer> waiters;
        {
            const std::lock_guard lock(asking().mutex);
            auto at = asking().waiting.find(mountPoint);
            if (at == asking().waiting.end())
                return;
            waiters = std::move(at->second);
            asking().waiting.erase(at);
        }
        for (const Answer &waiter : waiters)
            waiter(browsable, volume);
    };
    // A mount that never answers holds this thread for good; nothing waits for it.
    const bool started = runOnMediumThread([mountPoint, finish] {
        const auto [browsable, volume] = askMount(mountPoint);
        finish(browsable, volume);
    });
    // With no thread, the waiters are answered at once, as not browsable, on the calling thread
    // rather than on a medium thread.
    if (!started)
        finish(false, {});
}

} // namespace

// One reading: the mount table read, and each mount's answer, asked on behalf of the reader.
class VolumeReader::Reading : public MediumTask<VolumeReader>
{
public:
    using MediumTask::MediumTask;
};

VolumeReader::VolumeReader(QObject *parent)
    : QObject(parent)
{
    m_answerWait.setSingleShot(true);
    m_answerWait.setInterval(answerWaitMs);
    connect(&m_answerWait, &QTimer::timeout, this, &VolumeReader::deliver);
}

VolumeReader::~VolumeReader() = default;

void VolumeReader::cancel()
{
    m_shared.reset();
    m_answerWait.stop();
    m_reading = false;
    m_pointsKnown = false;
    m_points.clear();
    m_answers.clear();
    m_waitingFor.clear();
}

void VolumeReader::start()
{
    cancel();
    m_reading = true;
    m_shared = makeTask<Reading>(this);
    // The wait starts together with the reading, so reading the mount table counts against
    // answerWaitMs too.
    m_answerWait.start();
    const bool started = startMediumTask(m_shared, [self = m_shared.weak()](Reading &reading) {
        const QStringList points = mountPoints();
        // The list of points is sent back first, so the receiver knows how many answers to wait
        // for.
        reading.answer([points](VolumeReader *receiver) { receiver->onMountPoints(points); });
        const std::shared_ptr<Reading> shared = self.lock(); // alive: this thread holds it
        for (const QString &point : points) {
            // Stops asking further mounts once the reading is no longer wanted; mounts already
            // asked still answer.
            if (!reading.wanted())
                return;
            // Each waiting answer keeps the reading until the mount answers, dropped or not.
            ask(point, [shared, point](bool browsable, const Volume &volume) {
                shared->answer([point, browsable, volume](VolumeReader *receiver) {
                    receiver->onAnswer(point, browsable, volume);
                });
            });
        }
    });
    // With no thread, deliver() runs at once with no points known and emits an empty list.
    if (!started)
        deliver();
}

void VolumeReader::onMountPoints(const QStringList &points)
{
    if (!m_reading)
        return;
    m_points = points;
    m_pointsKnown = true;
    // Answers can arrive before the list does. With 2 points and 2 answers already held, the
    // list's arrival completes the reading.
    if (m_answers.size() >= m_points.size())
        deliver();
}

void VolumeReader::onAnswer(const QString &mountPoint, bool browsable, const Volume &volume)
{
    m_answers.insert(mountPoint, { browsable, volume });
    // After delivery, a mount is reported only if deliver() listed it as unanswered, and only
    // once, because removeAll takes it out of m_waitingFor.
    if (m_reading) {
        if (m_pointsKnown && m_answers.size() >= m_points.size())
            deliver();
    } else if (m_waitingFor.removeAll(mountPoint) > 0) {
        Q_EMIT volumeAnswered(mountPoint, browsable, volume);
    }
}

void VolumeReader::deliver()
{
    // Runs only once per reading, although both the timer and the last answer may call it.
    if (!m_reading)
        return;
    m_reading = false;
    m_answerWait.stop();
    QList<Volume> volumes;
    for (const QString &point : std::as_const(m_points)) {
        const auto at = m_answers.constFind(point);
        if (at == m_answers.constEnd()) {
            // An unanswered mount goes in once, with its path as both name and mount point, and is
            // remembered so its late answer is reported by volumeAnswered. For example, with
            // points /, /home and /mnt/share and the last one silent at the timeout, the list
            // holds the first two (if browsable) and a placeholder for /mnt/share.
            if (!m_waitingFor.contains(point)) {
                m_waitingFor.append(point);
                volumes.append({ point, point, false });
            }
        } else if (at->first) {
            volumes.append(at->second);
        }
    }
    Q_EMIT volumesRead(volumes);
}

} // namespace marlow2::media
