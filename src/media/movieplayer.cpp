#include "media/movieplayer.h"

#include "media/mediabackend.h"

#include <QAudioOutput>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QMimeDatabase>
#include <QPromise>
#include <QResizeEvent>
#include <QScreen>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

namespace marlow2 {

namespace {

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

enum class Ending {
    Now, // the player has settled
    NextTurn, // the same, ended from the event loop, not inside its own signals
    WhenSettled, // the player still settles its file: it is touched only once it has
};

// Takes a multimedia player and its outputs from the widget and ends them as asked. The
// object returned keeps them until then and goes with them.
QObject *retire(QMediaPlayer *player, QAudioOutput *audio, QVideoWidget *video, Ending ending)
{
    auto *keeper = new QObject;
    player->setParent(keeper);
    audio->setParent(keeper);
    video->hide();
    video->setParent(nullptr);
    auto end = [player, audio, video, keeper] {
        QObject::disconnect(player, nullptr, keeper, nullptr);
        MediaBackend::instance().end(player);
        delete video;
        delete audio;
        keeper->deleteLater();
    };
    switch (ending) {
    case Ending::Now:
        end();
        break;
    case Ending::NextTurn:
        QMetaObject::invokeMethod(keeper, end, Qt::QueuedConnection);
        break;
    case Ending::WhenSettled: {
        // Queued: the player is not ended inside its own report. One that never settles is
        // left as it is, never touched.
        auto settled = [player, keeper, end] {
            QObject::disconnect(player, nullptr, keeper, nullptr);
            QMetaObject::invokeMethod(keeper, end, Qt::QueuedConnection);
        };
        QObject::connect(
            player, &QMediaPlayer::mediaStatusChanged, keeper, [settled](QMediaPlayer::MediaStatus status) {
                if (status != QMediaPlayer::NoMedia && status != QMediaPlayer::LoadingMedia)
                    settled();
            });
        QObject::connect(player, &QMediaPlayer::errorOccurred, keeper, settled);
        break;
    }
    }
    return keeper;
}

struct PictureRead
{
    QSize size; // the picture's own size
    QImage image; // at most the bound's size
};

// Reads a picture at most at bound's size. A reader that can scales while it decodes (a
// JPEG at an eighth, a quarter or half of its size), so that a photo of any size is read
// quickly and within the toolkit's memory limit for one picture.
PictureRead readScaled(const QString &path, const QSize &bound)
{
    QImageReader reader(path);
    PictureRead read;
    read.size = reader.size();
    if (read.size.isValid() && (read.size.width() > bound.width() || read.size.height() > bound.height()))
        reader.setScaledSize(read.size.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    read.image = reader.read();
    if (!read.size.isValid())
        read.size = read.image.size();
    return read;
}

// Pictures are read one at a time, in the order asked, off the GUI thread.
QThreadPool *picturePool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool(QCoreApplication::instance()); // waits for its read at exit
        p->setMaxThreadCount(1);
        return p;
    }();
    return pool;
}

} // namespace

MoviePlayer::MoviePlayer(QWidget *parent)
    : QWidget(parent)
    , m_stack(new QStackedWidget(this))
    , m_picture(new StillPicture)
    , m_bar(new QWidget(this))
    , m_playButton(new QToolButton(m_bar))
    , m_position(new QSlider(Qt::Horizontal, m_bar))
    , m_frameWait(new QTimer(this))
    , m_settleWait(new QTimer(this))
    , m_pictureAsk(new QTimer(this))
    , m_pictureWanted(std::make_shared<std::atomic<quint64>>(0))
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
    m_frameWait->setInterval(frameWaitMs);
    connect(m_frameWait, &QTimer::timeout, this, [this] {
        if (m_state == State::Sizing)
            answer(0, 0, State::LateSize);
    });
    m_settleWait->setSingleShot(true);
    m_settleWait->setInterval(settleWaitMs);
    connect(m_settleWait, &QTimer::timeout, this, &MoviePlayer::onSettleWait);
    m_pictureAsk->setInterval(pictureAskMs);
    connect(m_pictureAsk, &QTimer::timeout, this, &MoviePlayer::askForPicture);
    connect(m_playButton, &QToolButton::clicked, this, [this] {
        QMediaPlayer *player = askable();
        if (player && player->playbackState() == QMediaPlayer::PlayingState) {
            m_playAsked = false;
            MediaBackend::instance().pause(player);
        } else {
            Play();
        }
    });
    updateBar();
}

MoviePlayer::~MoviePlayer()
{
    delete m_pictureRead;
    if (!m_player)
        return;
    // Ended while this object is whole: on its way out the player still signals.
    takePlayer(true);
}

QMediaPlayer *MoviePlayer::askable() const
{
    return m_state == State::Settling ? nullptr : m_player;
}

bool MoviePlayer::loaded() const
{
    return m_state == State::Movie || m_state == State::LateSize;
}

bool MoviePlayer::hasMovie() const
{
    return loaded() || m_state == State::Picture;
}

// The multimedia back end starts with the first movie that needs it, not with the window.
void MoviePlayer::ensurePlayer()
{
    Q_ASSERT(!m_player);
    m_player = new QMediaPlayer(this);
    m_audio = new QAudioOutput(this);
    m_video = new QVideoWidget;
    m_video->setPalette(m_picture->palette());
    m_video->setAutoFillBackground(true);
    m_stack->addWidget(m_video);
    m_player->setVideoOutput(m_video);
    m_player->setAudioOutput(m_audio);

    connect(m_player, &QMediaPlayer::mediaStatusChanged, this,
        [this](QMediaPlayer::MediaStatus status) { onStatus(int(status)); });
    connect(m_player, &QMediaPlayer::errorOccurred, this, &MoviePlayer::onError);
    connect(m_video->videoSink(), &QVideoSink::videoFrameChanged, this, &MoviePlayer::onFrame);
    connect(m_player, &QMediaPlayer::tracksChanged, this, [this] {
        // Tracks known after the file's status: with sound and no picture it is sound only.
        if (m_state == State::Sizing && !m_player->hasVideo() && !m_player->audioTracks().isEmpty())
            answer(0, 0, State::Movie);
    });
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, &MoviePlayer::updateBar);
    connect(m_player, &QMediaPlayer::durationChanged, this,
        [this](qint64 d) { m_position->setRange(0, int(qMin<qint64>(d, INT_MAX))); });
    connect(m_player, &QMediaPlayer::positionChanged, this, [this](qint64 p) {
        if (!m_position->isSliderDown())
            m_position->setValue(int(qMin<qint64>(p, INT_MAX)));
    });
    connect(m_position, &QSlider::sliderMoved, m_player, [this](int value) {
        if (QMediaPlayer *player = askable(); player && loaded())
            MediaBackend::instance().setPosition(player, value);
    });
}

QObject *MoviePlayer::takePlayer(bool now)
{
    // Never touched while it settles its file; else ended at once or from the event loop.
    const Ending ending = !askable() ? Ending::WhenSettled : now ? Ending::Now : Ending::NextTurn;
    disconnect(m_video->videoSink(), nullptr, this, nullptr);
    disconnect(m_player, nullptr, this, nullptr);
    disconnect(m_position, nullptr, m_player, nullptr);
    m_stack->removeWidget(m_video);
    QObject *keeper = retire(m_player, m_audio, m_video, ending);
    m_player = nullptr;
    m_audio = nullptr;
    m_video = nullptr;
    m_file = nullptr;
    return keeper;
}

void MoviePlayer::dropPlayer()
{
    if (!m_player)
        return;
    const bool settling = !askable();
    QObject *keeper = takePlayer(false);
    if (settling) {
        // The settle wait goes on for it: the next movie waits no longer than that.
        m_leaving = keeper;
        connect(keeper, &QObject::destroyed, this, &MoviePlayer::leftPlayerGone);
    }
}

void MoviePlayer::leftPlayerGone()
{
    m_settleWait->stop();
    if (m_state == State::Waiting)
        scheduleHandOver();
}

void MoviePlayer::onSettleWait()
{
    if (m_state == State::Settling) {
        // The file has not settled within the wait and gives no movie. The player is left
        // to itself, kept until it settles and never touched before.
        takePlayer(false);
        failOpen();
    } else if (m_leaving) {
        // The player left while settling has not settled either: the next movie goes on.
        disconnect(m_leaving, nullptr, this, nullptr);
        m_leaving = nullptr;
        if (m_state == State::Waiting)
            scheduleHandOver();
    }
}

void MoviePlayer::scheduleHandOver()
{
    // Never inside a multimedia player's own signals: carried out from the event loop.
    if (m_handOverQueued)
        return;
    m_handOverQueued = true;
    QMetaObject::invokeMethod(this, &MoviePlayer::handOver, Qt::QueuedConnection);
}

void MoviePlayer::handOver()
{
    m_handOverQueued = false;
    if (m_state != State::Waiting || m_leaving)
        return; // not wanted any more, or once the player left while settling has gone
    ensurePlayer();
    // The back end reads the file through a device whose data it is handed from this
    // thread's event loop, so its streaming thread reaches the file's streams only after
    // setSourceDevice() has returned. Given a path, it may set up a stream while its own
    // setSource() still seeks to the start, and the two then wait on each other for good.
    auto *file = new QFile(m_path, m_player);
    if (!file->open(QIODevice::ReadOnly)) {
        delete file;
        failOpen();
        return;
    }
    m_file = file;
    m_earlySize = QSize();
    m_pictured = false;
    m_state = State::Settling; // before the call: it reports its first statuses from inside
    m_settleWait->start();
    m_stack->setCurrentWidget(m_video);
    MediaBackend::instance().setSourceDevice(
        m_player, file, QUrl::fromLocalFile(QFileInfo(m_path).absoluteFilePath()));
}

void MoviePlayer::open(const QString &path)
{
    const QFileInfo info(path);
    const bool sameSettling = m_state == State::Settling && !path.isEmpty()
        && info.absoluteFilePath() == QFileInfo(m_path).absoluteFilePath();
    ++m_generation;
    m_path = path;
    m_playAsked = false;
    if (sameSettling)
        return; // the file being opened is not opened again: its settling answers
    m_frameWait->stop();
    m_pictureAsk->stop();
    m_info = {};
    delete m_pictureRead;
    m_pictureRead = nullptr;
    m_pictureWanted->store(m_generation);
    dropPlayer();
    showBlack();

    if (path.isEmpty() || !info.isFile()) {
        // A folder, a missing file: nothing to open. Answered from the event loop like
        // every other outcome.
        m_state = State::Empty;
        QTimer::singleShot(0, this, [this, generation = m_generation] {
            if (generation == m_generation)
                failOpen();
        });
        return;
    }
    if (QMimeDatabase().mimeTypeForFile(info).name().startsWith(QLatin1String("image/"))) {
        m_state = State::ReadingPicture;
        readPicture(path);
        return;
    }
    m_state = State::Waiting;
    scheduleHandOver();
}

void MoviePlayer::readPicture(const QString &path)
{
    // No larger than the screen can show: the preview is never larger.
    QSize bound(1920, 1080);
    if (const QScreen *s = screen())
        bound = (QSizeF(s->size()) * s->devicePixelRatio()).toSize();
    auto promise = std::make_shared<QPromise<PictureRead>>();
    auto *watcher = new QFutureWatcher<PictureRead>(this);
    m_pictureRead = watcher;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation = m_generation] {
        m_pictureRead = nullptr;
        watcher->deleteLater();
        if (generation != m_generation || m_state != State::ReadingPicture)
            return;
        const QFuture<PictureRead> future = watcher->future();
        if (future.resultCount() == 0 || future.result().image.isNull()) {
            failOpen();
            return;
        }
        const PictureRead read = future.result();
        static_cast<StillPicture *>(m_picture)->setPicture(QPixmap::fromImage(read.image));
        m_stack->setCurrentWidget(m_picture);
        answer(read.size.width(), read.size.height(), State::Picture);
    });
    watcher->setFuture(promise->future());
    picturePool()->start([promise, path, bound, wanted = m_pictureWanted, generation = m_generation] {
        promise->start();
        if (wanted->load() == generation) // skipped when another file was chosen meanwhile
            promise->addResult(readScaled(path, bound));
        promise->finish();
    });
}

void MoviePlayer::onStatus(int status)
{
    if (m_state != State::Settling)
        return; // the file has loaded: its later statuses tell nothing new
    if (status != QMediaPlayer::LoadedMedia && status != QMediaPlayer::InvalidMedia)
        return; // still opening
    m_settleWait->stop();
    if (status == QMediaPlayer::InvalidMedia) {
        failOpen();
        return;
    }
    m_info.durationMs = qMax<qint64>(0, m_player->duration());
    if (!m_pictured) {
        m_asksLeft = pictureAsks;
        m_pictureAsk->start();
    }
    const QSize size = m_player->metaData().value(QMediaMetaData::Resolution).toSize();
    if (size.isValid() && !size.isEmpty()) {
        answer(size.width(), size.height(), State::Movie);
        startMovie(true);
    } else if (m_earlySize.isValid()) {
        answer(m_earlySize.width(), m_earlySize.height(), State::Movie);
        startMovie(true);
    } else if (m_player->hasVideo() || m_player->audioTracks().isEmpty()) {
        // The first decoded picture gives the size. A status that comes before the player
        // knows any track of the file waits the same way (see tracksChanged).
        m_state = State::Sizing;
        m_frameWait->start();
        startMovie(true);
    } else {
        answer(0, 0, State::Movie); // sound only: no picture, no size
        startMovie(false);
    }
}

void MoviePlayer::startMovie(bool showPicture)
{
    // Paused at its start the movie shows its first picture; it plays when Play() was
    // asked while it opened. Asked from the event loop, as every other request, not
    // inside the multimedia player's report of its status.
    QMetaObject::invokeMethod(
        this,
        [this, showPicture, generation = m_generation] {
            QMediaPlayer *player = askable();
            if (generation != m_generation || !player)
                return;
            if (m_playAsked)
                MediaBackend::instance().play(player);
            else if (showPicture)
                MediaBackend::instance().pause(player);
        },
        Qt::QueuedConnection);
}

void MoviePlayer::askForPicture()
{
    QMediaPlayer *player = askable();
    const bool waiting = player && !m_pictured && (m_state == State::Sizing || player->hasVideo());
    if (!waiting || player->playbackState() == QMediaPlayer::PlayingState || m_asksLeft <= 0) {
        m_pictureAsk->stop();
        return;
    }
    --m_asksLeft;
    // A seek shows the picture at the start again. The back end skips a seek to the
    // position it is at, so the asks go to 1 ms and back to 0, both in the first picture.
    MediaBackend::instance().setPosition(player, player->position() > 0 ? 0 : 1);
}

void MoviePlayer::onError()
{
    // Only an error while the movie opens fails it; the file has settled then.
    if (m_state != State::Settling && m_state != State::Sizing)
        return;
    m_settleWait->stop();
    failOpen();
}

void MoviePlayer::onFrame(const QVideoFrame &frame)
{
    if (!frame.isValid() || frame.width() <= 0 || frame.height() <= 0)
        return;
    m_pictured = true;
    switch (m_state) {
    case State::Settling:
        // A picture shown before the player reports the file loaded: it gives the size then.
        m_earlySize = frame.size();
        break;
    case State::Sizing:
        answer(frame.width(), frame.height(), State::Movie);
        break;
    case State::LateSize:
        // The first picture came after the wait: the movie's size is known now.
        m_state = State::Movie;
        m_info.width = frame.width();
        m_info.height = frame.height();
        Q_EMIT resized(m_info);
        break;
    default:
        break;
    }
}

void MoviePlayer::answer(int width, int height, State state)
{
    m_state = state;
    m_frameWait->stop();
    m_info.width = width;
    m_info.height = height;
    if (m_info.durationMs == 0 && m_player)
        m_info.durationMs = qMax<qint64>(0, m_player->duration());
    updateBar();
    Q_EMIT opened(m_info);
}

void MoviePlayer::failOpen()
{
    // The file has settled, if it reached a multimedia player, and gives no movie.
    m_state = State::Empty;
    m_frameWait->stop();
    m_pictureAsk->stop();
    m_playAsked = false;
    dropPlayer();
    showBlack();
    updateBar();
    Q_EMIT failed();
}

void MoviePlayer::Play()
{
    switch (m_state) {
    case State::Waiting:
    case State::Settling:
    case State::Sizing:
    case State::Movie:
    case State::LateSize:
        m_playAsked = true; // kept until the movie has loaded
        if (QMediaPlayer *player = askable())
            MediaBackend::instance().play(player);
        break;
    default:
        break; // no movie: nothing to play
    }
}

void MoviePlayer::Stop()
{
    m_playAsked = false;
    if (QMediaPlayer *player = askable()) {
        MediaBackend::instance().pause(player);
        MediaBackend::instance().setPosition(player, 0);
    }
}

void MoviePlayer::Clear()
{
    ++m_generation;
    m_playAsked = false;
    m_frameWait->stop();
    m_pictureAsk->stop();
    delete m_pictureRead;
    m_pictureRead = nullptr;
    m_pictureWanted->store(m_generation);
    m_path.clear();
    dropPlayer();
    m_state = State::Empty;
    showBlack();
    updateBar();
}

void MoviePlayer::setController(int style)
{
    m_controller = style;
    m_bar->setVisible(style != 0);
}

void MoviePlayer::showBlack()
{
    static_cast<StillPicture *>(m_picture)->setPicture(QPixmap());
    m_stack->setCurrentWidget(m_picture);
}

void MoviePlayer::updateBar()
{
    const bool playing = m_player && m_player->playbackState() == QMediaPlayer::PlayingState;
    // The style's icon is looked up when the state changes, not at every update.
    if (playing != m_pauseIconShown) {
        m_playButton->setIcon(style()->standardIcon(playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
        m_pauseIconShown = playing;
    }
    m_playButton->setEnabled(loaded());
    m_position->setEnabled(loaded());
    if (!loaded())
        m_position->setRange(0, 0);
}

} // namespace marlow2
