/*
 * Resolves a path to an existing file, trying the exact path first and then a case-insensitive
 * name match in the same folder.
 */
#include "controls/companionfile.h"

#include "core/safefile.h"

#include <QFileInfo>

namespace marlow2 {

QString existingCompanionFile(const QString &path)
{
    if (path.isEmpty())
        return {};
    if (QFileInfo::exists(path))
        return path;
    const QFileInfo info(path);
    const QString found = findCaseInsensitive(info.path(), info.fileName());
    if (found.isEmpty() || !QFileInfo::exists(found))
        return {};
    return found;
}

} // namespace marlow2
