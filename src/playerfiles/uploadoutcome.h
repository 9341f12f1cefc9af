#pragma once

// What an upload did, decided in one place from what each operation of its queue did and
// which rows were left out before it ran, and how the operator is told: what is and what is
// not on the player or server, and that no restart was signalled when the upload did not
// arrive whole. Every mode and every way an upload ends (refused files, a Cancel, a lost
// connection) asks this rule.

#include "playerfiles/ftpsocket.h"

#include <QList>
#include <QString>
#include <QStringList>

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
};

struct UploadOutcome
{
    bool whole = false; // every row sent and every operation done
    bool cancelled = false; // the operator's Cancel stopped it
    // "No REBOOT file was stored." or "No reboot was requested." when the upload is not
    // whole and a restart was held back; empty otherwise.
    QString restartNote;
    // Paragraphs, one per kind, each a heading line and one line per item: the folder's
    // problem, the file the server holds only in part, what was not stored (with the
    // reason), what was never sent, and the rows left out.
    QString details;
};

UploadOutcome uploadOutcome(const QList<FTPQueue::Operation> &operations, const UploadFacts &facts);

// The operations of a queue, in order.
QList<FTPQueue::Operation> operationsOf(const FTPQueue &queue);

} // namespace marlow2::filecontrol
