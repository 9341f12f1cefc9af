/*
 * removeOne drops only the first matching row of each list, so a name appended twice leaves one
 * row behind.
 */
#include "playerconfig/pendinginifiles.h"

namespace marlow2 {

void PendingIniFiles::Cancel_ini_item(const QString &name)
{
    m_uploadList.removeOne(name);
    m_deployList.removeOne(name);
}

} // namespace marlow2
