/*
 * Loads named pictures from the bundled resources once each and keeps them for later calls.
 */
#include "media/mediapictures.h"

#include <QHash>
#include <QPixmap>

static void initResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace marlow2::media {

QIcon picture(const QString &name)
{
    static QHash<QString, QIcon> cache;
    // Runs the resource setup only on the first call.
    static const bool initialised = (initResources(), true);
    Q_UNUSED(initialised)
    auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return *it;
    QPixmap pixmap(QStringLiteral(":/pictures/") + name);
    // A missing picture gives an empty icon and is not cached, so each later call tries again.
    if (pixmap.isNull())
        return {};
    return *cache.insert(name, QIcon(pixmap));
}

} // namespace marlow2::media
