#pragma once

// How a name from outside (a file name, a playlist's track) stands in a message, a list or
// a label.

#include <QString>

namespace marlow2 {

// The most characters of a text from outside (a name from a listing, a project or a
// playlist, a log's line) that a list, a table, a label, a chart or a message lays out. A
// line of text is laid out whole at each paint, so a name of megabytes held the window for
// seconds; a longer text is shown as its first kMaxShownText - 1 characters and an ellipsis.
// Only what is shown is cut: the data that transfers and files use keep the whole text.
inline constexpr qsizetype kMaxShownText = 1024;
QString shownText(const QString &text);

// The first max characters of text at most, never ending inside a surrogate pair.
QString textLeft(const QString &text, qsizetype max);

// The name with each control character written as \n, \t, \r or \xHH, so that a name never
// breaks a line or hides its end; everything else as it is; cut as shownText cuts it.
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
