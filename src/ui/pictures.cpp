#include "ui/pictures.h"

#include <QFileInfo>
#include <QHash>
#include <QImageReader>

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
// its own.
QPixmap readPicture(const QString &path)
{
    QImageReader reader(path, QFileInfo(path).suffix().toLower().toLatin1());
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}
} // namespace

QPixmap Pictures::get(const QString &name)
{
    if (name.isEmpty())
        return {};
    initPictureResources();
    auto it = cache().constFind(name);
    if (it != cache().constEnd())
        return *it;
    const QString base = QStringLiteral(":/pictures/") + name;
    QPixmap picture;
    const QStringList candidates { base, base + QStringLiteral(".png"), base + QStringLiteral(".jpg") };
    for (const QString &path : candidates) {
        if (QFileInfo::exists(path) && !(picture = readPicture(path)).isNull())
            break;
    }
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
