#include "media/mediabackend.h"

#include <QMediaPlayer>
#include <QUrl>

namespace marlow2 {

namespace {
MediaBackend *s_current = nullptr;
} // namespace

MediaBackend &MediaBackend::instance()
{
    static MediaBackend plain;
    return s_current ? *s_current : plain;
}

void MediaBackend::setInstance(MediaBackend *backend)
{
    s_current = backend;
}

void MediaBackend::setSourceDevice(QMediaPlayer *player, QIODevice *device, const QUrl &url)
{
    player->setSourceDevice(device, url);
}

void MediaBackend::play(QMediaPlayer *player)
{
    player->play();
}

void MediaBackend::pause(QMediaPlayer *player)
{
    player->pause();
}

void MediaBackend::setPosition(QMediaPlayer *player, qint64 ms)
{
    player->setPosition(ms);
}

void MediaBackend::end(QMediaPlayer *player)
{
    // The file is let go while the player is whole: on its way out it still signals.
    player->stop();
    player->setSource(QUrl());
    delete player;
}

} // namespace marlow2
