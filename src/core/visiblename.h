#pragma once

// How a name from outside (a file name, a playlist's track) stands in a message.

#include <QString>

namespace marlow2 {

// The name with each control character written as \n, \t, \r or \xHH, so that a name never
// breaks a line or hides its end; everything else as it is.
QString visibleName(const QString &name);

} // namespace marlow2
