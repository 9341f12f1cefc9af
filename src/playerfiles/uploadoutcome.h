#pragma once

// What an upload did, decided in one place from what each operation of its queue did and
// which rows were left out before it ran, and how the operator is told: what is and what is
// not on the player or server, and that no restart was signalled when the upload did not
// arrive whole. Every mode and every way an upload ends (refused files, a Cancel, a lost
// connection) asks this rule.

#include "playerfiles/ftpsocket.h"
#include "playerfiles/serverholds.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace marlow2::filecontrol {

struct UploadFacts
{
    bool serverMode = false;
    // The restart that waits for a whole upload: the REBOOT file (server mode) or the reboot
    // request of Auto Reboot (player mode).
    bool restartHeldBack = false;
    // Rows not sent, each as "<name>: <reason>", the name in its visible form.
    QStringList leftOut;
    // What is known of the folder the files went into, when it could not be listed after
    // the upload (a player without its media folder); empty otherwise.
    QString folderProblem;
    // Server mode: where the REBOOT file goes; whether the folder it goes into was listed
    // after the upload (what that listing shows of the REBOOT file is read from listedFiles).
    // A REBOOT file on the server makes the players restart, whoever stored it.
    QString rebootTarget;
    bool folderListed = false;
    // The folder that listing showed, and what it shows of the names in it.
    QString listedFolder;
    ftp::ListedFiles listedFiles;
    // The server answered SIZE with a size on this connection: it has the command, and its
    // listing is not asked what it holds.
    bool sizesTold = false;
};

// A part of an upload's report: its heading line, then one line per item (none for a part
// that is its heading alone). The box that shows it names of the items what fits its
// screen and holds them whole in its details.
struct ReportPart
{
    QString heading;
    QStringList items;
};

struct UploadOutcome
{
    bool whole = false; // every row sent and every operation done
    bool cancelled = false; // the operator's Cancel stopped it
    // A server that tells no sizes holds files that only the listing of their folder can
    // confirm, and it has not been listed: until then they count as not confirmed.
    bool awaitsListing = false;
    // When the upload is not whole and a restart was held back: "No reboot was requested."
    // (player mode); in server mode what is on the server: "No REBOOT file was stored.", or
    // that a REBOOT file is (or may be) there, so the players may restart. Empty otherwise.
    QString restartNote;
    // Parts, one per kind, each a heading line and one line per item: the folder's
    // problem, the file the server holds only in part (some of its bytes went, not all, it
    // kept fewer than were sent, or it was left there empty; with the reason when it failed
    // on its own), the file whose every byte went but which the server did not confirm (nor
    // showed whole when asked after, with why), what
    // was not stored (the server holds nothing of it; with the reason), what was never sent
    // (none of its bytes went, and the server does not hold it), and the rows left out.
    QList<ReportPart> details;
    // What arrived whole, by remote path: each operation done, and the files of a folder
    // stopped on its way that arrived before it stopped.
    QStringList sent;
};

UploadOutcome uploadOutcome(const QList<FTPQueue::Operation> &operations, const UploadFacts &facts);

// The operations of a queue, in order.
QList<FTPQueue::Operation> operationsOf(const FTPQueue &queue);

} // namespace marlow2::filecontrol
