#include "ui/pictures.h"

#include "core/threadstart.h"

#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QMutex>
#include <QWaitCondition>

// The pictures are compiled into the GUI library; a static library's resources must be
// registered by hand.
static void initPictureResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(resources);
        return true;
    }();
    Q_UNUSED(done);
}

namespace marlow2 {

namespace {
QHash<QString, QPixmap> &cache()
{
    static QHash<QString, QPixmap> pictures;
    return pictures;
}

// Reads a picture as the format its extension names. Qt's own guess of a format asks every
// image plug-in whether it can read the file, which loads them all (and the libraries they
// need) at the first picture of the run; the format named by the extension needs none but
// its own. A name may come without its extension. Any thread.
QImage readPicture(const QString &name)
{
    const QString base = QStringLiteral(":/pictures/") + name;
    const QStringList candidates { base, base + QStringLiteral(".png"), base + QStringLiteral(".jpg") };
    for (const QString &path : candidates) {
        if (!QFileInfo::exists(path))
            continue;
        QImageReader reader(path, QFileInfo(path).suffix().toLower().toLatin1());
        reader.setAutoDetectImageFormat(false);
        QImage image = reader.read();
        if (!image.isNull()) // in the form a pixmap takes it as it is
            return image.convertToFormat(
                image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    }
    return {};
}

// The pictures a worker reads meanwhile: each name waits for the worker, is being read by
// it, or is read (its image, null when it could not be read).
struct Meanwhile
{
    enum class State { Waiting, Reading, Read };
    QMutex mutex;
    QWaitCondition read;
    QStringList order;
    QHash<QString, State> states;
    QHash<QString, QImage> images;
};

Meanwhile &meanwhile()
{
    static Meanwhile m;
    return m;
}

void readMeanwhileWork()
{
    Meanwhile &m = meanwhile();
    QMutexLocker lock(&m.mutex);
    while (!m.order.isEmpty()) {
        const QString name = m.order.takeFirst();
        const auto state = m.states.find(name);
        if (state == m.states.end() || *state != Meanwhile::State::Waiting)
            continue; // asked for meanwhile: read by the one who asked
        *state = Meanwhile::State::Reading;
        lock.unlock();
        QImage image = readPicture(name);
        lock.relock();
        m.states.insert(name, Meanwhile::State::Read);
        m.images.insert(name, std::move(image));
        m.read.wakeAll();
    }
}

// The image of name that the worker read, waiting while it reads it; null when the worker
// was not asked for it or has not begun it (then it never will).
QImage takeReadMeanwhile(const QString &name)
{
    Meanwhile &m = meanwhile();
    QMutexLocker lock(&m.mutex);
    if (!m.states.contains(name))
        return {};
    while (m.states.value(name) == Meanwhile::State::Reading)
        m.read.wait(&m.mutex);
    m.states.remove(name);
    return m.images.take(name);
}
} // namespace

void Pictures::readMeanwhile(const QStringList &names)
{
    initPictureResources();
    Meanwhile &m = meanwhile();
    const QMutexLocker lock(&m.mutex);
    const bool idle = m.order.isEmpty();
    for (const QString &name : names) {
        if (name.isEmpty() || cache().contains(name) || m.states.contains(name))
            continue;
        m.states.insert(name, Meanwhile::State::Waiting);
        m.order.append(name);
    }
    // When no thread can be had, get() reads each itself.
    if (idle && !m.order.isEmpty() && !startWorkAside("pictures", &readMeanwhileWork)) {
        for (const QString &name : std::as_const(m.order))
            m.states.remove(name);
        m.order.clear();
    }
}

QPixmap Pictures::get(const QString &name)
{
    if (name.isEmpty())
        return {};
    initPictureResources();
    auto it = cache().constFind(name);
    if (it != cache().constEnd())
        return *it;
    QImage image = takeReadMeanwhile(name);
    if (image.isNull())
        image = readPicture(name); // not read meanwhile, or tried again
    const QPixmap picture = QPixmap::fromImage(std::move(image));
    if (!picture.isNull())
        cache().insert(name, picture);
    return picture;
}

QIcon Pictures::icon(const QString &name)
{
    const QPixmap picture = get(name);
    return picture.isNull() ? QIcon() : QIcon(picture);
}

void Pictures::clear()
{
    cache().clear();
}

} // namespace marlow2
