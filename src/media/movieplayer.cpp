#include "media/movieplayer.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMimeDatabase>
#include <QPainter>
#include <QPolygonF>
#include <QResizeEvent>
#include <QSlider>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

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

// The controller bar's Play or Pause sign, drawn in the button's text colour. Drawn here
// rather than taken from the desktop's icon theme, whose first look-up reads the theme's
// folders and costs more than the rest of the window's start-up.
QIcon controllerIcon(bool pause, const QWidget *button)
{
    constexpr int side = 12;
    const qreal ratio = button->devicePixelRatioF();
    QIcon icon;
    for (const QIcon::Mode mode : { QIcon::Normal, QIcon::Disabled }) {
        QPixmap pixmap(QSize(side, side) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(button->palette().color(
            mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active, QPalette::ButtonText));
        if (pause) {
            painter.drawRect(QRectF(2, 1, 3, 10));
            painter.drawRect(QRectF(7, 1, 3, 10));
        } else {
            painter.drawPolygon(QPolygonF({ QPointF(2, 1), QPointF(11, 6), QPointF(2, 11) }));
        }
        painter.end();
        icon.addPixmap(pixmap, mode);
    }
    return icon;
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
    m_playButton->setIcon(controllerIcon(false, m_playButton));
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
        if (m_waitingFrame) {
            finishOpen(0, 0);
            m_sizeLate = true;
        }
    });
    m_settleWait->setSingleShot(true);
    m_settleWait->setInterval(settleWaitMs);
    connect(m_settleWait, &QTimer::timeout, this, [this] {
        if (m_settling)
            abandonPlayer();
    });
    m_pictureAsk->setInterval(pictureAskMs);
    connect(m_pictureAsk, &QTimer::timeout, this, &MoviePlayer::askForPicture);
    connect(m_playButton, &QToolButton::clicked, this, [this] {
        if (m_player && !m_settling && m_player->playing())
            m_player->pause();
        else
            Play();
    });
    connect(m_position, &QSlider::sliderMoved, this, [this](int value) {
        if (m_player && m_loaded && !m_still && !m_settling)
            m_player->setPosition(value);
    });
    updateBar();
}

MoviePlayer::~MoviePlayer()
{
    if (!m_player)
        return;
    // The player is ended while this object is whole: on its way out it still signals.
    detachPlayer();
    if (m_settling) {
        m_stack->removeWidget(m_video);
        m_player->retire();
    } else {
        delete m_player;
    }
    m_player = nullptr;
}

QObject *MoviePlayer::mediaPlayer() const
{
    return m_player ? m_player->player() : nullptr;
}

// The multimedia back end starts with the first movie that needs it, not with the window:
// its module and libraries are loaded then.
bool MoviePlayer::ensurePlayer()
{
    if (m_player)
        return true;
    m_player = createMovieEngine();
    if (!m_player)
        return false;
    m_playerUsed = false;
    m_video = m_player->video();
    m_video->setPalette(m_picture->palette());
    m_video->setAutoFillBackground(true);
    m_stack->addWidget(m_video);

    MovieEngine::Reports reports;
    reports.status = [this](MovieEngine::Status status) { onStatus(status); };
    reports.error = [this] { onError(); };
    reports.picture = [this](QSize size) { onFrame(size); };
    reports.tracks = [this] {
        // Tracks known after the file's status: with sound and no picture it is sound only.
        if (m_waitingFrame && !m_settling && !m_player->hasVideo() && m_player->hasAudio())
            finishOpen(0, 0);
    };
    reports.playback = [this] { updateBar(); };
    reports.duration = [this](qint64 d) { m_position->setRange(0, int(qMin<qint64>(d, INT_MAX))); };
    reports.position = [this](qint64 p) {
        if (!m_position->isSliderDown())
            m_position->setValue(int(qMin<qint64>(p, INT_MAX)));
    };
    m_player->setReports(std::move(reports));
    return true;
}

void MoviePlayer::showBlack()
{
    static_cast<StillPicture *>(m_picture)->setPicture(QPixmap());
    m_stack->setCurrentWidget(m_video ? static_cast<QWidget *>(m_video) : m_picture);
}

void MoviePlayer::want(const QUrl &url, bool reload)
{
    m_wanted = url;
    // A file still being opened is not opened again: its settling answers.
    m_reload = reload && !(m_settling && m_player->source() == url);
    scheduleApply();
}

void MoviePlayer::scheduleApply()
{
    // Never inside the multimedia player's own signals: carried out from the event loop.
    if (m_applyQueued || m_settling || !m_player)
        return;
    m_applyQueued = true;
    QMetaObject::invokeMethod(this, &MoviePlayer::applyWanted, Qt::QueuedConnection);
}

void MoviePlayer::applyWanted()
{
    m_applyQueued = false;
    if (!m_player || m_settling)
        return; // done when the file being opened has settled
    if (m_wanted.isEmpty()) {
        if (!m_player->source().isEmpty()) {
            m_player->stop();
            m_player->setSource(QUrl());
            delete m_file;
        }
        return;
    }
    if (!m_reload && m_player->source() == m_wanted)
        return;
    m_reload = false;
    if (m_playerUsed)
        replacePlayer();
    // The back end reads the file through a device whose data it is handed from this
    // thread's event loop, so its streaming thread reaches the file's streams only after
    // setSourceDevice() has returned. Given a path, it may set up a stream while its own
    // setSource() still seeks to the start, and the two then wait on each other for good.
    auto *file = new QFile(m_wanted.toLocalFile(), m_player->player());
    if (!file->open(QIODevice::ReadOnly)) {
        delete file;
        m_player->setSource(QUrl());
        delete m_file;
        if (m_opening)
            failOpen();
        return;
    }
    m_settling = true; // before the call: it reports its first statuses from inside
    m_playerUsed = true;
    m_earlySize = QSize();
    m_settleWait->start();
    m_player->setSourceDevice(file, m_wanted);
    delete m_file; // the file before, let go by the player
    m_file = file;
}

void MoviePlayer::detachPlayer()
{
    m_player->setReports({});
}

bool MoviePlayer::answersOpen() const
{
    return m_opening && !m_reload && m_player->source() == m_wanted;
}

void MoviePlayer::replacePlayer()
{
    // Each file is read by a player of its own: a player that has read a file through a
    // device may show no picture of the next one. The old one has settled and ends now.
    detachPlayer();
    m_stack->removeWidget(m_video);
    delete m_player; // the player first, then its outputs
    m_player = nullptr;
    m_video = nullptr;
    ensurePlayer(); // the module is loaded: a player can be made
    m_stack->setCurrentWidget(m_video);
}

void MoviePlayer::abandonPlayer()
{
    // The file has not settled within the wait: the player is left to itself, kept until
    // it settles and never touched before, and a new one takes the next request.
    const bool answer = answersOpen();
    detachPlayer();
    m_stack->removeWidget(m_video);
    m_player->retire();
    m_player = nullptr;
    m_video = nullptr;
    m_file = nullptr;
    m_settling = false;
    if (answer) {
        failOpen(); // the file gives no movie
        return;
    }
    if (!m_wanted.isEmpty()) {
        ensurePlayer();
        m_reload = true;
        scheduleApply();
    }
}

void MoviePlayer::settled()
{
    m_settling = false;
    m_settleWait->stop();
    if (m_reload || m_player->source() != m_wanted)
        scheduleApply(); // a later request waited for this
}

void MoviePlayer::open(const QString &path)
{
    const quint64 generation = ++m_generation;
    m_path = path;
    m_loaded = false;
    m_still = false;
    m_waitingFrame = false;
    m_sizeLate = false;
    m_pictured = false;
    m_frameWait->stop();
    m_pictureAsk->stop();
    m_info = {};
    if (m_player)
        want(QUrl(), false);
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
    if (!ensurePlayer()) {
        // No multimedia back end: no file opens as a movie.
        QTimer::singleShot(0, this, [this, generation] {
            if (generation == m_generation && m_opening)
                failOpen();
        });
        return;
    }
    m_stack->setCurrentWidget(m_video);
    want(QUrl::fromLocalFile(info.absoluteFilePath()), true);
}

void MoviePlayer::onStatus(MovieEngine::Status status)
{
    if (!m_settling)
        return; // the player has a file loaded, or none: its later statuses tell nothing new
    if (status != MovieEngine::Status::Loaded && status != MovieEngine::Status::Invalid)
        return; // still opening
    settled();
    // The file was wanted by an earlier request when a later one waits for its turn.
    if (!answersOpen() || m_waitingFrame)
        return;
    if (status == MovieEngine::Status::Loaded && !m_pictured) {
        m_asksLeft = pictureAsks;
        m_pictureAsk->start();
    }
    switch (status) {
    case MovieEngine::Status::Loaded: {
        m_info.durationMs = qMax<qint64>(0, m_player->duration());
        const QSize size = m_player->resolution();
        if (size.isValid() && !size.isEmpty()) {
            finishOpen(size.width(), size.height());
            pauseAtStart();
        } else if (m_earlySize.isValid()) {
            finishOpen(m_earlySize.width(), m_earlySize.height());
            pauseAtStart();
        } else if (m_player->hasVideo() || !m_player->hasAudio()) {
            // The first decoded picture gives the size. A status that comes before the
            // player knows any track of the file waits the same way (see tracksChanged).
            m_waitingFrame = true;
            m_frameWait->start();
            pauseAtStart();
        } else {
            finishOpen(0, 0); // sound only: no picture, no size
        }
        break;
    }
    case MovieEngine::Status::Invalid:
        failOpen();
        break;
    default:
        break;
    }
}

void MoviePlayer::pauseAtStart()
{
    // Paused at its start, the movie shows its first picture. Asked from the event loop,
    // as every other request, not inside the multimedia player's report of its status.
    QMetaObject::invokeMethod(
        this,
        [this, source = m_player->source()] {
            if (!m_settling && source == m_wanted && m_player->source() == source)
                m_player->pause();
        },
        Qt::QueuedConnection);
}

void MoviePlayer::askForPicture()
{
    const bool waiting
        = m_player && !m_pictured && !m_still && (m_waitingFrame || (m_loaded && m_player->hasVideo()));
    if (!waiting || m_settling || m_player->playing() || m_asksLeft <= 0) {
        m_pictureAsk->stop();
        return;
    }
    --m_asksLeft;
    // A seek shows the picture at the start again. The back end skips a seek to the
    // position it is at, so the asks go to 1 ms and back to 0, both in the first picture.
    m_player->setPosition(m_player->position() > 0 ? 0 : 1);
}

void MoviePlayer::onError()
{
    if (m_settling)
        settled();
    // Only the file of the request waiting for its answer fails it.
    if (answersOpen())
        failOpen();
}

void MoviePlayer::onFrame(const QSize &frame)
{
    m_pictured = true;
    if (m_settling) {
        // A picture of the file being opened (each file has a player of its own), shown
        // before the player reports the file loaded: it gives the size then.
        m_earlySize = frame;
        return;
    }
    if (m_waitingFrame) {
        finishOpen(frame.width(), frame.height());
    } else if (m_sizeLate && m_loaded) {
        // The first picture came after the wait: the movie's size is known now.
        m_sizeLate = false;
        m_info.width = frame.width();
        m_info.height = frame.height();
        Q_EMIT resized(m_info);
    }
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
    if (m_player)
        want(QUrl(), false);
    showBlack();
    updateBar();
    Q_EMIT failed();
}

void MoviePlayer::Play()
{
    if (m_loaded && !m_still && m_player && !m_settling)
        m_player->play();
}

void MoviePlayer::Stop()
{
    // Only a movie that is loaded has anything to stop.
    if (!m_loaded || m_still || !m_player || m_settling)
        return;
    m_player->pause();
    m_player->setPosition(0);
}

void MoviePlayer::Clear()
{
    ++m_generation;
    m_opening = false;
    m_waitingFrame = false;
    m_sizeLate = false;
    m_frameWait->stop();
    m_pictureAsk->stop();
    m_loaded = false;
    m_still = false;
    m_path.clear();
    if (m_player)
        want(QUrl(), false);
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
    const bool playing = m_player && m_player->playing();
    // The sign is drawn when the state changes, not at every update.
    if (playing != m_pauseIconShown) {
        m_playButton->setIcon(controllerIcon(playing, m_playButton));
        m_pauseIconShown = playing;
    }
    m_playButton->setEnabled(m_loaded && !m_still);
    m_position->setEnabled(m_loaded && !m_still);
    if (!m_loaded)
        m_position->setRange(0, 0);
}

} // namespace marlow2
