#include "media/movieplayer.h"

#include "media/mediatexts.h"
#include "media/readahead.h"
#include "core/mediumtask.h"
#include "core/sourcefile.h"

#include <QBuffer>
#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QImageReader>
#include <QLabel>
#include <QMimeDatabase>
#include <QPainter>
#include <QPolygonF>
#include <QResizeEvent>
#include <QScreen>
#include <QSlider>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <functional>
#include <utility>

namespace marlow2 {

struct MoviePlayer::PictureRead
{
    QSize size; // the picture's own size
    QImage image; // at most the bound's size
};

namespace {

// Writes the pieces of a movie that is read into a new unnamed file of this computer's own
// temporary folder (QDir::tempPath(), never the home, which may lie on a share), off the GUI
// thread. The file has no name from the start (or loses it at once where the file system
// makes no unnamed files), so nothing ever needs removing: it goes with its descriptor, when
// the writer fails or is no longer wanted, and at the program's end however that comes.
class CopyWriter
{
public:
    CopyWriter() = default;
    CopyWriter(const CopyWriter &) = delete;
    CopyWriter &operator=(const CopyWriter &) = delete;
    ~CopyWriter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // False, with the system's reason, when the file cannot be made.
    bool start(QString *reason)
    {
        const QByteArray folder = QFile::encodeName(QDir::tempPath());
        m_fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (m_fd < 0) {
            // A file system (or a kernel) that makes no unnamed file: a private file of its
            // own name, unnamed at once.
            QByteArray name = folder + "/marlow2-movie-XXXXXX";
            m_fd = ::mkostemp(name.data(), O_CLOEXEC);
            if (m_fd >= 0 && ::unlink(name.constData()) != 0) {
                *reason = qt_error_string(errno);
                ::close(m_fd);
                m_fd = -1;
                return false;
            }
        }
        if (m_fd < 0) {
            *reason = qt_error_string(errno);
            return false;
        }
        return true;
    }
    // False, with the reason, when the bytes cannot be written whole (no room).
    bool write(const QByteArray &bytes, QString *reason)
    {
        // A short write (the room ran out) is followed by one that says why.
        for (qint64 done = 0; done < bytes.size();) {
            const ssize_t written = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                *reason = qt_error_string(written < 0 ? errno : ENOSPC);
                return false;
            }
            done += written;
        }
        return true;
    }
    // The copy, written whole, open for reading on a descriptor of its own (the writer's
    // position is not the reader's); -1 with the reason when it cannot be opened.
    int finish(QString *reason)
    {
        const QByteArray link = "/proc/self/fd/" + QByteArray::number(m_fd);
        const int fd = ::open(link.constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::close(std::exchange(m_fd, -1));
            return fd;
        }
        // No such link here: the writer's own (read at offsets, whatever its position).
        return std::exchange(m_fd, -1);
    }
    bool started() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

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

enum class Ending {
    Now, // the player has settled
    NextTurn, // the same, ended from the event loop, not inside its own signals
    Paused, // the player holds a movie, perhaps playing: paused first, ended once that has settled
    WhenSettled, // the player still settles its file: it is touched only once it has
};

// The back end hands each picture to the GUI thread and waits for it to be taken, for at
// most 300 ms. A player that is paused shows one picture more (the one it stops at); until
// that picture has been taken, a request that waits for the pause to be complete (a seek, a
// stop, a new file, the player's end) waits on the GUI thread for the picture that only the
// GUI thread can take, and holds the window until the back end gives the picture up. So a
// movie is paused first, which waits for nothing, and such a request follows from the event
// loop once no picture has come for pausedPictureGapMs after the last one shown (a picture
// of the play may still have been on its way as the movie was paused: the paused one
// follows it at once), or once pausedPictureWaitMs has passed without any (the back end
// has given the picture up by then, or the movie was paused already).
constexpr int pausedPictureWaitMs = 500;
constexpr int pausedPictureGapMs = 100;

// The players paused to be ended, each with the object that keeps it, until their end; and
// whether the program's event loop has ended.
struct PausedEnds
{
    QHash<QObject *, MovieEngine *> engines;
    bool loopEnded = false;
};

PausedEnds &pausedEnds()
{
    static PausedEnds ends;
    return ends;
}

// As the program's event loop ends (its window has closed), the players still paused to be
// ended are ended at once: no event loop will end them. Watched from the first widget made.
void watchProgramEnd()
{
    static const bool watched = [] {
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [] {
            pausedEnds().loopEnded = true;
            const QHash<QObject *, MovieEngine *> engines = std::exchange(pausedEnds().engines, {});
            for (auto it = engines.cbegin(); it != engines.cend(); ++it) {
                delete it.value();
                delete it.key();
            }
        });
        return true;
    }();
    Q_UNUSED(watched);
}

// Takes a multimedia player from the widget, its reports to the widget cut, and ends it as
// asked. The object returned lives until then.
QObject *retire(MovieEngine *engine, Ending ending)
{
    engine->setReports({});
    QWidget *video = engine->video();
    video->hide();
    video->setParent(nullptr);
    auto *keeper = new QObject;
    auto end = [engine, keeper] {
        delete engine;
        keeper->deleteLater();
    };
    if (ending == Ending::Paused && pausedEnds().loopEnded)
        ending = Ending::Now; // no event loop will end it: the window has closed
    switch (ending) {
    case Ending::Now:
        end();
        break;
    case Ending::NextTurn:
        QMetaObject::invokeMethod(keeper, end, Qt::QueuedConnection);
        break;
    case Ending::Paused: {
        // Once the paused picture has been shown or the wait has passed; or as the program's
        // event loop ends, if that comes before.
        pausedEnds().engines.insert(keeper, engine);
        auto *wait = new QTimer(keeper);
        wait->setSingleShot(true);
        QObject::connect(wait, &QTimer::timeout, keeper, [engine, keeper, end] {
            if (!pausedEnds().engines.remove(keeper))
                return;
            engine->setReports({});
            end();
        });
        MovieEngine::Reports reports;
        reports.picture = [wait](QSize) { wait->start(pausedPictureGapMs); };
        engine->setReports(std::move(reports));
        wait->start(pausedPictureWaitMs);
        engine->pause();
        break;
    }
    case Ending::WhenSettled: {
        // Queued: the player is not ended inside its own report; once, whichever report
        // comes first. One that never settles is left as it is, never touched.
        auto settled = [engine, keeper, end] {
            engine->setReports({});
            QMetaObject::invokeMethod(keeper, end, Qt::QueuedConnection);
        };
        MovieEngine::Reports reports;
        reports.status = [settled](MovieEngine::Status status) {
            if (status != MovieEngine::Status::NoMedia && status != MovieEngine::Status::Loading)
                settled();
        };
        reports.error = settled;
        engine->setReports(std::move(reports));
        break;
    }
    }
    return keeper;
}

// Reads a picture at most at bound's size. A reader that can scales while it decodes (a
// JPEG at an eighth, a quarter or half of its size), so that a photo of any size is read
// quickly and within the toolkit's memory limit for one picture.
MoviePlayer::PictureRead readScaled(const QString &path, const QSize &bound)
{
    QImageReader reader(path);
    MoviePlayer::PictureRead read;
    read.size = reader.size();
    if (read.size.isValid() && (read.size.width() > bound.width() || read.size.height() > bound.height()))
        reader.setScaledSize(read.size.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    read.image = reader.read();
    if (!read.size.isValid())
        read.size = read.image.size();
    return read;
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
    , m_readWait(new QTimer(this))
    , m_rewindWait(new QTimer(this))
{
    watchProgramEnd();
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
        if (m_state == State::Sizing)
            answer(0, 0, State::LateSize);
    });
    m_settleWait->setSingleShot(true);
    m_settleWait->setInterval(settleWaitMs);
    connect(m_settleWait, &QTimer::timeout, this, &MoviePlayer::onSettleWait);
    m_rewindWait->setSingleShot(true);
    connect(m_rewindWait, &QTimer::timeout, this, &MoviePlayer::rewind);
    m_readWait->setSingleShot(true);
    m_readWait->setInterval(readWaitMs);
    connect(m_readWait, &QTimer::timeout, this, &MoviePlayer::onReadWait);
    m_picture->setObjectName(QStringLiteral("moviePictureText"));
    m_picture->setTextFormat(Qt::PlainText); // it names files
    m_picture->setWordWrap(true);
    m_picture->setStyleSheet(QStringLiteral("color: white"));
    m_pictureAsk->setInterval(pictureAskMs);
    connect(m_pictureAsk, &QTimer::timeout, this, &MoviePlayer::askForPicture);
    connect(m_playButton, &QToolButton::clicked, this, [this] {
        MovieEngine *engine = askable();
        if (engine && engine->playing()) {
            m_playAsked = false;
            engine->pause();
        } else {
            Play();
        }
    });
    connect(m_position, &QSlider::sliderMoved, this, [this](int value) {
        if (MovieEngine *engine = askable(); engine && loaded())
            engine->setPosition(value);
    });
    updateBar();
}

MoviePlayer::~MoviePlayer()
{
    if (!m_engine)
        return;
    // Ended while this object is whole: on its way out the player still signals.
    takePlayer(true);
}

MovieEngine *MoviePlayer::askable() const
{
    return m_state == State::Settling ? nullptr : m_engine;
}

bool MoviePlayer::loaded() const
{
    return m_state == State::Movie || m_state == State::LateSize;
}

bool MoviePlayer::hasMovie() const
{
    return loaded() || m_state == State::Picture;
}

// The multimedia back end starts with the first movie that needs it, not with the window:
// the movie module and the multimedia libraries are loaded then.
bool MoviePlayer::ensurePlayer()
{
    Q_ASSERT(!m_engine);
    m_engine = createMovieEngine();
    if (!m_engine)
        return false;
    m_video = m_engine->video();
    m_video->setPalette(m_picture->palette());
    m_video->setAutoFillBackground(true);
    m_stack->addWidget(m_video);

    MovieEngine::Reports reports;
    reports.status = [this](MovieEngine::Status status) { onStatus(status); };
    reports.error = [this] { onError(); };
    reports.picture = [this](QSize size) { onFrame(size); };
    reports.tracks = [this] {
        // Tracks known after the file's status: with sound and no picture it is sound only.
        if (m_state == State::Sizing && !m_engine->hasVideo() && m_engine->hasAudio())
            answer(0, 0, State::Movie);
    };
    reports.playback = [this] { updateBar(); };
    reports.duration = [this](qint64 d) { m_position->setRange(0, int(qMin<qint64>(d, INT_MAX))); };
    reports.position = [this](qint64 p) {
        if (!m_position->isSliderDown())
            m_position->setValue(int(qMin<qint64>(p, INT_MAX)));
    };
    m_engine->setReports(std::move(reports));
    return true;
}

QObject *MoviePlayer::takePlayer(bool now)
{
    // Never touched while it settles its file. One that holds a movie is paused first and
    // ended once that has settled; else it is ended at once or from the event loop.
    Ending ending = now ? Ending::Now : Ending::NextTurn;
    if (!askable())
        ending = Ending::WhenSettled;
    else if (m_state == State::Sizing || loaded())
        ending = Ending::Paused;
    m_rewindAsked = false; // the movie goes with its player
    m_rewindWait->stop();
    m_stack->removeWidget(m_video);
    QObject *keeper = retire(m_engine, ending);
    m_engine = nullptr;
    m_video = nullptr;
    return keeper;
}

void MoviePlayer::dropPlayer()
{
    if (!m_engine)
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
    if (m_state != State::Waiting || m_leaving || !m_movieReady)
        return; // not wanted any more, its data not read yet, or once the player left while
                // settling has gone
    if (!movieEnginesPrepared()) {
        // The back end is still being started off this thread (prepareMovieEngines(), asked
        // when the file was found to be no picture): the movie is handed over once it is.
        m_picture->setText(media::openingMovieText(QFileInfo(m_path).fileName()));
        return;
    }
    if (!ensurePlayer()) {
        failOpen(); // no multimedia back end: no file opens as a movie
        return;
    }
    // The back end reads the file through a device whose data it is handed from this
    // thread's event loop, so its streaming thread reaches the file's streams only after
    // setSourceDevice() has returned. Given a path, it may set up a stream while its own
    // setSource() still seeks to the start, and the two then wait on each other for good.
    // The data was read off this thread into memory, or is read for the player by a thread
    // of its own (a movie on this computer's own disk, or the local copy of one on a medium
    // that may stop answering): no read of the back end's reaches a medium or a disk.
    std::unique_ptr<QIODevice> file;
    if (m_movieAhead) {
        std::shared_ptr<media::ReadAhead> ahead = std::exchange(m_movieAhead, nullptr);
        file = std::make_unique<media::ReadAheadDevice>(ahead);
        if (!runOnMediumThread([ahead] { ahead->run(); })) {
            m_movieReady = false;
            failOpen();
            m_picture->setText(mediumThreadRefusedText());
            return;
        }
        m_handedAhead = ahead;
        m_handedCopy = std::exchange(m_movieIsCopy, false);
    } else {
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(std::exchange(m_movieData, QByteArray()));
        file = std::move(buffer);
    }
    m_movieReady = false;
    if (!file->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        failOpen();
        return;
    }
    m_earlySize = QSize();
    m_pictured = false;
    m_state = State::Settling; // before the call: it reports its first statuses from inside
    m_settleWait->start();
    m_stack->setCurrentWidget(m_video);
    m_engine->setSourceDevice(file.release(), QUrl::fromLocalFile(QFileInfo(m_path).absoluteFilePath()));
}

void MoviePlayer::open(const QString &path)
{
    const QFileInfo info(path);
    const bool sameSettling = m_state == State::Settling && !path.isEmpty()
        && info.absoluteFilePath() == QFileInfo(m_path).absoluteFilePath();
    m_path = path;
    m_playAsked = false;
    if (sameSettling)
        return; // the file being opened is not opened again: its settling answers
    m_info = {};
    endShown();

    if (path.isEmpty()) {
        // Nothing to open. Answered from the event loop like every other outcome.
        m_state = State::Empty;
        m_told = answerLater(this, [](MoviePlayer *player) { player->failOpen(); });
        return;
    }
    m_state = State::Checking;
    // Said at once, in place of whatever was shown: the file may take long to read.
    m_picture->setText(media::readingFileText(info.fileName()));
    checkFile(path);
}

void MoviePlayer::checkFile(const QString &path)
{
    // A file on a medium that does not answer holds the question's thread until it does;
    // nothing waits for it. What the path names is judged by the readers' one rule: a pipe
    // or a device is never opened, and is said as such.
    m_check = askMedium(
        this,
        [path] {
            const SourceJudgement judgement = judgeSourceAt(path, EmptyFiles::Sent);
            const bool isPicture = judgement.sendable()
                && QMimeDatabase().mimeTypeForFile(QFileInfo(path)).name().startsWith(QLatin1String("image/"));
            return std::pair { judgement, isPicture };
        },
        [](MoviePlayer *player, const std::pair<SourceJudgement, bool> &found) {
            player->onChecked(found.first, found.second);
        });
    if (!m_check->wanted()) { // no thread could be made
        m_check.reset();
        failWithoutThread();
    }
}

void MoviePlayer::onChecked(const SourceJudgement &judgement, bool isPicture)
{
    // Another file asked for meanwhile has dropped this check (endShown).
    if (m_state != State::Checking)
        return;
    m_check.reset();
    if (!judgement.sendable()) {
        m_state = State::Empty;
        failOpen();
        // A folder or a missing file is simply nothing to open; anything else that is no
        // file (a pipe, a device) is said by its true reason.
        if (judgement.fault != SourceFault::Folder && judgement.fault != SourceFault::Missing)
            m_picture->setText(refusalSentence(m_path, judgement));
        return;
    }
    if (isPicture) {
        m_state = State::ReadingPicture;
        readPicture(m_path);
        return;
    }
    m_state = State::Waiting;
    // The back end starts off this thread while the movie is read; the movie is handed over
    // once both are done.
    prepareMovieEngines(this, [this, path = m_path](bool ready) {
        if (m_state != State::Waiting || m_path != path)
            return;
        if (ready) {
            scheduleHandOver();
            return;
        }
        failOpen();
        m_picture->setText(mediumThreadRefusedText());
    });
    readMovie();
}

void MoviePlayer::setReadWait(int milliseconds)
{
    m_readWait->setInterval(milliseconds);
}

int MoviePlayer::localCopy() const
{
    const std::shared_ptr<media::ReadAhead> ahead = m_handedAhead.lock();
    return ahead && m_handedCopy ? ahead->descriptor() : -1;
}

qint64 MoviePlayer::movieBytesRead() const
{
    const std::shared_ptr<media::ReadAhead> ahead = m_handedAhead.lock();
    return ahead ? ahead->bytesRead() : -1;
}

void MoviePlayer::readMovie()
{
    endRead();
    m_readWait->start();
    // A medium that stops answering holds the read's thread until it answers; nothing
    // waits for it. Each piece read restarts the wait. A movie within the memory limit is
    // read into memory. A larger one on this computer's own disk is read for its player as
    // it plays, its start and end first; one elsewhere (or one that grows past the limit
    // while it is read) is copied into a local file first, so that the memory it takes stays
    // within the limit and nothing the player reads reaches its medium.
    m_movieRead = makeTask<MediumTask<MoviePlayer>>(this);
    const bool started = startMediumTask(
        m_movieRead, [path = m_path, limit = m_memoryLimit](MediumTask<MoviePlayer> &task) {
            constexpr qint64 piece = qint64(1) << 20;
            SourceJudgement judgement;
            const int fd = openSourceFile(path, kAnySourceSize, EmptyFiles::Sent, &judgement);
            if (fd < 0) {
                task.answer([judgement](MoviePlayer *player) { player->onReadRefused(judgement); });
                return;
            }
            QFile file;
            if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
                ::close(fd);
                task.answer([](MoviePlayer *player) { player->failOpen(); });
                return;
            }
            if (file.size() > limit && media::onOwnDisk(fd)) {
                const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
                auto ahead = own >= 0 ? std::make_shared<media::ReadAhead>(own, file.size(), limit) : nullptr;
                int error = own >= 0 ? 0 : errno;
                if (!ahead || !ahead->readEnds(&error)) {
                    task.answer([error](MoviePlayer *player) {
                        player->onReadRefused({ SourceFault::Unreadable, error });
                    });
                    return;
                }
                // An answer dropped unrun takes the file with it.
                task.answer([ahead](MoviePlayer *player) { player->onMovieRead({}, ahead, false); });
                return;
            }
            QByteArray held;
            CopyWriter copy;
            QString problem; // why the copy cannot be made
            if (file.size() > limit)
                copy.start(&problem);
            else
                held.reserve(file.size());
            while (problem.isEmpty() && task.wanted()) {
                const QByteArray bytes = file.read(piece);
                if (bytes.isEmpty())
                    break;
                if (!copy.started() && held.size() + bytes.size() > limit) {
                    // It grew past the limit while it was read: what was read goes first.
                    if (!copy.start(&problem) || !copy.write(std::exchange(held, QByteArray()), &problem))
                        break;
                }
                if (copy.started()) {
                    if (!copy.write(bytes, &problem))
                        break;
                } else {
                    held.append(bytes);
                }
                task.answer([](MoviePlayer *player) { player->m_readWait->start(); });
            }
            if (!task.wanted())
                return; // the copy, if any, goes with it
            std::shared_ptr<media::ReadAhead> local;
            if (problem.isEmpty() && copy.started()) {
                const qint64 copied = file.pos();
                const int copyFd = copy.finish(&problem);
                int error = 0;
                if (copyFd >= 0)
                    local = std::make_shared<media::ReadAhead>(copyFd, copied, limit);
                if (local && !local->readEnds(&error))
                    problem = qt_error_string(error);
            }
            if (!problem.isEmpty()) {
                task.answer([problem](MoviePlayer *player) { player->onCopyFailed(problem); });
                return;
            }
            if (file.error() != QFileDevice::NoError || !file.atEnd()) {
                // A file that cannot be read whole is no movie.
                task.answer([](MoviePlayer *player) { player->failOpen(); });
                return;
            }
            // An answer dropped unrun takes the copy with it.
            task.answer([held = std::move(held), local = std::move(local)](MoviePlayer *player) {
                player->onMovieRead(held, local, bool(local));
            });
        });
    if (!started) {
        m_movieRead.reset();
        failWithoutThread();
    }
}

void MoviePlayer::onMovieRead(const QByteArray &bytes, const std::shared_ptr<media::ReadAhead> &ahead, bool copy)
{
    m_readWait->stop();
    m_movieRead.reset();
    m_movieData = bytes;
    m_movieAhead = ahead;
    m_movieIsCopy = copy;
    m_movieReady = true;
    scheduleHandOver();
}

void MoviePlayer::onReadRefused(const SourceJudgement &judgement)
{
    if (m_state != State::Waiting)
        return;
    failOpen();
    // Something else put in the file's place since it was looked at (a pipe, a device), or
    // a file that cannot be read: said as the readers say it.
    if (judgement.fault != SourceFault::Folder && judgement.fault != SourceFault::Missing)
        m_picture->setText(refusalSentence(m_path, judgement));
}

void MoviePlayer::failWithoutThread()
{
    m_told = answerLater(this, [state = m_state](MoviePlayer *player) {
        if (player->m_state != state)
            return;
        player->failOpen();
        player->m_picture->setText(mediumThreadRefusedText());
    });
}

void MoviePlayer::onCopyFailed(const QString &reason)
{
    if (m_state != State::Waiting)
        return;
    failOpen();
    m_picture->setText(media::cannotCopyMovieText(reason));
}

void MoviePlayer::onReadWait()
{
    if (m_state != State::Waiting || !m_movieRead)
        return;
    // The medium has not answered for the whole wait: no movie; the read is left to it.
    failOpen();
    m_picture->setText(media::cannotReadMovieText());
    Q_EMIT cannotRead();
}

void MoviePlayer::readPicture(const QString &path)
{
    // No larger than the screen can show: the preview is never larger.
    QSize bound(1920, 1080);
    if (const QScreen *s = screen())
        bound = (QSizeF(s->size()) * s->devicePixelRatio()).toSize();
    // A picture no longer wanted is not read, or its answer is dropped; one on a medium
    // that does not answer holds only its own read.
    m_pictureRead = askMedium(
        this,
        [path, bound] { return readScaled(path, bound); },
        [](MoviePlayer *player, const PictureRead &read) { player->onPictureRead(read); });
    if (!m_pictureRead->wanted()) { // no thread could be made
        m_pictureRead.reset();
        failWithoutThread();
    }
}

void MoviePlayer::onPictureRead(const PictureRead &read)
{
    if (m_state != State::ReadingPicture)
        return;
    m_pictureRead.reset();
    if (read.image.isNull()) {
        failOpen();
        return;
    }
    static_cast<StillPicture *>(m_picture)->setPicture(QPixmap::fromImage(read.image));
    m_stack->setCurrentWidget(m_picture);
    answer(read.size.width(), read.size.height(), State::Picture);
}

void MoviePlayer::onStatus(MovieEngine::Status status)
{
    if (m_state != State::Settling)
        return; // the file has loaded: its later statuses tell nothing new
    if (status != MovieEngine::Status::Loaded && status != MovieEngine::Status::Invalid)
        return; // still opening
    m_settleWait->stop();
    if (status == MovieEngine::Status::Invalid) {
        failOpen();
        return;
    }
    m_info.durationMs = qMax<qint64>(0, m_engine->duration());
    if (!m_pictured) {
        m_asksLeft = pictureAsks;
        m_pictureAsk->start();
    }
    QSize size = m_engine->resolution();
    if (size.isEmpty())
        size = m_earlySize; // a picture shown while it opened, if any
    if (size.isValid()) {
        answer(size.width(), size.height(), State::Movie);
        startMovie(true);
    } else if (m_engine->hasVideo() || !m_engine->hasAudio()) {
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
    m_told = answerLater(this, [showPicture](MoviePlayer *player) {
        MovieEngine *engine = player->askable();
        if (!engine)
            return;
        if (player->m_playAsked)
            engine->play();
        else if (showPicture)
            engine->pause();
    });
}

void MoviePlayer::askForPicture()
{
    MovieEngine *engine = askable();
    const bool waiting = engine && !m_pictured && (m_state == State::Sizing || engine->hasVideo());
    if (!waiting || engine->playing() || m_asksLeft <= 0) {
        m_pictureAsk->stop();
        return;
    }
    --m_asksLeft;
    // A seek shows the picture at the start again. The back end skips a seek to the
    // position it is at, so the asks go to 1 ms and back to 0, both in the first picture.
    engine->setPosition(engine->position() > 0 ? 0 : 1);
}

void MoviePlayer::onError()
{
    // Only an error while the movie opens fails it; the file has settled then.
    if (m_state != State::Settling && m_state != State::Sizing)
        return;
    m_settleWait->stop();
    failOpen();
}

void MoviePlayer::onFrame(QSize frame)
{
    m_pictured = true;
    if (m_rewindAsked)
        m_rewindWait->start(pausedPictureGapMs); // Stop()'s seek waits for the paused picture
    switch (m_state) {
    case State::Settling:
        // A picture shown before the player reports the file loaded: it gives the size then.
        m_earlySize = frame;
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
    if (m_info.durationMs == 0 && m_engine)
        m_info.durationMs = qMax<qint64>(0, m_engine->duration());
    updateBar();
    Q_EMIT opened(m_info);
}

void MoviePlayer::failOpen()
{
    // The file has settled, if it reached a multimedia player, and gives no movie.
    m_state = State::Empty;
    endRead();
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
    case State::Checking:
    case State::Waiting:
    case State::Settling:
    case State::Sizing:
    case State::Movie:
    case State::LateSize:
        m_playAsked = true; // kept until the movie has loaded
        if (m_rewindAsked)
            break; // played from the start once Stop()'s seek has gone (rewind)
        if (MovieEngine *engine = askable())
            engine->play();
        break;
    default:
        break; // no movie: nothing to play
    }
}

void MoviePlayer::Stop()
{
    m_playAsked = false;
    MovieEngine *engine = askable();
    if (!engine || m_rewindAsked)
        return;
    if (!engine->playing()) {
        engine->pause();
        engine->setPosition(0);
        return;
    }
    // The seek waits for the pause to be complete: it follows from the event loop, once the
    // paused picture has been shown or the wait has passed (see pausedPictureWaitMs).
    engine->pause();
    m_rewindAsked = true;
    m_rewindWait->start(pausedPictureWaitMs);
}

void MoviePlayer::rewind()
{
    if (!std::exchange(m_rewindAsked, false))
        return;
    MovieEngine *engine = askable();
    if (!engine)
        return;
    engine->setPosition(0);
    if (m_playAsked)
        engine->play(); // Play() came while the seek waited
}

void MoviePlayer::Clear()
{
    m_playAsked = false;
    m_path.clear();
    endShown();
    m_state = State::Empty;
    updateBar();
}

void MoviePlayer::endShown()
{
    m_check.reset(); // its answer is no longer wanted
    m_told.reset(); // and neither is what was to follow from the event loop
    m_frameWait->stop();
    m_pictureAsk->stop();
    m_pictureRead.reset(); // its answer is no longer wanted
    endRead();
    dropPlayer();
    showBlack();
}

void MoviePlayer::endRead()
{
    m_readWait->stop();
    m_movieRead.reset(); // its thread may wait on the medium: it is left to it
    m_movieData = QByteArray();
    m_movieAhead.reset(); // a file or a copy not handed over goes now
    m_movieReady = false;
}

void MoviePlayer::setController(int style)
{
    m_controller = style;
    m_bar->setVisible(style != 0);
}

void MoviePlayer::showBlack()
{
    static_cast<StillPicture *>(m_picture)->setPicture(QPixmap());
    m_picture->clear();
    m_stack->setCurrentWidget(m_picture);
}

void MoviePlayer::updateBar()
{
    const bool playing = m_engine && m_engine->playing();
    // The sign is drawn when the state changes, not at every update.
    if (playing != m_pauseIconShown) {
        m_playButton->setIcon(controllerIcon(playing, m_playButton));
        m_pauseIconShown = playing;
    }
    m_playButton->setEnabled(loaded());
    m_position->setEnabled(loaded());
    if (!loaded()) {
        m_position->setRange(0, 0);
    } else if (MovieEngine *engine = askable()) {
        // The length may have come while the movie still opened, when the slider kept none:
        // the loaded movie's own gives the slider its span.
        m_position->setRange(0, int(qMin<qint64>(qMax<qint64>(0, engine->duration()), INT_MAX)));
    }
}

} // namespace marlow2
