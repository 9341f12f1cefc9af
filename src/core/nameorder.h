#pragma once

#include <QString>
#include <QStringList>

namespace marlow2 {

// The order of a folder's entries as the desktop's file managers show them: by name,
// whatever the case, numbers in names by their value (T1, T2, T10), in the user's language.
// Names equal so are ordered by their characters, so that the order is whole.
bool nameOrderLess(const QString &a, const QString &b);
// Sorts names in that order.
void sortByName(QStringList &names);

} // namespace marlow2
