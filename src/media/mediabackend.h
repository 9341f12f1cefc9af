#pragma once

// Every request the movie preview makes of a multimedia player passes through here: the
// file it is handed (as a device), its state changes, its seeks and its end. The plain
// instance passes them on; a test puts one of its own in place with setInstance() to see
// what reaches a player and when, or to hand a player a device of its own in place of
// the file.

#include <QtGlobal>

class QIODevice;
class QMediaPlayer;
class QUrl;

namespace marlow2 {

class MediaBackend
{
public:
    virtual ~MediaBackend() = default;

    // The instance in use; setInstance(nullptr) puts the plain one back.
    static MediaBackend &instance();
    static void setInstance(MediaBackend *backend);

    // Hands player the file named url, to be read through device (open, read-only).
    virtual void setSourceDevice(QMediaPlayer *player, QIODevice *device, const QUrl &url);
    virtual void play(QMediaPlayer *player);
    virtual void pause(QMediaPlayer *player);
    virtual void setPosition(QMediaPlayer *player, qint64 ms);
    // Stops the player, lets go of its file and deletes it.
    virtual void end(QMediaPlayer *player);
};

} // namespace marlow2
