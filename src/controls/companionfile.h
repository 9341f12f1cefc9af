#pragma once

#include <QString>

namespace marlow2 {

// The file to read for path: path itself when it exists, else a file of the same name
// in its folder regardless of letter case (cards are FAT). Empty when there is none.
QString existingCompanionFile(const QString &path);

} // namespace marlow2
