#pragma once

// What the program asks of a folder it writes into on a medium: the folder the operator
// chose is taken as chosen (a link to another folder included), but nothing is written
// through a link inside it. The folders below it are opened one name at a time from the
// chosen folder's own descriptor, each without following a link, so a link put in a
// folder's place between a look and a write still writes nothing through it. And which of
// the system's errors say that a medium, or the server behind it, has gone.
//
// Every call here blocks on the medium: run it on a medium thread.

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QString>

#include <cerrno>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>
#include <utility>

namespace marlow2 {

// The reason given for a link found where the program makes or replaces a folder or file:
// "it is a link; it is not written through", and the same naming the link by its path.
QString linkNotWrittenThrough();
QString linkRefusal(const QString &link);
// reason as it reads after a sentence that names path already ("PATH cannot be written: "):
// path's own link refusal names no path again ("it is a link; it is not written through"); a
// link elsewhere (a folder above it) is still named by its path. Any other reason is left.
QString reasonAfterNaming(const QString &path, const QString &reason);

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

// The folder the operator chose for a run (a download's, an export's, an import's folder of
// the home), opened once, as it is (a link there followed: the operator's choice), and kept
// open until the run's last holder lets it go: every folder and file the run makes below it
// is made from this descriptor, never from the path again. Should the path stop naming the
// folder opened (renamed away, a link put in its place), the run writes nothing more into
// either, and says so (notChosenAnyMore).
class ChosenFolder
{
public:
    // Opens path (blocks on the medium).
    explicit ChosenFolder(const QString &path);
    ~ChosenFolder();
    ChosenFolder(const ChosenFolder &) = delete;
    ChosenFolder &operator=(const ChosenFolder &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    int error() const { return m_error; }
    const QString &path() const { return m_path; }
    // Empty while path names the folder opened; else the reason for the operator,
    // notTheFolderChosen(path). Asks the medium.
    QString notChosenAnyMore() const;

private:
    QString m_path;
    int m_fd = -1;
    int m_error = 0;
};

// The folders chosen for one run (a download's queue, an import's folders of the home), each
// opened once, by the first of its files or folders that needs it, and kept open while the
// run or any of its files holds them.
class ChosenFolders
{
public:
    // The folder chosen at path, opened on the first call (again only after a failed open).
    // Blocks on the medium: run it on a medium thread.
    std::shared_ptr<const ChosenFolder> open(const QString &path);

private:
    std::mutex m_mutex;
    std::map<QString, std::shared_ptr<const ChosenFolder>> m_open;
};

// The error number the door gives for a write refused because the folder chosen is no longer
// at its path, and the reason said for it: "the folder chosen ( PATH ) is no longer there;
// nothing more is written into it".
constexpr int kNotTheFolderChosen = EXDEV;
QString notTheFolderChosen(const QString &path);

// Opens folder, which is chosen's path or lies below it, from chosen's descriptor, as
// openFolderWithin does; nothing is opened once chosen's path names another folder.
FolderWithin openFolderWithin(const ChosenFolder &chosen, const QString &folder, bool make = false);

// Opens, exclusively and without following a link, a new file of the plain name name in the
// folder open as dirFd (O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW): the
// descriptor, or -1 with errno set.
int createFileAt(int dirFd, const QString &name, int mode);

// True when the entry name of the folder open as dirFd is a link.
bool isLinkAt(int dirFd, const QString &name);

// The reason given for a file that came under its name while the run went on, where the
// operator did not agree to replace it: it is not replaced.
QString cameMeanwhileRefusal();

// The reason given for a file whose name the medium takes as that of a file written before
// it in the same run (a card's file system, which takes "Case.jpg" and "CASE.JPG" as one
// name): the file written first is not replaced.
QString writtenThisRunRefusal();

// The heading under which every report names the unfinished files its run left behind.
QString leftBehindHeading();

// A file as no other file can be while the run goes on: its device and inode, with its birth
// time where the file system keeps one (a freed inode number is handed out again at once, to
// another program's file as well), and none where it does not.
struct FileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 birthSeconds = 0;
    quint32 birthNanoseconds = 0;
    bool hasBirth = false;
    bool operator<(const FileIdentity &o) const
    {
        return std::tie(device, inode, hasBirth, birthSeconds, birthNanoseconds)
            < std::tie(o.device, o.inode, o.hasBirth, o.birthSeconds, o.birthNanoseconds);
    }
    bool operator==(const FileIdentity &o) const = default;
};
// The identity of the entry name of the folder open as dirFd (a link not followed): 0, or the
// system's error number.
int fileIdentityAt(int dirFd, const QString &name, FileIdentity *out);

// The files one run gave their final names to, shared by the doors of the run and their
// threads: a run never replaces a file it wrote itself. Each is known by its identity (above),
// and by its folder and name, for a medium whose inode numbers follow the name asked for
// rather than the file (a card's FAT through FUSE gives "Case.jpg" and "CASE.JPG" two).
class WrittenThisRun
{
public:
    void add(const FileIdentity &file);
    bool has(const FileIdentity &file) const;
    void addName(const QString &folder, const QString &name);
    // The names written into folder that equal name but for case.
    QStringList namesLike(const QString &folder, const QString &name) const;
    // The unfinished temporaries the run's doors could not remove, by their paths: the
    // medium keeps them, and the run's report names them under leftBehindHeading().
    void addLeftBehind(const QString &path);
    QStringList leftBehind() const;
    // Those of leftBehind() that no earlier call gave: each is told once, in its run's report
    // or, when its removal answers after that report, on its own.
    QStringList untoldLeftBehind();

private:
    mutable std::mutex m_mutex;
    QStringList m_leftBehind;
    qsizetype m_told = 0; // the first m_told of m_leftBehind have been given
    std::set<FileIdentity> m_files;
    std::map<std::pair<QString, QString>, QStringList> m_names; // (folder, name case-folded): names
};

// The one door for every file the program creates, replaces, renames or removes inside a
// folder it writes into (a deployment and its staging, an export, an import, a download, the
// datalog fetch). It keeps the folder open for the run, opened as openFolderWithin opens it;
// every name it is given is a plain file name of that folder ("." , ".." and a name with "/"
// are refused, EINVAL); it creates files exclusively and without following a link, renames
// and removes through the folder's descriptor, and refuses a link in the place of a file it
// replaces (ELOOP, "it is a link; it is not written through"). A file it renamed into place
// is remembered in its run's WrittenThisRun, and never replaced in the same run (EEXIST,
// writtenThisRunRefusal()).
//
// Its temporaries (".NAME.part-X") are locked (flock) from their creation until they are
// renamed or removed: removeLeftoverTemporaries removes only those no running program holds.
// A temporary of its own that it could not remove (a medium that refuses the removal) is
// named in its run's WrittenThisRun (leftBehind), whichever call made it.
class TargetFolder
{
public:
    TargetFolder() = default;
    // Opens folder, which is root or lies below it, as openFolderWithin does.
    TargetFolder(const QString &root, const QString &folder, bool make = false,
        std::shared_ptr<WrittenThisRun> written = {});
    // Opens folder, which is chosen's path or lies below it, from chosen's descriptor, and
    // keeps chosen open with it. Once chosen's path names another folder, nothing more is
    // made, renamed or replaced through it (kNotTheFolderChosen, notTheFolderChosen).
    TargetFolder(std::shared_ptr<const ChosenFolder> chosen, const QString &folder, bool make = false,
        std::shared_ptr<WrittenThisRun> written = {});
    TargetFolder(TargetFolder &&other) noexcept;
    TargetFolder &operator=(TargetFolder &&other) noexcept;
    TargetFolder(const TargetFolder &) = delete;
    TargetFolder &operator=(const TargetFolder &) = delete;
    ~TargetFolder();

    bool isOpen() const { return m_opened.fd >= 0; }
    // How the folder was opened: its descriptor, or why it could not be.
    const FolderWithin &opened() const { return m_opened; }
    int fd() const { return m_opened.fd; }
    const QString &path() const { return m_path; }
    QString pathOf(const QString &name) const;
    const std::shared_ptr<WrittenThisRun> &written() const { return m_written; }

    // A new temporary file for finalName, locked and exclusively created (the owner's only
    // with ownerOnly, and for a finalName that holds passwords, passwordfiles.h): its descriptor, or -1 with errno set; its name in *temporaryName. A
    // file it made and could not take (the medium's error at the check after creating it) is
    // removed; when even that fails, its path is given in *leftBehind as well.
    int createTemporary(const QString &finalName, bool ownerOnly, QString *temporaryName,
        QString *leftBehind = nullptr) const;
    // Gives the temporary its final name, replacing a file of that name unless it is a link
    // (ELOOP) or a file this run wrote (EEXIST): 0 or the system's error number, with the
    // reason for the operator in *why. Without mayReplace nothing of that name is replaced
    // (EEXIST, cameMeanwhileRefusal()): the rename itself refuses it (RENAME_NOREPLACE, or a
    // link and an unlink where the file system refuses that), whatever came there meanwhile.
    int replace(const QString &temporaryName, const QString &finalName, QString *why = nullptr,
        bool mayReplace = true) const;
    // The reason for the operator for an error number of this door's calls.
    QString reasonFor(int code) const;
    // Removes the file name: 0 or the system's error number.
    int remove(const QString &name) const;
    // Removes a temporary of its own that is not to take its name (a write that failed or was
    // given up): 0 or the system's error number. One the medium keeps (any error but its
    // absence) is named in the run's leftBehind.
    int removeTemporary(const QString &temporaryName) const;
    // True when the entry name is a link.
    bool isLink(const QString &name) const;
    // Writes each file whole through a temporary, synced before any name changes, as
    // writeFilesAtomically does; none is replaced when one cannot be written. False with the
    // reason in *why, the file in *failedName and errno set to the system's error number; a
    // temporary of theirs that could not be removed is in the run's leftBehind.
    bool writeFiles(const QList<std::pair<QString, QByteArray>> &files, bool ownerOnly = false,
        QString *why = nullptr, QString *failedName = nullptr) const;
    bool writeFile(const QString &name, const QByteArray &data, bool ownerOnly = false,
        QString *why = nullptr) const;
    // Removes the temporaries an earlier or ended run left here (regular files of the
    // temporaries' names that no running program holds locked), and nothing else. Each is
    // closed before it is removed; one the medium keeps is named in the run's leftBehind
    // under the name it has there, and returned by its path.
    QStringList removeLeftoverTemporaries() const;

private:
    void close();
    bool writtenUnderName(const QString &name) const;
    // kNotTheFolderChosen with *why set once the folder chosen is no longer at its path; else 0.
    int chosenGone(QString *why) const;

    std::shared_ptr<const ChosenFolder> m_chosen;
    FolderWithin m_opened;
    QString m_path;
    std::shared_ptr<WrittenThisRun> m_written;
};

// The temporary name a copy is written under beside finalPath: hidden, unique, and never
// longer (in bytes or characters) than the final name allows.
QString temporaryNameFor(const QString &finalPath, quint64 unique);
// True for a name of the form temporaryNameFor gives.
bool isTemporaryName(const QString &fileName);

// True for an error by which a medium or the server that runs it has gone: a card or a
// drive pulled out, a share or a FUSE server whose connection ended.
bool isMediumGone(int code);
// True for an error by which no later file can be written to a medium: full, read-only, or
// gone.
bool takesNoLaterFile(int code);
// True for an error of the medium rather than of one file: one that takes no later file, or
// one that fails (an I/O error).
bool isMediumError(int code);
// True for an error of the folder a file is written into rather than of the file: an error
// of its medium, the folder refused (no permission) or gone, or a file larger than the
// system lets it hold. Every other file written there would fail the same way.
bool isFolderFault(int code);
// The reason for the operator when what failed on the medium failed for code: the medium
// gone is said as such ("the medium stopped answering: " before what), any other error
// leaves what as it is.
QString onMedium(int code, const QString &what);

} // namespace marlow2
