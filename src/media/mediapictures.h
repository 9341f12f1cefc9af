#pragma once

// The media browser's pictures, from the application's resources by name.

#include <QIcon>
#include <QString>

namespace marlow2::media {

QIcon picture(const QString &name);

} // namespace marlow2::media
