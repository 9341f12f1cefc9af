/*
 * Runs the deploy build's file looks on a detached looker thread while the build's thread waits,
 * so that a medium holding one look can be named to the operator and skipped. answerAll loads a
 * batch into state shared under one mutex, starts a looker when none is alive and waits in
 * awaitLooker. The looker takes asks by m_next and reports, through reachable, which file it is
 * at. goOn lets a held looker go, and a new one retries the same ask with that file left out; stop
 * ends the batch and every later one.
 */
#include "deploy/trackfilereach.h"

#include "core/mediumtask.h"

#include <QFile>

#include <sys/stat.h>

namespace marlow2::deploy {

TrackFileReach::TrackFileReach(Look look, std::chrono::milliseconds slowLook)
    : m_look(std::move(look))
    , m_slowLook(slowLook)
{ }

QList<TrackFileLook> TrackFileReach::lookFor(const QList<TrackFileAsk> &asks, const Waiting &waiting)
{
    return answerAll(asks, false, waiting);
}

bool TrackFileReach::reach(const QString &path, const Waiting &waiting)
{
    // One ask with no project folder, in reach-only mode; value(0) gives an empty look when the
    // batch returned before answering it, so a stopped build reads false.
    return !answerAll({ TrackFileAsk { path, QString() } }, true, waiting).value(0).found.isEmpty();
}

void TrackFileReach::goOn()
{
    const std::lock_guard lock(mutex);
    // Only sets the flag: awaitLooker decides whether the file is still held, so a late goOn does
    // nothing.
    m_skip = true;
    changed.notify_all();
}

void TrackFileReach::stop()
{
    const std::lock_guard lock(mutex);
    m_stopped = true;
    changed.notify_all();
}

TrackFileLook TrackFileReach::lookOnMedium(
    const TrackFileAsk &ask, bool reachOnly, const Reachable &reachable)
{
    if (!reachOnly)
        return lookForTrackFile(ask.storedPath, ask.projectFolder, reachable);
    TrackFileLook look;
    // The stat is the one touch of the medium that may hang; found is set once it returns,
    // whatever it reports.
    if (reachable(ask.storedPath)) {
        struct stat st
        {
        };
        ::stat(QFile::encodeName(ask.storedPath).constData(), &st);
        look.found = ask.storedPath;
    }
    return look;
}

QList<TrackFileLook> TrackFileReach::answerAll(
    const QList<TrackFileAsk> &asks, bool reachOnly, const Waiting &waiting)
{
    std::unique_lock lock(mutex);
    // Each batch replaces the last one's state; with m_next back at 0, a looker waiting since the
    // last batch takes this one once notified.
    m_asks = asks;
    m_reachOnly = reachOnly;
    m_answers = QList<TrackFileLook>(asks.size());
    m_next = 0;
    m_leftOut.clear();
    while (m_next < m_asks.size() && !m_stopped) {
        if (!m_looker) {
            m_looker = std::make_shared<Looker>();
            // The lambda keeps this object and its Looker alive, so a looker that a medium holds
            // can outlive the build.
            if (!runOnMediumThread([self = shared_from_this(), own = m_looker] { self->look(own); })) {
                // No thread to look with: the build looks itself.
                m_looker.reset();
                for (; m_next < m_asks.size(); ++m_next) {
                    const TrackFileAsk ask = m_asks.at(m_next);
                    // Copied before unlocking, since the look runs without the mutex.
                    const QStringList leftOut = m_leftOut;
                    lock.unlock();
                    const TrackFileLook look = m_look(
                        ask, reachOnly, [&](const QString &path) { return !leftOut.contains(path); });
                    lock.lock();
                    m_answers[m_next] = look;
                    // Files left out apply to one ask only.
                    m_leftOut.clear();
                }
                break;
            }
        }
        // Wakes the looker for a new batch, or for the same ask again after a file was left out.
        changed.notify_all(); // the batch for the looker
        awaitLooker(lock, waiting);
    }
    return m_answers;
}

void TrackFileReach::awaitLooker(std::unique_lock<std::mutex> &lock, const Waiting &waiting)
{
    using Clock = std::chrono::steady_clock;
    const auto over = [&] { return m_next >= m_asks.size() || m_stopped; };
    for (;;) {
        // Counted from when the current file began, so a file already looked at for 150 ms of a
        // 200 ms limit is named 50 ms later.
        const Clock::time_point slowAt = (m_looking.isEmpty() ? Clock::now() : m_lookingSince) + m_slowLook;
        if (changed.wait_until(lock, slowAt, over))
            return;
        // Timed out, but the looker moved on to another file meanwhile, so the wait starts again
        // from that file's start.
        if (m_looking.isEmpty() || Clock::now() - m_lookingSince < m_slowLook)
            continue;
        // One file holds the looker: named until it answers or the operator goes on
        // without it.
        const QString file = m_looking;
        const Clock::time_point since = m_lookingSince;
        // Still held means the same file with the same start time; a new look at the same path
        // after an answer counts as another one.
        const auto held = [&] { return !over() && m_looking == file && m_lookingSince == since; };
        m_skip = false;
        // Makes the looker notify at each new file and each answer, so that held is checked again.
        m_watched = true;
        lock.unlock();
        waiting(file);
        lock.lock();
        changed.wait(lock, [&] { return !held() || m_skip; });
        m_watched = false;
        // A goOn that came after the file answered, or after the batch ended, is not a skip.
        const bool leftOut = m_skip && held();
        m_skip = false;
        if (leftOut) {
            // Left to its medium; a new looker looks for the track again without it.
            m_looker->quit = true;
            m_looker.reset();
            m_leftOut.append(file);
            m_looking.clear();
        }
        lock.unlock();
        // Sent every time after a file was named, whether it was skipped or not.
        waiting(QString());
        lock.lock();
        if (leftOut)
            return;
    }
}

void TrackFileReach::look(const std::shared_ptr<Looker> &own)
{
    std::unique_lock lock(mutex);
    for (;;) {
        // Between batches the looker sleeps here until answerAll gives it a new one.
        changed.wait(lock, [&] { return own->quit || m_stopped || m_next < m_asks.size(); });
        if (own->quit || m_stopped)
            return;
        const qsizetype index = m_next;
        const TrackFileAsk ask = m_asks.at(index);
        const bool reachOnly = m_reachOnly;
        const QStringList leftOut = m_leftOut;
        lock.unlock();
        const TrackFileLook look = m_look(ask, reachOnly, [&](const QString &path) {
            if (leftOut.contains(path))
                return false;
            const std::lock_guard guard(mutex);
            // A looker let go, or a stopped build, touches no further file.
            if (own->quit || m_stopped)
                return false;
            m_looking = path;
            m_lookingSince = std::chrono::steady_clock::now();
            if (m_watched)
                changed.notify_all();
            return true;
        });
        lock.lock();
        // The answer of a looker let go, or of a stopped build, is dropped here and the thread
        // ends.
        if (own->quit || m_stopped)
            return;
        m_looking.clear();
        m_answers[index] = look;
        m_leftOut.clear();
        ++m_next;
        // Notifies only when the build can act on it: the batch is done, or it is watching a file.
        if (m_next >= m_asks.size() || m_watched)
            changed.notify_all();
    }
}

} // namespace marlow2::deploy
