// The movie module (libmarlow2_movie.so): MovieEngine over Qt Multimedia, loaded by
// createMovieEngine() at the first movie. Linked with the multimedia libraries, which the
// program itself does not link.

#include "media/movieengine.h"

#include <QAudioOutput>
#include <QIODevice>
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
        , m_context(new QObject)
    {
        m_player->setVideoOutput(m_video);
        m_player->setAudioOutput(m_audio);
        // Each report is called through a copy: a report may replace the reports. The reports
        // end with m_context.
        QObject::connect(
            m_player, &QMediaPlayer::mediaStatusChanged, m_context, [this](QMediaPlayer::MediaStatus status) {
                if (const auto report = m_reports.status)
                    report(statusOf(status));
            });
        QObject::connect(m_player, &QMediaPlayer::errorOccurred, m_context, [this] {
            if (const auto report = m_reports.error)
                report();
        });
        QObject::connect(m_player, &QMediaPlayer::tracksChanged, m_context, [this] {
            if (const auto report = m_reports.tracks)
                report();
        });
        QObject::connect(m_player, &QMediaPlayer::playbackStateChanged, m_context, [this] {
            if (const auto report = m_reports.playback)
                report();
        });
        QObject::connect(m_player, &QMediaPlayer::durationChanged, m_context, [this](qint64 ms) {
            if (const auto report = m_reports.duration)
                report(ms);
        });
        QObject::connect(m_player, &QMediaPlayer::positionChanged, m_context, [this](qint64 ms) {
            if (const auto report = m_reports.position)
                report(ms);
        });
        QObject::connect(m_video->videoSink(), &QVideoSink::videoFrameChanged, m_context,
            [this](const QVideoFrame &frame) {
                if (!frame.isValid() || frame.width() <= 0 || frame.height() <= 0)
                    return;
                if (const auto report = m_reports.picture)
                    report(frame.size());
            });
    }

    ~QtMovieEngine() override
    {
        delete m_context;
        m_reports = {};
        // The file is let go while the player and its outputs are whole: on its way out
        // the player still signals and uses them.
        m_player->stop();
        m_player->setSource(QUrl());
        delete m_player; // with the file it read
        delete m_video;
        delete m_audio;
    }

    QWidget *video() const override { return m_video; }
    QMediaPlayer *player() const override { return m_player; }
    void setReports(Reports reports) override { m_reports = std::move(reports); }

    void setSourceDevice(QIODevice *device, const QUrl &url) override
    {
        device->setParent(m_player);
        m_player->setSourceDevice(device, url);
    }
    void play() override { m_player->play(); }
    void pause() override { m_player->pause(); }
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

private:
    QMediaPlayer *m_player;
    QAudioOutput *m_audio;
    QVideoWidget *m_video;
    QObject *m_context; // of the connections that report
    Reports m_reports;
};

} // namespace

} // namespace marlow2

extern "C" Q_DECL_EXPORT marlow2::MovieEngine *marlow2_createMovieEngine()
{
    return new marlow2::QtMovieEngine;
}
