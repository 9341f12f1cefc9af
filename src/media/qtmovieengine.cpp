// The movie module (libmarlow2_movie.so): MovieEngine over Qt Multimedia, loaded by
// createMovieEngine() at the first movie. Linked with the multimedia libraries, which the
// program itself does not link.

#include "media/movieengine.h"

#include <QAudioOutput>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

namespace marlow2 {

namespace {

MovieEngine::Status statusOf(QMediaPlayer::MediaStatus status)
{
    switch (status) {
    case QMediaPlayer::NoMedia:
        return MovieEngine::Status::NoMedia;
    case QMediaPlayer::LoadingMedia:
        return MovieEngine::Status::Loading;
    case QMediaPlayer::LoadedMedia:
        return MovieEngine::Status::Loaded;
    case QMediaPlayer::InvalidMedia:
        return MovieEngine::Status::Invalid;
    default:
        return MovieEngine::Status::Other;
    }
}

class QtMovieEngine final : public MovieEngine
{
public:
    QtMovieEngine()
        : m_player(new QMediaPlayer)
        , m_audio(new QAudioOutput)
        , m_video(new QVideoWidget)
    {
        m_player->setVideoOutput(m_video);
        m_player->setAudioOutput(m_audio);
        // Each report is called through a copy: a report may replace the reports.
        QObject::connect(
            m_player, &QMediaPlayer::mediaStatusChanged, m_player, [this](QMediaPlayer::MediaStatus status) {
                if (const auto report = m_reports.status)
                    report(statusOf(status));
            });
        QObject::connect(m_player, &QMediaPlayer::errorOccurred, m_player, [this] {
            if (const auto report = m_reports.error)
                report();
        });
        QObject::connect(m_player, &QMediaPlayer::tracksChanged, m_player, [this] {
            if (const auto report = m_reports.tracks)
                report();
        });
        QObject::connect(m_player, &QMediaPlayer::playbackStateChanged, m_player, [this] {
            if (const auto report = m_reports.playback)
                report();
        });
        QObject::connect(m_player, &QMediaPlayer::durationChanged, m_player, [this](qint64 ms) {
            if (const auto report = m_reports.duration)
                report(ms);
        });
        QObject::connect(m_player, &QMediaPlayer::positionChanged, m_player, [this](qint64 ms) {
            if (const auto report = m_reports.position)
                report(ms);
        });
        QObject::connect(
            m_video->videoSink(), &QVideoSink::videoFrameChanged, m_player, [this](const QVideoFrame &frame) {
                if (!frame.isValid() || frame.width() <= 0 || frame.height() <= 0)
                    return;
                if (const auto report = m_reports.picture)
                    report(frame.size());
            });
    }

    ~QtMovieEngine() override
    {
        m_reports = {};
        // The player is ended while its outputs are whole: on its way out it still uses them.
        QObject::disconnect(m_video->videoSink(), nullptr, m_player, nullptr);
        QObject::disconnect(m_player, nullptr, m_player, nullptr);
        m_player->stop();
        m_player->setSource(QUrl());
        delete m_player;
        delete m_video;
        delete m_audio;
        if (m_ending)
            m_ending->deleteLater(); // it may be running the call that ends this engine
    }

    QWidget *video() const override { return m_video; }
    QObject *player() const override { return m_player; }
    void setReports(Reports reports) override { m_reports = std::move(reports); }

    QUrl source() const override { return m_player->source(); }
    void setSource(const QUrl &url) override { m_player->setSource(url); }
    void setSourceDevice(QIODevice *device, const QUrl &url) override
    {
        m_player->setSourceDevice(device, url);
    }
    void play() override { m_player->play(); }
    void pause() override { m_player->pause(); }
    void stop() override { m_player->stop(); }
    bool playing() const override { return m_player->playbackState() == QMediaPlayer::PlayingState; }
    qint64 position() const override { return m_player->position(); }
    void setPosition(qint64 ms) override { m_player->setPosition(ms); }
    qint64 duration() const override { return m_player->duration(); }
    bool hasVideo() const override { return m_player->hasVideo(); }
    bool hasAudio() const override { return !m_player->audioTracks().isEmpty(); }
    QSize resolution() const override
    {
        return m_player->metaData().value(QMediaMetaData::Resolution).toSize();
    }

    void retire() override
    {
        m_reports = {};
        m_video->hide();
        m_video->setParent(nullptr);
        m_ending = new QObject;
        // Ended from the event loop, not inside the player's report of its status; once,
        // whichever report comes first.
        const auto end = [this] {
            QObject::disconnect(m_player, nullptr, m_ending, nullptr);
            QMetaObject::invokeMethod(
                m_ending, [this] { delete this; }, Qt::QueuedConnection);
        };
        QObject::connect(
            m_player, &QMediaPlayer::mediaStatusChanged, m_ending, [end](QMediaPlayer::MediaStatus status) {
                if (status != QMediaPlayer::NoMedia && status != QMediaPlayer::LoadingMedia)
                    end();
            });
        QObject::connect(m_player, &QMediaPlayer::errorOccurred, m_ending, end);
    }

private:
    QMediaPlayer *m_player;
    QAudioOutput *m_audio;
    QVideoWidget *m_video;
    QObject *m_ending = nullptr; // the context of a retired player's end
    Reports m_reports;
};

} // namespace

} // namespace marlow2

extern "C" Q_DECL_EXPORT marlow2::MovieEngine *marlow2_createMovieEngine()
{
    return new marlow2::QtMovieEngine;
}
