#pragma once

// The file chooser of the file dialogs (Dialogs::FileMode::Open and Save): the folder chooser
// (folderchooser.h) with the folder's files, a file name line and the types to show. Like
// it, it asks the file system nothing on the GUI thread: a folder that does not answer says
// so, and the operator goes elsewhere or cancels at once.
//
// Return on the folder line goes to the folder typed (a path of nothing is said). The file
// name line, where the focus starts, completes names and paths typed as the folder line does,
// offering the folders and the files shown (pathcompleter.h). The list
// shows the folder's sub-folders and its files of the type chosen (the request's
// filter: "Play List Files (*.pll *.PLL)", several joined by ";;"; "All Files" is always
// among them). A
// click on a file puts its name on the name line; a double-click or Return on it, Return on
// the name line or the accept button chooses what the line names (a name in the folder shown,
// or a path):
// - a folder: the chooser goes there (Save: unless it is a document of its own,
//   FileRequest::documentFolder, which is then chosen as it stands);
// - Open: an existing file is chosen; a name without one of the type's extensions that is
//   not there takes the first of them that is ("pl1" opens pl1.pll); a name of nothing is
//   said ("There is no file of that name.");
// - Save: a name that does not end with one of the type's extensions gets the first one; a
//   file there is replaced only after the question "NAME already exists. Do you want to
//   replace it?" (not asked for documents kept as folders: their caller asks); a name in a
//   folder that is not there is said, and so are a name the request refuses
//   (FileRequest::nameRefusal) and a folder that cannot be written into (named).
// Every one of these looks is asked off the GUI thread; the question box opens without
// waiting on anything.

#include "ui/folderchooser.h"

class QComboBox;

namespace marlow2 {

class FileChooser : public FolderChooser
{
    Q_OBJECT
public:
    // mode: Open or Save. The title is request.title ("Open" / "Save As" when empty), the
    // accept button request.acceptLabel ("Open" / "Save" when empty); Save offers
    // request.suggestedName.
    FileChooser(QWidget *parent, Dialogs::FileMode mode, const Dialogs::FileRequest &request);

    QLineEdit *nameLine() const { return m_name; }
    QComboBox *typeBox() const { return m_types; }

    // The text of the question before a file is replaced.
    static QString replaceQuestion(const QString &name);

protected:
    void accepting() override;
    void fileActivated(const QModelIndex &row) override;
    void selected(const QModelIndex &row) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void typeChosen(int index);
    void askReplace(const QString &path);

    QLineEdit *m_name = nullptr;
    QComboBox *m_types = nullptr;
    QList<QStringList> m_typePatterns; // per entry of m_types: its patterns ("*.pll")
    std::function<bool(const QString &)> m_documentFolder;
    std::function<QString(const QString &)> m_nameRefusal;
};

} // namespace marlow2
