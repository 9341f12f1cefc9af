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

// The one rule by which a name from outside (a file name, a path, a player's name from a
// discovery reply, a server's reply) is shown in a box, a list, a label or a title:
// - each control character written as \n, \t, \r or \xHH, so that a name never breaks a
//   line or hides its end;
// - each direction control (isDirectionControl) written as "<U+202E>", so that a name
//   never turns the text around it or itself round ("caf\u00e9 \u202Eevil\u202C" shows
//   "caf\u00e9 <U+202E>evil<U+202C>");
// - cut as shownText cuts it;
// - a name that holds a right-to-left character (Hebrew, Arabic ...) is isolated: it keeps
//   its direction to itself, between U+2068 FIRST STRONG ISOLATE and U+2069 POP
//   DIRECTIONAL ISOLATE, after a U+200E LEFT-TO-RIGHT MARK that keeps the line it leads
//   left-to-right. "/\u05d0.jpg: the server ..." stays in that order on the screen rather
//   than running right to left from the last word. A name without such a character cannot
//   move in a left-to-right line and stands as it is.
// What is shown only: files written and names sent to a server or a player never take it.
QString visibleName(const QString &name);
// A line of text from outside (a server's reply) as it is shown, whole: its control
// characters and direction controls written out as visibleName writes them and, where it
// holds a right-to-left character, led by a U+200E LEFT-TO-RIGHT MARK, so that the line runs
// left to right whatever its first letters are. Cut it where it is shown, never here.
QString visibleLine(const QString &text);

// A character that sets the direction of the text around it and is not seen itself:
// U+202A-U+202E (embeddings and overrides), U+2066-U+2069 (isolates), U+200E and U+200F
// (the direction marks) and U+061C (the Arabic letter mark).
bool isDirectionControl(char32_t c);
// The text with each direction control written as visibleName writes it ("<U+202E>"),
// everything else as it is: for texts kept to be shown later (a discovery reply's fields).
QString directionControlsShown(const QString &text);

// Why a name is refused as a file's name, one text for each reason: a name that holds a
// control character gives controlCharacterReason(), any other ("", "." or "..", one holding
// a "/" or a "\\") "the name is not a plain file name".
QString refusedNameReason(const QString &name);
// The refusal as a line of a list of what was left out: what (the name itself, or the path
// that ends in it) as visibleName shows it, then ": " and the reason name is refused
// ("/media/a\\b.jpg: the name is not a plain file name").
QString refusedNameEntry(const QString &what, const QString &name);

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
