#pragma once

// MovieEngine: the multimedia side of the movie preview, one multimedia player with its
// sound output and its picture. It lives in a module of its own (libmarlow2_movie.so),
// which createMovieEngine() loads at the first movie: the program does not link the
// multimedia libraries, which would otherwise be loaded and set up at every start. The
// interface is plain C++ with callbacks, so the module needs nothing of the program but
// this header.

#include <QSize>
#include <QUrl>

#include <functional>

class QIODevice;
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
    // Ends the player: stopped, its file let go, then its outputs.
    virtual ~MovieEngine() = default;

    // The widget that shows the pictures (the caller places it).
    virtual QWidget *video() const = 0;
    // The multimedia player itself: the parent for the file it reads, and for tests.
    virtual QObject *player() const = 0;
    // Replaces the reports; empty ones end them.
    virtual void setReports(Reports reports) = 0;

    virtual QUrl source() const = 0;
    virtual void setSource(const QUrl &url) = 0;
    // The file is read through device; url names it.
    virtual void setSourceDevice(QIODevice *device, const QUrl &url) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual bool playing() const = 0;
    virtual qint64 position() const = 0;
    virtual void setPosition(qint64 ms) = 0;
    virtual qint64 duration() const = 0;
    virtual bool hasVideo() const = 0;
    virtual bool hasAudio() const = 0;
    // The picture's size as the file's metadata gives it; invalid when it gives none.
    virtual QSize resolution() const = 0;
    // Lets go of a player that is still opening a file: it reports nothing more, and ends
    // itself once the file has settled (loaded, invalid or failed), never touched before;
    // one that never settles is left as it is. The caller forgets it.
    virtual void retire() = 0;
};

// A new engine, or null when the movie module cannot be loaded (then no movie opens).
MovieEngine *createMovieEngine();

} // namespace marlow2
