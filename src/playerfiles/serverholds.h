#pragma once

// What the server holds of a file, as its own answers tell: the one rule that reads every
// answer about it, wherever it is asked (the SIZE after a stored file, the listing of the
// folder after files stored one after the other, which confirms a file only where it shows it
// whole and leaves any other to its SIZE, the SIZE after the delete of a file that failed, the
// listing after an upload on a server that tells no sizes). A file counts as stored only
// when the server holds as many bytes as were sent, and as removed only when the server no
// longer has it; whatever else it answers names the file as not confirmed, or, after a
// delete, as held in part.

#include "playerfiles/ftplisting.h"

#include <QString>

#include <optional>

namespace marlow2::ftp {

enum class Held {
    Whole, // the bytes sent, no more, no fewer
    InPart, // fewer bytes than were sent, or still there after its delete
    Absent, // no longer there after its delete
    NotConfirmed, // the answer does not show the file whole
    Unasked, // the server did not take SIZE as a command: its listing is to tell
};

struct Holding
{
    Held held = Held::NotConfirmed;
    QString why; // what the report says of the file (empty for Whole and Absent)
};

// What is asked: a file the server confirmed, sent bytes of it having gone; or a file whose
// delete the server answered.
enum class Asked { Stored, Deleted };

// The server's reply to SIZE.
Holding heldBySize(const FTPResponse &reply, Asked asked, qint64 sent = -1);
// The listing of the file's folder, on a server that tells no sizes: listed false when the
// folder could not be listed; size the size it shows for the file, none when it shows none.
Holding heldByListing(bool listed, std::optional<qint64> size, Asked asked, qint64 sent = -1);
// A file that Unasked left to the listing, on a server that does tell sizes (it answered
// SIZE for another file): the answer was an error for that one file.
Holding unaskedOfOne(const Holding &unasked);
// The server answered SIZE with a size.
bool toldSize(const FTPResponse &reply);
// why, once the server no longer holds what was sent of the file.
QString removedAgain(const QString &why);

} // namespace marlow2::ftp
