#pragma once

// The preview's movie player: a video area with our own controller bar under it (play or
// pause, and the position). It opens a file as a movie asynchronously and says what it
// found: the movie's size in pixels and its duration, or that the file is no movie.
// Pictures open too (shown still, duration 0); sound files open with a size of 0 x 0.
//
// The multimedia player is only ever handed a new file, told to stop or pause, or ended
// while the file it was last given has settled (loaded, found invalid or failed): while
// the back end is still opening a file, its streaming thread sets up the file's streams
// and a state change asked for meanwhile can wait on it for good. A request made in that
// time is kept, the latest replacing any earlier one, and carried out once the file has
// settled; a player still opening when this widget goes is kept until it settles. The
// file itself is handed over through a device read from the event loop, so that the back
// end's streaming thread cannot reach the file's streams while the player is still being
// handed the file; each file gets a multimedia player of its own. The multimedia player
// comes from the movie module (media/movieengine.h), loaded at the first movie.

#include "media/movieengine.h"

#include <QPointer>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QWidget>

class QFile;
class QLabel;
class QSlider;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace marlow2 {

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
    explicit MoviePlayer(QWidget *parent = nullptr);
    ~MoviePlayer() override;

    // Opens path as the player's movie, replacing the one it holds. Answers later with
    // opened() (the movie is loaded and stopped at its start) or failed() (the player then
    // holds no movie). Only the latest open() answers.
    void open(const QString &path);
    QString moviePath() const { return m_path; }
    bool hasMovie() const { return m_loaded; }

    void Play();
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
    // gives no movie; that player is left alone and a new one takes the next file.
    static constexpr int settleWaitMs = 15000;
    // The back end hands each picture to this thread's event loop and drops it when the
    // loop does not take it within a fraction of a second, as on a busy machine: a paused
    // movie then shows no picture until it moves. A movie loaded without showing a picture
    // asks for one again this often (1 s), at most this many times (10).
    static constexpr int pictureAskMs = 1000;
    static constexpr int pictureAsks = 10;

    // The multimedia player (a QMediaPlayer); none until the first movie is opened.
    QObject *mediaPlayer() const;

Q_SIGNALS:
    void opened(const marlow2::MovieInfo &info);
    void failed();
    // The movie opened without a size has shown its first picture: info holds its size.
    void resized(const marlow2::MovieInfo &info);

private:
    void onStatus(MovieEngine::Status status);
    void onError();
    void pauseAtStart();
    void askForPicture();
    void onFrame(const QSize &frame);
    void finishOpen(int width, int height);
    void failOpen();
    void updateBar();
    // Makes the multimedia player when there is none; false when none can be made.
    bool ensurePlayer();
    void showBlack();
    // The multimedia player is to hold url (none: empty); carried out at once when the
    // player is free, else once the file it is opening has settled.
    void want(const QUrl &url, bool reload);
    void scheduleApply();
    void applyWanted();
    void settled();
    void abandonPlayer();
    void replacePlayer();
    // Cuts the player's and its outputs' connections to this object before it is ended or
    // left to settle on its own.
    void detachPlayer();
    // Whether the file the player holds answers the request waiting for it.
    bool answersOpen() const;

    MovieEngine *m_player = nullptr; // made for the first movie, with its picture's widget
    QPointer<QFile> m_file; // what the player reads (a child of the player)
    QWidget *m_video = nullptr;
    QStackedWidget *m_stack;
    QLabel *m_picture;
    QWidget *m_bar;
    QToolButton *m_playButton;
    QSlider *m_position;
    QTimer *m_frameWait;
    QTimer *m_settleWait;
    QTimer *m_pictureAsk;
    int m_asksLeft = 0;
    QString m_path;
    quint64 m_generation = 0;
    QUrl m_wanted; // the file the multimedia player is to hold
    bool m_reload = false; // m_wanted is to be opened afresh, also when it is held
    bool m_settling = false; // the multimedia player is opening the file last given
    bool m_playerUsed = false; // the multimedia player has been given a file
    bool m_applyQueued = false;
    bool m_opening = false; // waiting for the player to load m_path
    bool m_waitingFrame = false;
    bool m_sizeLate = false; // opened without a size; the first picture gives it
    bool m_pictured = false; // the movie being opened or shown has shown a picture
    bool m_loaded = false;
    bool m_still = false; // a picture is shown
    bool m_pauseIconShown = false; // the bar's button shows Pause, else Play
    int m_controller = 2;
    MovieInfo m_info;
    QSize m_earlySize; // of a picture shown while the file was being opened
};

} // namespace marlow2
