#include "media/movieplayer.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QMimeDatabase>
#include <QResizeEvent>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

namespace marlow2 {

namespace {

// Some containers name no picture size; the first decoded frame gives it then.
int s_frameWaitMs = 3000;

class StillPicture : public QLabel
{
public:
    using QLabel::QLabel;
    void setPicture(const QPixmap &pixmap)
    {
        m_pixmap = pixmap;
        rescale();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        rescale();
    }

private:
    void rescale()
    {
        if (m_pixmap.isNull())
            setPixmap(QPixmap());
        else
            setPixmap(m_pixmap.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    QPixmap m_pixmap;
};

} // namespace

MoviePlayer::MoviePlayer(QWidget *parent)
    : QWidget(parent)
    , m_stack(new QStackedWidget(this))
    , m_picture(new StillPicture)
    , m_bar(new QWidget(this))
    , m_playButton(new QToolButton(m_bar))
    , m_position(new QSlider(Qt::Horizontal, m_bar))
    , m_frameWait(new QTimer(this))
{
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    m_picture->setPalette(black);
    m_picture->setAutoFillBackground(true);
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setMinimumSize(1, 1);
    m_stack->addWidget(m_picture); // black until the first movie
    m_stack->setMinimumSize(1, 1);

    m_playButton->setAutoRaise(true);
    m_playButton->setFocusPolicy(Qt::NoFocus);
    m_playButton->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    m_playButton->setIconSize(QSize(12, 12));
    m_playButton->setFixedSize(20, 16);
    m_position->setFocusPolicy(Qt::NoFocus);
    m_position->setRange(0, 0);
    auto *barLayout = new QHBoxLayout(m_bar);
    barLayout->setContentsMargins(0, 0, 2, 0);
    barLayout->setSpacing(2);
    barLayout->addWidget(m_playButton);
    barLayout->addWidget(m_position, 1);
    m_bar->setFixedHeight(16);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_stack, 1);
    layout->addWidget(m_bar);
    setMinimumSize(1, 1);

    m_frameWait->setSingleShot(true);
    m_frameWait->setInterval(s_frameWaitMs);
    connect(m_frameWait, &QTimer::timeout, this, [this] {
        if (m_waitingFrame)
            finishOpen(0, 0);
    });
    connect(m_playButton, &QToolButton::clicked, this, [this] {
        if (m_player && m_player->playbackState() == QMediaPlayer::PlayingState)
            m_player->pause();
        else
            Play();
    });
    updateBar();
}

void MoviePlayer::setFrameWait(int milliseconds)
{
    s_frameWaitMs = milliseconds;
}

MoviePlayer::~MoviePlayer()
{
    if (!m_player)
        return;
    // The player is ended while this object is whole: on its way out it still signals.
    disconnect(m_video->videoSink(), nullptr, this, nullptr);
    disconnect(m_player, nullptr, this, nullptr);
    m_player->stop();
    delete m_player;
    m_player = nullptr;
}

// The multimedia back end starts with the first movie that needs it, not with the window.
void MoviePlayer::ensurePlayer()
{
    if (m_player)
        return;
    m_player = new QMediaPlayer(this);
    m_audio = new QAudioOutput(this);
    m_video = new QVideoWidget;
    m_video->setPalette(m_picture->palette());
    m_video->setAutoFillBackground(true);
    m_stack->addWidget(m_video);
    m_player->setVideoOutput(m_video);
    m_player->setAudioOutput(m_audio);

    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &MoviePlayer::onStatus);
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this] {
        if (m_opening)
            failOpen();
    });
    connect(m_video->videoSink(), &QVideoSink::videoFrameChanged, this, &MoviePlayer::onFrame);
    connect(m_player, &QMediaPlayer::tracksChanged, this, [this] {
        // Tracks known after the file's status: with sound and no picture it is sound only.
        if (m_waitingFrame && !m_player->hasVideo() && !m_player->audioTracks().isEmpty())
            finishOpen(0, 0);
    });
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, &MoviePlayer::updateBar);
    connect(m_player, &QMediaPlayer::durationChanged, this,
        [this](qint64 d) { m_position->setRange(0, int(qMin<qint64>(d, INT_MAX))); });
    connect(m_player, &QMediaPlayer::positionChanged, this, [this](qint64 p) {
        if (!m_position->isSliderDown())
            m_position->setValue(int(qMin<qint64>(p, INT_MAX)));
    });
    connect(m_position, &QSlider::sliderMoved, m_player, [this](int value) { m_player->setPosition(value); });
}

void MoviePlayer::showBlack()
{
    static_cast<StillPicture *>(m_picture)->setPicture(QPixmap());
    m_stack->setCurrentWidget(m_video ? static_cast<QWidget *>(m_video) : m_picture);
}

void MoviePlayer::stopPlayer()
{
    if (!m_player)
        return;
    m_player->stop();
    m_player->setSource(QUrl());
}

void MoviePlayer::open(const QString &path)
{
    const quint64 generation = ++m_generation;
    m_path = path;
    m_loaded = false;
    m_still = false;
    m_waitingFrame = false;
    m_frameWait->stop();
    m_info = {};
    stopPlayer();
    showBlack();

    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile()) {
        // A folder, a missing file: nothing to open. Answered from the event loop like
        // every other outcome.
        m_opening = true;
        QTimer::singleShot(0, this, [this, generation] {
            if (generation == m_generation && m_opening)
                failOpen();
        });
        return;
    }

    const QMimeType mime = QMimeDatabase().mimeTypeForFile(info);
    if (mime.name().startsWith(QLatin1String("image/"))) {
        QImageReader reader(path);
        const QSize size = reader.size();
        QPixmap pixmap;
        if (reader.canRead())
            pixmap = QPixmap::fromImageReader(&reader);
        m_opening = true;
        QTimer::singleShot(0, this, [this, generation, size, pixmap] {
            if (generation != m_generation || !m_opening)
                return;
            if (pixmap.isNull()) {
                failOpen();
                return;
            }
            m_still = true;
            static_cast<StillPicture *>(m_picture)->setPicture(pixmap);
            m_stack->setCurrentWidget(m_picture);
            finishOpen(size.isValid() ? size.width() : pixmap.width(),
                size.isValid() ? size.height() : pixmap.height());
        });
        return;
    }

    m_opening = true;
    ensurePlayer();
    m_stack->setCurrentWidget(m_video);
    m_player->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
}

void MoviePlayer::onStatus()
{
    // A picture, a folder or a missing file is answered without the multimedia player,
    // whose source is then empty; a status it still reports for the movie before is stale.
    if (!m_opening || m_waitingFrame || m_player->source().isEmpty())
        return;
    switch (m_player->mediaStatus()) {
    case QMediaPlayer::LoadedMedia: {
        m_info.durationMs = qMax<qint64>(0, m_player->duration());
        const QSize size = m_player->metaData().value(QMediaMetaData::Resolution).toSize();
        if (size.isValid() && !size.isEmpty()) {
            finishOpen(size.width(), size.height());
            m_player->pause(); // paused at its start, the movie shows its first picture
        } else if (m_player->hasVideo() || m_player->audioTracks().isEmpty()) {
            // The first decoded picture gives the size. A status that comes before the
            // player knows any track of the file waits the same way (see tracksChanged).
            m_waitingFrame = true;
            m_frameWait->start();
            m_player->pause();
        } else {
            finishOpen(0, 0); // sound only: no picture, no size
        }
        break;
    }
    case QMediaPlayer::InvalidMedia:
        failOpen();
        break;
    default:
        break;
    }
}

void MoviePlayer::onFrame(const QVideoFrame &frame)
{
    if (m_waitingFrame && frame.isValid() && frame.width() > 0 && frame.height() > 0)
        finishOpen(frame.width(), frame.height());
}

void MoviePlayer::finishOpen(int width, int height)
{
    m_opening = false;
    m_waitingFrame = false;
    m_frameWait->stop();
    m_loaded = true;
    m_info.width = width;
    m_info.height = height;
    if (m_info.durationMs == 0 && !m_still && m_player)
        m_info.durationMs = qMax<qint64>(0, m_player->duration());
    updateBar();
    Q_EMIT opened(m_info);
}

void MoviePlayer::failOpen()
{
    m_opening = false;
    m_waitingFrame = false;
    m_frameWait->stop();
    m_loaded = false;
    stopPlayer();
    showBlack();
    updateBar();
    Q_EMIT failed();
}

void MoviePlayer::Play()
{
    if (m_loaded && !m_still && m_player)
        m_player->play();
}

void MoviePlayer::Stop()
{
    if (!m_player)
        return;
    if (!m_still)
        m_player->pause();
    m_player->setPosition(0);
}

void MoviePlayer::Clear()
{
    ++m_generation;
    m_opening = false;
    m_waitingFrame = false;
    m_frameWait->stop();
    m_loaded = false;
    m_still = false;
    m_path.clear();
    stopPlayer();
    showBlack();
    updateBar();
}

void MoviePlayer::setController(int style)
{
    m_controller = style;
    m_bar->setVisible(style != 0);
}

void MoviePlayer::updateBar()
{
    const bool playing = m_player && m_player->playbackState() == QMediaPlayer::PlayingState;
    // The style's icon is looked up when the state changes, not at every update.
    if (playing != m_pauseIconShown) {
        m_playButton->setIcon(style()->standardIcon(playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
        m_pauseIconShown = playing;
    }
    m_playButton->setEnabled(m_loaded && !m_still);
    m_position->setEnabled(m_loaded && !m_still);
    if (!m_loaded)
        m_position->setRange(0, 0);
}

} // namespace marlow2
