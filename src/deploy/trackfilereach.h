#pragma once

// TrackFileReach: the deploy list's build looks at the files of its medium through it (the
// media files of a playlist's tracks, a playlist file), from the build's own thread (a medium
// task), while a medium may hold any one look for as long as it likes. The build asks a batch
// at a time and waits for the whole batch; the looks themselves are made by a looker:
//
//  - the build's thread calls lookFor() or reach(), one batch at a time (never two at once),
//    and gets the answers in the order asked. A looker, a thread of its own that nothing
//    joins (runOnMediumThread), takes the asks one after another and answers each with the
//    look (lookOnMedium unless a test gives another). One looker serves batch after batch;
//    the build and the looker wake each other once a batch, and at a file named;
//  - waiting(file) is called on the build's thread when one file has held the look for
//    slowLook (kSlowLook): file is the path the look waits on, as the look gave it to
//    reachable(). waiting({}) follows, always, once that file has answered, the operator has
//    gone on without it, or the build was stopped. One file is named at a time; a batch may
//    name several, one after the other;
//  - goOn() (the page's thread, or any other): the build goes on without the file named. The
//    looker held on it is let go: its answer, whenever its medium gives it, is dropped, and
//    its thread ends then. A new looker looks for the same track again with that file left
//    out (reachable(file) false: not looked at, missing) and goes on with the batch. A goOn
//    while no file is named, or once the named file has answered, does nothing;
//  - stop() (any thread): the build is no longer wanted. The batch under way returns at once
//    with the answers it has (the others missing), every later batch returns at once with
//    none found, and the looker ends at its next step (once its medium lets it go, when one
//    holds it);
//  - when no thread can be made for a looker, the build's thread looks at the rest of the
//    batch itself, one ask after another (the next batch tries for a looker again): nothing
//    is named then, and neither goOn nor stop cuts that batch short.
//
// The object lives in a std::shared_ptr (std::make_shared): its lookers share it, so one that
// a medium holds may outlive the build and the page.

#include "deploy/deploylist.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace marlow2::deploy {

class TrackFileReach : public std::enable_shared_from_this<TrackFileReach>
{
public:
    using Reachable = std::function<bool(const QString &path)>;
    // The answer for one ask, on a looker's thread (on the build's when there is none). It asks
    // reachable(path) before it touches path, and leaves path alone when that says false;
    // reachable tells the reach which file the look is at. reachOnly: a playlist file, found
    // being its path once it answered.
    using Look
        = std::function<TrackFileLook(const TrackFileAsk &ask, bool reachOnly, const Reachable &reachable)>;
    using Waiting = std::function<void(const QString &file)>;

    // How long a look may take at one file before the build is told which file it waits on.
    static constexpr std::chrono::milliseconds kSlowLook { 200 };

    explicit TrackFileReach(Look look = lookOnMedium, std::chrono::milliseconds slowLook = kSlowLook);

    // The build's thread: the answer for each of asks, in order, as the look gives it (a file
    // left out is not looked at: missing).
    QList<TrackFileLook> lookFor(const QList<TrackFileAsk> &asks, const Waiting &waiting);
    // The build's thread: whether path answered (a playlist file, which the build then reads).
    bool reach(const QString &path, const Waiting &waiting);

    // Any thread (the page's).
    void goOn();
    void stop();

    // The look at the medium: lookForTrackFile for a track; for a playlist file, one stat of
    // the path, found once it answered.
    static TrackFileLook lookOnMedium(const TrackFileAsk &ask, bool reachOnly, const Reachable &reachable);

private:
    struct Looker
    {
        bool quit = false; // under mutex: let go, its answers no longer wanted
    };

    QList<TrackFileLook> answerAll(const QList<TrackFileAsk> &asks, bool reachOnly, const Waiting &waiting);
    // Until every ask is answered, the build is dropped, or the operator went on without the
    // file named (its looker is then let go).
    void awaitLooker(std::unique_lock<std::mutex> &lock, const Waiting &waiting);
    void look(const std::shared_ptr<Looker> &own);

    const Look m_look;
    const std::chrono::milliseconds m_slowLook;

    std::mutex mutex;
    std::condition_variable changed;
    // All under mutex: the batch, its answers so far and the ask looked at now (or next).
    QList<TrackFileAsk> m_asks;
    bool m_reachOnly = false; // a playlist file: found is the path once it answered
    QList<TrackFileLook> m_answers;
    qsizetype m_next = 0;
    QStringList m_leftOut; // files of the ask m_next that the operator went on without
    QString m_looking; // the file looked at now; empty between files
    std::chrono::steady_clock::time_point m_lookingSince;
    bool m_watched = false; // the build waits for the file looked at to answer
    std::shared_ptr<Looker> m_looker;
    bool m_skip = false; // the operator goes on without the file named
    bool m_stopped = false; // the build is no longer wanted
};

} // namespace marlow2::deploy
