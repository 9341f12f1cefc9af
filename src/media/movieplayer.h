#pragma once

// The preview's movie player: a video area with our own controller bar under it (play or
// pause, and the position). It opens a file as a movie asynchronously and says what it
// found: the movie's size in pixels and its duration, or that the file is no movie.
// Pictures open too (shown still, duration 0), read on a worker thread at most at the
// screen's size; sound files open with a size of 0 x 0. Whether a path names a file, and
// a picture, is asked on a worker thread too: the file may lie on a medium that is slow to
// answer, or does not answer at all.
//
// Each movie file gets a multimedia player of its own, handed the file through a device
// whose data the back end is given from this thread's event loop, so that its streaming
// thread cannot set up the file's streams while the player is still being handed the file.
// While the back end opens a file its streaming thread sets up the file's streams, and a
// request made of the player meanwhile can wait on it for good. So the one rule of this
// class: nothing is handed to a multimedia player (no state change, seek, new file or end)
// while it settles the file it was given (State::Settling); askable() is where it is
// checked. A request made meanwhile is kept and carried out once the file has loaded (play,
// stop), or the player is left alone until it settles and is ended then (another file, a
// picture, nothing, this widget's end); the next movie is handed over once it has gone.
//
// The multimedia player is a MovieEngine (media/movieengine.h), made by the movie module,
// which is loaded at the first movie; every request to it is a call of the engine.

#include "core/mediumtask.h"
#include "media/movieengine.h"

#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
class QSlider;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace marlow2 {

struct SourceJudgement;
namespace media {
class ReadAhead;
}

struct MovieInfo
{
    int width = 0; // pixels; 0 when the file has no picture
    int height = 0;
    qint64 durationMs = 0; // 0 when unknown or still
};

class MoviePlayer : public QWidget
{
    Q_OBJECT
public:
    struct PictureRead; // a still picture read off this thread
    explicit MoviePlayer(QWidget *parent = nullptr);
    ~MoviePlayer() override;

    // Where the player stands. A multimedia player exists in the last four states only.
    enum class State {
        Empty, // no movie: none asked for, cleared, or the file gave none
        Checking, // the file is looked at on a worker thread: a file? a picture?
        ReadingPicture, // a still picture is read on a worker thread
        Picture, // a still picture is shown
        Waiting, // a movie waits to be handed over: once its data has been read (off this
                 // thread), at the next turn of the event loop, and not before a player
                 // left while settling has gone
        Settling, // the multimedia player opens the movie: it is handed nothing
        Sizing, // the movie has loaded; its size waits for its first picture
        Movie, // the movie has loaded and been described
        LateSize, // the same, described without a size: its first picture gives it
    };
    State state() const { return m_state; }

    // Opens path as the player's movie, replacing the one it holds. Answers later with
    // opened() (the movie is loaded and stopped at its start) or failed() (the player then
    // holds no movie). Only the latest open() answers.
    void open(const QString &path);
    QString moviePath() const { return m_path; }
    // A movie or a picture has opened.
    bool hasMovie() const;

    // Plays the movie; asked while it opens, it plays once it has loaded.
    void Play();
    // Stops the movie at its start; asked while it opens, it stays stopped there. A playing
    // movie is paused at once and goes back to its start once its paused picture has been
    // shown (the back end waits for it, see movieplayer.cpp).
    void Stop();
    // Takes the movie out of the player (it shows black).
    void Clear();

    // The controller style: 2 shows the controller bar, 0 hides it.
    int Controller() const { return m_controller; }
    void setController(int style);

    // A movie whose size is not in its metadata waits this long for its first picture
    // (3 s) before it opens without a size; its size follows with resized() when the
    // picture comes later.
    static constexpr int frameWaitMs = 3000;
    // A file the multimedia player has not loaded or refused within this time (15 s)
    // gives no movie; that player is left alone and a new one takes the next file. A
    // player left while settling is waited for no longer than this either.
    static constexpr int settleWaitMs = 15000;
    // The back end hands each picture to this thread's event loop and drops it when the
    // loop does not take it within a fraction of a second, as on a busy machine: a paused
    // movie then shows no picture until it moves. A movie loaded without showing a picture
    // asks for one again this often (1 s), at most this many times (10).
    static constexpr int pictureAskMs = 1000;
    static constexpr int pictureAsks = 10;
    // Nothing the multimedia player reads reaches a medium, or a disk: this thread only
    // copies what was read off it. A movie of up to memoryLimit (64 MiB) is read whole, off
    // this thread, and handed over from memory. A larger one on this computer's own disk is
    // handed over once its start and end have been read, and read for its player as it plays
    // by a thread of its own (media/readahead.h), within the same memory. A larger one
    // elsewhere (a card, a share, which may stop answering) is first copied, by the read,
    // into an unnamed file in this computer's own temporary folder (QDir::tempPath(), not the
    // home), which is then read for its player the same way and goes when its player lets it
    // go or the preview ends. A read that has made no progress for this long (3 s) gives no
    // movie, and the picture says that the file cannot be read (cannotRead()); a copy that
    // cannot be made (no room on this computer) gives no movie either, and the picture says
    // why.
    static constexpr int readWaitMs = 3000;
    static constexpr qint64 memoryLimit = qint64(64) << 20;
    void setReadWait(int milliseconds);
    // For tests: a lower limit, so that a small movie is copied.
    void setMemoryLimit(qint64 bytes) { m_memoryLimit = bytes; }
    // The descriptor of the local copy of the movie handed to the multimedia player, while
    // that player keeps it; -1 for a movie handed over from memory.
    int localCopy() const;
    // The bytes of the handed movie's file (or copy) read for its player so far; -1 for a
    // movie handed over from memory.
    qint64 movieBytesRead() const;

    // The multimedia player of the movie; none without one.
    QMediaPlayer *mediaPlayer() const { return m_engine ? m_engine->player() : nullptr; }

Q_SIGNALS:
    void opened(const marlow2::MovieInfo &info);
    void failed();
    // The movie opened without a size has shown its first picture: info holds its size.
    void resized(const marlow2::MovieInfo &info);
    // The movie's file stopped answering while it was read (failed() has been emitted).
    void cannotRead();

private:
    // The multimedia player when it may be asked something: not while it settles the file
    // it was handed. Every request to it, its end included, is made through this.
    MovieEngine *askable() const;
    bool loaded() const;

    // Makes the multimedia player; false when the movie module cannot be loaded.
    bool ensurePlayer();
    void scheduleHandOver();
    void handOver();
    // Lets the multimedia player go: ended from the event loop, or left alone until its
    // file has settled when it is still settling (the next movie waits for it then).
    void dropPlayer();
    void leftPlayerGone();
    void onSettleWait();
    void onStatus(MovieEngine::Status status);
    void onError();
    void onFrame(QSize frame);
    // Carries out the seek to the start that Stop() asked for, if any (from m_rewindWait).
    void rewind();
    void startMovie(bool showPicture);
    void askForPicture();
    void checkFile(const QString &path);
    void readMovie();
    void onMovieRead(const QByteArray &bytes, const std::shared_ptr<media::ReadAhead> &ahead, bool copy);
    void onReadRefused(const SourceJudgement &judgement);
    void onCopyFailed(const QString &reason);
    void onReadWait();
    // Ends the reading of a movie's data, if any, and lets go of what was read.
    void endRead();
    void onChecked(const SourceJudgement &judgement, bool isPicture);
    void readPicture(const QString &path);
    void onPictureRead(const PictureRead &read);
    void answer(int width, int height, State state);
    void failOpen();
    // No thread could be made for the file's check or read: once the event loop turns, the
    // preview shows no file and says why (unless another file was asked for meanwhile).
    void failWithoutThread();
    void showBlack();
    // Ends what is shown or being opened: the waits, a picture being read, the multimedia
    // player; the picture goes black.
    void endShown();
    void updateBar();
    // Takes the multimedia player from this widget, its reports to it cut, and ends it (at
    // once when now is set) or, while it settles, leaves it alone until it has settled.
    // Returns an object that lives until then.
    QObject *takePlayer(bool now);

    State m_state = State::Empty;
    MovieEngine *m_engine = nullptr; // made for each movie
    QWidget *m_video = nullptr; // its picture (the engine's)
    QPointer<QObject> m_leaving; // keeps a player left while settling, until it settles
    QStackedWidget *m_stack;
    QLabel *m_picture;
    QWidget *m_bar;
    QToolButton *m_playButton;
    QSlider *m_position;
    QTimer *m_frameWait;
    QTimer *m_settleWait;
    QTimer *m_pictureAsk;
    TaskHandle<MediumTask<MoviePlayer>> m_pictureRead; // the picture being read, until it has answered
    TaskHandle<MediumTask<MoviePlayer>> m_check; // the file being looked at, until it has answered
    TaskHandle<MediumTask<MoviePlayer>> m_movieRead; // the movie's data being read
    // What follows from the event loop for the file asked for (no file, no thread for it, the
    // movie's first play or pause), dropped with it as the tasks above are (answerLater).
    TaskHandle<MediumTask<MoviePlayer>> m_told;
    bool m_movieReady = false; // ready to be handed over: m_movieData or m_movieAhead holds it
    QByteArray m_movieData; // a movie within the memory limit, read whole
    // A larger one, read for its player as it plays (its file, or its local copy), until it
    // is handed over.
    std::shared_ptr<media::ReadAhead> m_movieAhead;
    bool m_movieIsCopy = false; // m_movieAhead reads a local copy
    std::weak_ptr<media::ReadAhead> m_handedAhead; // what the multimedia player reads
    bool m_handedCopy = false; // m_handedAhead reads a local copy
    qint64 m_memoryLimit = memoryLimit;
    QTimer *m_readWait;
    QTimer *m_rewindWait; // Stop()'s seek waits no longer for the paused picture
    bool m_rewindAsked = false; // Stop() paused the movie; its seek to the start waits
    int m_asksLeft = 0;
    QString m_path;
    bool m_handOverQueued = false;
    bool m_playAsked = false; // Play() asked, kept until the movie has loaded
    bool m_pictured = false; // the movie has shown a picture
    bool m_pauseIconShown = false; // the bar's button shows Pause, else Play
    int m_controller = 2;
    MovieInfo m_info;
    QSize m_earlySize; // of a picture shown while the file was being opened
};

} // namespace marlow2
