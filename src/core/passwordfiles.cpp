/*
 * Matches a path's last part, letter case ignored, against four names of files that hold passwords
 * in clear.
 */
#include "core/passwordfiles.h"

namespace marlow2 {

bool holdsPasswordsInClear(QStringView fileName)
{
    const QStringView name = fileName.mid(fileName.lastIndexOf(u'/') + 1);
    for (QStringView secret : { u"VIRIZU.INI", u"options.dat", u"usr.kp4", u"pwd.kp4" }) {
        if (name.compare(secret, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace marlow2
