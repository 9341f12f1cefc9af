#pragma once

// What the server holds of a file, as its own answers tell: the one rule that reads every
// answer about it, wherever it is asked (the SIZE after a stored file, the listing of the
// folder after files stored one after the other, which confirms a file only where it shows it
// whole and leaves any other to its SIZE, the SIZE after the delete of a file that failed, the
// listing after an upload on a server that tells no sizes, the SIZE after a download, else the
// size its listing gave). A file counts as stored only when the server holds as many bytes as
// were sent, as received only when as many bytes arrived as the server holds, and as removed
// only when the server no longer has it, whatever the delete's own reply said; whatever else
// it answers names the file as not confirmed, or, after a delete, as held in part.

#include "playerfiles/ftplisting.h"

#include <QHash>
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

// What is asked: a file the server confirmed, sent bytes of it having gone; a file whose
// delete the server answered (whatever it answered); or a file the server sent, its bytes
// received here.
enum class Asked { Stored, Deleted, Retrieved };

// What one listing of a folder shows of the names in it: the one reading of such a listing,
// wherever what the server holds is asked of it. A name is the listing's own (a name with a
// blank before it is another name). A name shows a size only when it stands once in the
// listing, as a plain file; listed twice, or as a folder or a link, it shows the server holds
// something of that name, but not which file.
class ListedFiles
{
public:
    ListedFiles() = default;
    explicit ListedFiles(const FTPListing &listing);
    // One entry of the listing: its name, and its size when it is a plain file (none for a
    // folder or a link).
    void add(const QString &name, std::optional<qint64> fileSize);
    void clear() { m_names.clear(); }

    struct Shown
    {
        bool present = false; // the name is in the listing
        std::optional<qint64> size; // it stands there once, as a plain file of this size
    };
    Shown of(const QString &name) const;

private:
    QHash<QString, std::optional<qint64>> m_names;
};

// The server's reply to SIZE.
// sent: the bytes sent of a stored file, or received of a retrieved one.
Holding heldBySize(const FTPResponse &reply, Asked asked, qint64 sent = -1);
// The listing of the file's folder, on a server that tells no sizes: listed false when the
// folder could not be listed; shown what it shows of the file's name. For a download, the
// listing is the one that gave the file's size (listed false when none did).
Holding heldByListing(bool listed, const ListedFiles::Shown &shown, Asked asked, qint64 sent = -1);
// A file that Unasked left to the listing, on a server that does tell sizes (it answered
// SIZE for another file): the answer was an error for that one file.
Holding unaskedOfOne(const Holding &unasked);
// The server answered SIZE with a size.
bool toldSize(const FTPResponse &reply);
// why, once the server no longer holds what was sent of the file.
QString removedAgain(const QString &why);

} // namespace marlow2::ftp
