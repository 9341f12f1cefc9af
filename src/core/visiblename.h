#pragma once

// How a name from outside (a file name, a playlist's track) stands in a message.

#include <QString>

namespace marlow2 {

// The name with each control character written as \n, \t, \r or \xHH, so that a name never
// breaks a line or hides its end; everything else as it is.
QString visibleName(const QString &name);

// A file or folder whose name holds a control character (a line break, a tab ...) is not
// taken into a playlist, deployed, uploaded, exported or imported: it is refused where it
// would enter a list or a transfer, and no playlist file is written with such a track.
// The refusal as a message ("The filename ( a\nb.jpg ) holds a control character, so it
// is left out.") and as the reason in a list of what was left out.
QString controlCharacterMessage(const QString &name);
QString controlCharacterReason();
// The refusal as a line of such a list: "a\nb.jpg: the name holds a control character".
QString controlCharacterEntry(const QString &name);

} // namespace marlow2
