#pragma once

// SetupBox: the options dialog, opened from Tools > Options. Tab "Default Directory"
// shows the project, playlist and content folders ("View" opens a folder in the desktop's
// file browser, "..." chooses the content folder); tab "Command Key" edits a working copy
// of the command-key list (bcCodeStoreListbox). OK stores the content folder and the
// command keys in memory (they reach options.dat when the main window closes); Cancel
// drops every change. The dialog writes no file.
//
// The methods that the layout gives the main window (Window1.bcKayONOFF,
// Window1.addCommandKey) are members here; the two values they use (keyNo, keyOFF) are
// the control codes' (ControlCodes), outlive the dialog and are passed in by reference.

#include <QDialog>
#include <QPointer>
#include <QString>

#include <functional>

class QAbstractButton;
class QButtonGroup;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace marlow2 {

class CodeField;
class ListBox;
class TabPanel;

class SetupBox : public QDialog
{
    Q_OBJECT
public:
    struct Context
    {
        QString prjFolder; // ProjectState::prjFolder (absolute path)
        QString playlistFolder; // ProjectState::playlistFolder
        QString contentFolder; // ProjectState::contentFolder, the default content folder
        QString *contentFolderStr = nullptr; // ProjectState::contentFolderStr
        QPointer<ListBox> bcCodeStoreListbox; // the command-key list
        QString *keyNo = nullptr; // ControlCodes' keyNo
        bool *keyOFF = nullptr; // ControlCodes' keyOFF
    };

    SetupBox(const Context &context, QWidget *parent = nullptr);

    // How "View" opens a folder: the desktop's file browser (QDesktopServices) unless a
    // test installs its own. Returns true when the folder was handed over.
    using FolderViewer = std::function<bool(const QString &folder)>;
    static void setFolderViewer(FolderViewer viewer);
    static bool viewFolder(const QString &folder);

    // ---- controls (names of the layout) ----
    TabPanel *TabPanel1 = nullptr; // "Default Directory", "Command Key"
    QLabel *StaticText2 = nullptr;
    QLineEdit *prjFolderTextField = nullptr;
    QPushButton *prjFolderButton = nullptr;
    QLabel *StaticText3 = nullptr;
    QLineEdit *playlistFolderTextField = nullptr;
    QPushButton *playlistFolderButton = nullptr;
    QLabel *StaticText1 = nullptr;
    QLineEdit *contentFolderTextField = nullptr;
    QPushButton *contentFolderButton = nullptr;
    ListBox *bcCodeDisplayListbox = nullptr;
    QPushButton *bcAddButton = nullptr;
    QPushButton *bcRemoveButton = nullptr;
    QPushButton *bcClearButton = nullptr;
    QLabel *StaticText4 = nullptr;
    CodeField *bcCodeTextField = nullptr;
    QRadioButton *bcPlayRadioButton = nullptr;
    QRadioButton *bcNextRadioButton = nullptr;
    QRadioButton *bcStopRadioButton = nullptr;
    QRadioButton *bcVolDownRadioButton = nullptr;
    QRadioButton *bcPauseRadioButton = nullptr;
    QRadioButton *bcVolUpRadioButton = nullptr;
    QRadioButton *bcRepeatRadioButton = nullptr;
    QRadioButton *bcMuteRadioButton = nullptr;
    QFrame *Separator1 = nullptr;
    QPushButton *cancelPushButton = nullptr;
    QPushButton *okPushButton = nullptr;

    // The radio of action n (1..8), null outside.
    QRadioButton *actionRadio(int action) const;

    // ---- methods of the command-key editor ----
    void bcKayONOFF(bool on);
    void addCommandKey();

    // ---- handlers ----
    void Event_Open();
    void TabPanel1_Change();
    void contentFolderButton_Action();
    void prjFolderButton_Action();
    void playlistFolderButton_Action();
    void okPushButton_Action();
    void cancelPushButton_Action();
    void bcCodeDisplayListbox_Open();
    void bcCodeDisplayListbox_Change();
    void bcCodeTextField_MouseDown();
    void bcCodeTextField_KeyDown();
    void bcAddButton_Action();
    void bcRemoveButton_Action();
    void bcClearButton_Action();
    // The eight radio handlers: action is 1..8.
    void actionRadio_MouseDown(int action);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void buildDirectoryTab();
    void buildCommandKeyTab();
    void connectHandlers();
    void uncheckActionRadios();

    Context m_context;
    QString m_keyNo; // used when the context has no keyNo
    bool m_keyOFF = false;
    QButtonGroup *m_actionGroup = nullptr;
};

} // namespace marlow2
