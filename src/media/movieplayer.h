#pragma once

// The preview's movie player: a video area with our own controller bar under it (play or
// pause, and the position). It opens a file as a movie asynchronously and says what it
// found: the movie's size in pixels and its duration, or that the file is no movie.
// Pictures open too (shown still, duration 0); sound files open with a size of 0 x 0.

#include <QPointer>
#include <QString>
#include <QWidget>

class QAudioOutput;
class QLabel;
class QMediaPlayer;
class QSlider;
class QStackedWidget;
class QTimer;
class QToolButton;
class QVideoFrame;
class QVideoWidget;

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

    // How long a movie whose size is not in its metadata waits for its first picture
    // before it opens without a size (3 s). Applies to players made afterwards; tests on a
    // loaded machine lengthen it.
    static void setFrameWait(int milliseconds);

    // The multimedia player; none until the first movie is opened.
    QMediaPlayer *mediaPlayer() const { return m_player; }

Q_SIGNALS:
    void opened(const marlow2::MovieInfo &info);
    void failed();

private:
    void onStatus();
    void onFrame(const QVideoFrame &frame);
    void finishOpen(int width, int height);
    void failOpen();
    void updateBar();
    void ensurePlayer();
    void stopPlayer();
    void showBlack();

    QMediaPlayer *m_player = nullptr; // these three are made for the first movie
    QAudioOutput *m_audio = nullptr;
    QVideoWidget *m_video = nullptr;
    QStackedWidget *m_stack;
    QLabel *m_picture;
    QWidget *m_bar;
    QToolButton *m_playButton;
    QSlider *m_position;
    QTimer *m_frameWait;
    QString m_path;
    quint64 m_generation = 0;
    bool m_opening = false; // waiting for the player to load m_path
    bool m_waitingFrame = false;
    bool m_loaded = false;
    bool m_still = false; // a picture is shown
    bool m_pauseIconShown = false; // the bar's button shows Pause, else Play
    int m_controller = 2;
    MovieInfo m_info;
};

} // namespace marlow2
