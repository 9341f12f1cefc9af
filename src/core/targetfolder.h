#pragma once

// What the program asks of a folder it writes into on a medium: the folder the operator
// chose is taken as chosen (a link to another folder included), but nothing is written
// through a link inside it. The folders below it are opened one name at a time from the
// chosen folder's own descriptor, each without following a link, so a link put in a
// folder's place between a look and a write still writes nothing through it. And which of
// the system's errors say that a medium, or the server behind it, has gone.
//
// Every call here blocks on the medium: run it on a medium thread.

#include <QString>

namespace marlow2 {

// The reason given for a link found where the program makes or replaces a folder or file:
// "it is a link; it is not written through", and the same naming the link by its path.
QString linkNotWrittenThrough();
QString linkRefusal(const QString &link);

struct FolderWithin
{
    int fd = -1; // the folder, open (O_DIRECTORY), or -1
    int error = 0; // the system's error number when fd is -1 (ELOOP for a link)
    QString link; // the link that stood in the way, by its path, when there was one
    QString failedAt; // the folder that could not be opened or made, by its path
    // The reason for the operator: the link's, or the system's.
    QString reason() const;
};

// Opens folder, which is root or lies below it, as a folder. root is opened as it is (a
// link followed: the operator's choice); every name below it is opened without following a
// link. With make, a missing folder below root is made. The caller closes fd.
FolderWithin openFolderWithin(const QString &root, const QString &folder, bool make = false);

// Opens, exclusively and without following a link, a new file of the plain name name in the
// folder open as dirFd (O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW): the
// descriptor, or -1 with errno set.
int createFileAt(int dirFd, const QString &name, int mode);

// True when the entry name of the folder open as dirFd is a link.
bool isLinkAt(int dirFd, const QString &name);

// True for an error by which a medium or the server that runs it has gone: a card or a
// drive pulled out, a share or a FUSE server whose connection ended.
bool isMediumGone(int code);

} // namespace marlow2
