#pragma once

// MovieEngine: the multimedia side of the movie preview, one multimedia player with its
// sound output and its picture. Every request the preview makes of a multimedia player
// passes through it: the file it is handed (as a device), play, pause, seek and its end
// (the engine's deletion); nothing else reaches the player.
//
// It lives in a module of its own (libmarlow2_movie.so), which createMovieEngine() loads
// at the first movie: the program does not link the multimedia libraries, which would
// otherwise be loaded and set up at every start. The interface is plain C++ with
// callbacks, so the module needs nothing of the program but this header. A test puts a
// maker of its own in place (setMovieEngineMaker) whose engines wrap the module's, to see
// what reaches a player and when, or to hand a player a device of its own in place of the
// file.

#include <QSize>
#include <QUrl>

#include <functional>

class QIODevice;
class QMediaPlayer;
class QObject;
class QWidget;

namespace marlow2 {

class MovieEngine
{
public:
    // Where the file last given to the player stands.
    enum class Status { NoMedia, Loading, Loaded, Invalid, Other };

    // What the player reports, as it happens: on the thread it lives in, possibly from
    // inside a call made to it.
    struct Reports
    {
        std::function<void(Status)> status;
        std::function<void()> error;
        std::function<void()> tracks; // the file's tracks are known
        std::function<void()> playback; // playing, paused or stopped
        std::function<void(qint64)> duration;
        std::function<void(qint64)> position;
        std::function<void(QSize)> picture; // a picture of this size was shown
    };

    MovieEngine() = default;
    MovieEngine(const MovieEngine &) = delete;
    MovieEngine &operator=(const MovieEngine &) = delete;
    // The player's end: stopped, its file let go, then it and its outputs deleted.
    virtual ~MovieEngine() = default;

    // The widget that shows the pictures (the caller places it; it goes with the engine).
    virtual QWidget *video() const = 0;
    // The multimedia player itself, for tests.
    virtual QMediaPlayer *player() const = 0;
    // Replaces the reports; empty ones end them. A report may replace them.
    virtual void setReports(Reports reports) = 0;

    // Hands the player the file named url, read through device (open, read-only), which
    // the engine keeps until its end.
    virtual void setSourceDevice(QIODevice *device, const QUrl &url) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void setPosition(qint64 ms) = 0;

    virtual bool playing() const = 0;
    virtual qint64 position() const = 0;
    virtual qint64 duration() const = 0;
    virtual bool hasVideo() const = 0;
    virtual bool hasAudio() const = 0;
    // The picture's size as the file's metadata gives it; invalid when it gives none.
    virtual QSize resolution() const = 0;
};

// A new engine, made by the maker in place or else by the movie module; null when the
// module cannot be loaded (then no movie opens).
MovieEngine *createMovieEngine();
// The movie module's own engine, whatever maker is in place; null as above.
MovieEngine *createModuleMovieEngine();
// Engines are made by maker from now on; an empty one puts the module back.
void setMovieEngineMaker(std::function<MovieEngine *()> maker);

// The movie module is loaded, and its back end started, on a thread of its own, once per run:
// the back end's first start reads (or rebuilds, with a new cache folder) the registry of its
// plugins, seconds during which the GUI thread must not wait. An engine is made only once
// this is done. Starts the preparation if it has not started, and calls then(true) from the
// event loop while context lives once it is done (also when it was done before); then(false)
// when no thread could be made for it (it is tried again at the next call).
void prepareMovieEngines(QObject *context, std::function<void(bool ready)> then);
// The preparation is done.
bool movieEnginesPrepared();

} // namespace marlow2
