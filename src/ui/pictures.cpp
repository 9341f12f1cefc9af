#include "ui/pictures.h"

#include <QFileInfo>
#include <QHash>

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
        if (QFileInfo::exists(path) && picture.load(path))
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
