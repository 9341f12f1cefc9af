#pragma once

// The folder chooser of the file dialogs (Dialogs::FileMode::Folder), and the base of the file
// chooser (filechooser.h): a folder on a slow card, a hung card reader or a stale network
// share never holds the window. Every question to the file system (the listing, whether a
// place is there, what a typed path names, making a folder) is asked on a thread of its own
// (askMedium, FolderLister), which nothing waits for, the program's end
// included; the answer comes back through the event loop, and one for a folder no longer
// shown, or a question the operator gave up, is dropped.
//
// The window shows the folder the operator is in on a line that can be typed into (it names
// the folder shown, whatever is selected below; a typed path is completed from the folder it
// lies in, listed as any folder is, and Tab completes it: pathcompleter.h), the folder's
// entries in columns (Name, Size, Type, Date Modified, "Today 14:05:09" for a file changed
// today; a click on a heading sorts by that column, folders first, names with numbers by
// their value, and the choosers opened later in the run come sorted so), its sub-folders (double-click or Return enters one; Backspace, Up or Alt+Up
// goes to the parent, Alt+Left and Alt+Right back and forward through the folders shown),
// places (Home, Desktop, Documents, the program's work folder, /media, /run/media/<user>,
// /mnt and "/", each where it is there; the one of the folder shown is highlighted),
// "Reading …" while a folder is read and "This folder does not answer." once it has taken
// over a second: the operator can go elsewhere or cancel at once. Ctrl+H shows or hides the
// hidden entries (names beginning with "."); the list's context menu has Show Hidden Files
// and New Folder. New Folder (Ctrl+Shift+N or F10) makes a folder in the folder shown, its
// name typed in place. Choose (Return on the folder line, or in a list without a selected
// folder) chooses the selected sub-folder, else the folder on the line; it closes once the
// file system has said that it is a folder, and says at once when there is none. A folder
// that cannot be written into (a read-only medium, no permission) is said as it is listed,
// naming it, and New Folder is disabled there.
//
// A chooser opened without a folder opens where the last one of this run chose a file, or
// else closed (the home folder at first): a folder that does not answer shows as such, it
// holds nothing.

#include "core/mediumtask.h"
#include "ui/dialogs.h"

#include <QDialog>
#include <QIcon>
#include <QRegularExpression>
#include <QString>
#include <QTimer>

#include <functional>
#include <vector>

class QAction;
class QGridLayout;
class QLabel;
class QLineEdit;
class QCompleter;
class QListWidget;
class QTreeView;
class QModelIndex;
class QPersistentModelIndex;
class QPushButton;

namespace marlow2 {

class ChooserRows;
class FolderLister;
class PathCompleter;
struct FolderEntry;

class FolderChooser : public QDialog
{
    Q_OBJECT
public:
    // Shows request.title, opens request.folder (when empty: the folder the last chooser
    // chose a file in or closed on, else the home folder); the accept button reads request.acceptLabel
    // ("Choose" when empty).
    FolderChooser(QWidget *parent, const Dialogs::FileRequest &request);
    ~FolderChooser() override;

    // The chosen path, absolute, once accepted; empty otherwise.
    QString chosen() const { return m_chosen; }
    // The folder whose entries are listed.
    QString folder() const { return m_folder; }
    // True while a question about a typed name or a new folder waits for its answer.
    bool asking() const { return bool(m_question); }

    // How long a question may go unanswered before the chooser says that it does not
    // answer (1000 ms).
    void setAnswerWait(int milliseconds) { m_slow.setInterval(milliseconds); }

    QLineEdit *pathLine() const { return m_path; }
    QTreeView *folderList() const { return m_list; }
    QListWidget *placeList() const { return m_places; }
    QLabel *statusLabel() const { return m_status; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *upButton() const { return m_up; }
    QPushButton *newFolderButton() const { return m_newFolder; }

    // Lists folder (an absolute path, or one relative to the folder shown); the folder shown
    // before it is the one Back goes to.
    void openFolder(const QString &folder);
    // Back and forward through the folders shown, and the parent of the folder shown.
    void goBack();
    void goForward();
    void goUp();
    // Whether hidden entries are listed.
    bool showsHidden() const;
    void setShowHidden(bool show);
    QCompleter *pathCompleter() const;
    // Adds a row for a new folder in the folder shown, its name ready to be typed; the folder
    // is made once the name is given.
    void startNewFolder();

    // What the chooser says while the folder is read, and once it has not answered a while.
    static QString readingText();
    static QString notAnsweringText();
    // What it says of a folder that cannot be written into (reason: the system's words).
    static QString notWritableText(const QString &folder, const QString &reason);

protected:
    // mode: what is chosen (Folder: the folder on the line; Open, Save: a file, as the file
    // chooser says). defaultTitle: the title when the request sets none.
    FolderChooser(QWidget *parent, const Dialogs::FileRequest &request, Dialogs::FileMode mode,
        const QString &defaultTitle, const QString &defaultAccept);

    // Choose, or Return where it chooses.
    virtual void accepting();
    // A file's row was double-clicked, or Return pressed on it.
    virtual void fileActivated(const QModelIndex &row);
    // The selection of the list changed; row is the selected row (invalid: none).
    virtual void selected(const QModelIndex &row);
    // The selected row of the list (invalid: none).
    QModelIndex selectedRow() const;

    // Asks question (returning a value) on a thread of its own; then(answer) runs on this
    // chooser's thread unless the operator has gone elsewhere meanwhile (another question,
    // another folder, the chooser closed). Until then the chooser says it waits on subject
    // (a folder), and after a while that subject does not answer.
    template<typename Question, typename Then> void ask(const QString &subject, Question question, Then then);
    // Shows text on the status line (plain text).
    void say(const QString &text);
    // Closes the chooser with path as its answer.
    void finish(const QString &path);
    // typed as an absolute path: relative to the folder shown, "~" the home folder, "." and
    // ".." resolved.
    QString absolute(const QString &typed) const;
    // The file rows shown: those whose names match one of patterns (none: no file rows).
    void setFilePatterns(const QList<QRegularExpression> &patterns);
    // The row's name, its path (empty while a new folder's name is typed) and whether it is
    // a folder.
    static QString nameOf(const QModelIndex &row);
    static QString pathOf(const QModelIndex &row);
    static bool isFolderRow(const QModelIndex &row);
    // The folder that holds path (an absolute path): "/" for "/" and for what lies in it.
    static QString parentOf(const QString &path);
    // Completes what is typed on line as the folder line is, with the files shown too;
    // returned() is Return on the completions with none of them taken.
    PathCompleter *completeNames(QLineEdit *line, std::function<void()> returned);

    QGridLayout *grid() const { return m_grid; }
    Dialogs::FileMode mode() const { return m_mode; }

    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;

private:
    using Task = MediumTask<FolderChooser>;

    // Lists folder, an absolute path, leaving the history as it is.
    void showFolder(const QString &folder);
    void showContextMenu(const QPoint &at);
    // A row double-clicked, or Return pressed on it: a folder is entered, a file is
    // fileActivated; a new folder whose name is being typed is left to it.
    void activate(const QModelIndex &row);
    // The folder on the folder line, once the file system has said that it is one: chosen
    // (choose) or gone into.
    void takeTypedFolder(bool choose);
    // target (an absolute path), likewise.
    void takeFolder(const QString &target, bool choose);
    void waiting();
    void answered();
    void endQuestion();
    // The folder shown can be written into (reason empty), or not for reason.
    void takeWriteRefusal(const QString &reason);
    void addPlace(int order, const QString &text, const QString &path, const QIcon &icon);
    void askPlaces();
    void highlightPlace();
    void onEntries(const QList<FolderEntry> &entries);
    bool showsFile(const QString &name) const;
    void newFolderNamed(const QModelIndex &row, bool given);
    void removeNewRow(const QModelIndex &row);
    void dropAll();

    Dialogs::FileMode m_mode;
    QGridLayout *m_grid = nullptr;
    FolderLister *m_lister = nullptr;
    QLineEdit *m_path = nullptr;
    ChooserRows *m_rows = nullptr;
    QTreeView *m_list = nullptr;
    QListWidget *m_places = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_up = nullptr;
    QPushButton *m_newFolder = nullptr;
    QPushButton *m_ok = nullptr;
    QAction *m_hiddenAction = nullptr;
    QAction *m_newFolderAction = nullptr;
    PathCompleter *m_pathCompletion = nullptr; // the folder line's
    QList<PathCompleter *> m_completions; // every line's
    QStringList m_back; // the folders shown before, the last one latest
    QStringList m_forward; // the folders Back left, the last one first
    QTimer m_slow;
    QString m_folder;
    QString m_folderNote; // said of the folder shown once nothing else is: it cannot be written
    QString m_chosen;
    QIcon m_folderIcon;
    QList<QRegularExpression> m_filePatterns;
    bool m_waitShown = false; // the status line says that the chooser waits
    std::unique_ptr<QPersistentModelIndex> m_newRow; // the new folder whose name is being typed
    QStringList m_madeHere; // the folders made in the folder shown
    TaskHandle<Task> m_question; // the question in flight, if any
    QString m_subject; // the folder m_question waits on
    std::vector<TaskHandle<Task>> m_placeQuestions;
};

template<typename Question, typename Then>
void FolderChooser::ask(const QString &subject, Question question, Then then)
{
    endQuestion();
    m_subject = subject;
    m_question = askMedium(
        this, std::move(question), [then = std::move(then)](FolderChooser *self, const auto &answer) {
            self->m_question.reset();
            self->answered();
            then(answer);
        });
    if (!m_question->wanted()) {
        // No thread could be made: the question is not asked.
        m_question.reset();
        say(mediumThreadRefusedText());
        return;
    }
    waiting();
}

} // namespace marlow2
