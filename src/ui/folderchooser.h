#pragma once

// The folder chooser of the file dialogs (Dialogs::FileMode::Folder): a folder on a slow card,
// a hung card reader or a stale network share never holds the window. Every question to the
// file system (the listing, whether a place is there, whether the chosen folder is one) is
// asked on a thread of its own, which nothing waits for, the program's end included; the
// answer comes back through the event loop, and one for a folder no longer shown is dropped.
//
// The window shows the folder the operator is in on a line that can be typed into, its
// sub-folders (double-click or Return enters one, Backspace or Up goes to the parent), places
// (Home, /media, /run/media/<user>, /mnt and "/", each where it is there), "Reading …" while
// a folder is read and "Not answering" once it has taken over a second: the operator can go
// elsewhere at once. OK chooses the folder on the line (a selected sub-folder puts its path
// there); it closes once the file system has said that it is a folder.

#include "ui/dialogs.h"

#include <QDialog>
#include <QString>
#include <QTimer>

#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace marlow2 {

namespace media {
class FolderLister;
struct FolderEntry;
}

class FolderChooser : public QDialog
{
    Q_OBJECT
public:
    // Shows request.title, opens request.folder (the home folder when empty); the accept
    // button reads request.acceptLabel ("Choose" when empty).
    FolderChooser(QWidget *parent, const Dialogs::FileRequest &request);
    ~FolderChooser() override;

    // The chosen folder's absolute path once accepted; empty otherwise.
    QString chosen() const { return m_chosen; }
    // The folder whose sub-folders are listed.
    QString folder() const { return m_folder; }

    // How long a question may go unanswered before "Not answering" shows (1000 ms).
    void setAnswerWait(int milliseconds) { m_slow.setInterval(milliseconds); }

    QLineEdit *pathLine() const { return m_path; }
    QListWidget *folderList() const { return m_list; }
    QListWidget *placeList() const { return m_places; }
    QLabel *statusLabel() const { return m_status; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *upButton() const { return m_up; }

    // Lists folder (an absolute path, or one relative to the folder shown).
    void openFolder(const QString &folder);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Link;
    QString absolute(const QString &typed) const;
    void goUp();
    void enterCurrent();
    void tryAccept();
    void waiting();
    void answered();
    void addPlace(int order, const QString &text, const QString &path);
    void onEntries(const QList<media::FolderEntry> &entries);

    std::shared_ptr<Link> m_link;
    media::FolderLister *m_lister = nullptr;
    QLineEdit *m_path = nullptr;
    QListWidget *m_list = nullptr;
    QListWidget *m_places = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_up = nullptr;
    QPushButton *m_ok = nullptr;
    QTimer m_slow;
    QString m_folder;
    QString m_chosen;
    quint64 m_check = 0; // the OK's question in flight (0: none)
    quint64 m_questions = 0;
};

} // namespace marlow2
