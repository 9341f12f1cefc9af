#pragma once

// App: the application object. It holds the state of the two documents (the editor's
// playlist and the schedule project), the table that binds command names to their
// handlers, the menu enabling rule, and the windows that exist once (reached through
// App::instance()->window1() and its siblings, each created on first use).
//
// Start-up (main.cpp): QApplication, then App (file types, document defaults, the twenty
// command bindings), then App::start() (the player-series chooser, painted first, whose open
// step brings up the main window with its menu bar MenuBar1, reads the options and shows the
// About box; AutoQuit on), then the event loop.
//
// Quitting: the main window's close (after its quit guard) writes the options, removes
// the temporary folders and quits; the chooser closed while the main window is not
// visible quits; the last window closed quits (AutoQuit). quit() is the one way out.

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace marlow2 {

class AboutBox;
class ChooseBox;
class KeyringSecretStore;
class MenuBar1;
class Shell;
class Window1;
struct BundleState;
struct ControlsState;
struct DeployState;
struct PlaylistState;
struct ProjectState;
struct ScheduleState;
struct TransferState;

class App : public QObject
{
    Q_OBJECT
public:
    explicit App(QObject *parent = nullptr);
    ~App() override;

    // The one application object (null before it is made and after it is gone).
    static App *instance();

    // Opens the default window, the player-series chooser, and turns AutoQuit on.
    void start();

    // ---- windows that exist once, created on first use ----
    Window1 *window1();
    // The main window as the commands of the subsystems see it (what a page may do to it),
    // and the states of the documents that those commands work on, held by the window.
    Shell *shell();
    ProjectState &projectState();
    PlaylistState &playlistState();
    ScheduleState &scheduleState();
    ControlsState &controlsState();
    DeployState &deployState();
    BundleState &bundleState();
    TransferState &transferState();
    ChooseBox *chooseBox();
    AboutBox *aboutBox();
    bool hasWindow1() const;
    bool hasChooseBox() const;
    bool hasAboutBox() const;
    bool hasMenuBar1() const;
    // The menu bar, made at its first use (the main window's creation shows it).
    MenuBar1 *menuBar1();
    KeyringSecretStore *keyring() const { return m_keyring; }

    // ---- document state ----
    QString fnpll; // playlist file chosen in the playlist Save As dialog
    QString fprj; // current project file
    bool saveButtonBol = false; // a requested playlist save is still pending
    int pn = 0; // number of the untitled playlist "newpll<pn>.pll"
    QString pllHeader = QStringLiteral("newpll1.pll");
    QString prjHeader = QStringLiteral("newprj.prj");
    bool prjSavedBool = false; // the project has no unsaved changes
    QString prjFullPath; // path of the project file; empty: none yet
    QString prjTempHeader = QStringLiteral("newprj.prj");
    bool doubleClickBool = false; // the editor's playlist came from the project list

    // ---- command binding ----
    // The bound command names, in binding order.
    QStringList commandNames() const { return m_commandOrder; }
    // Runs the handler bound to name; false when no handler is bound to it.
    bool runCommand(const QString &name);

    // ---- events ----
    void Event_Open();
    // The menu enabling rule; runs before a menu opens and whenever its inputs change.
    void Event_EnableMenuItems();

    // ---- menu command handlers ----
    // File > Quit: closes the main window, which passes the quit guard.
    void _FileQuit_Action();
    // The desktop session is ending: false while a deployment, an export or an import
    // copies (the logout is then cancelled and the copy goes on); else, with interaction
    // allowed, the quit guard's save questions, once for the logout (the window's close that
    // ends the session asks nothing more); false when the operator cancelled (the logout is
    // then cancelled). Closes nothing.
    bool commitData(bool allowsInteraction);
    void _AboutMarlow2_Action();
    void _OpenPRJFile_Action();
    void _SavePRJFile_Action();
    void _AddOpenPlaylist_Action();
    void _AddNewPlaylist_Action();
    void _SaveAsPlaylist_Action();
    void _SavePlaylist_Action();
    void _ToolsUSBUpdate_Action();
    void _ToolsVIRIZUTool_Action();
    void _ToolsDatalogReader_Action();
    void _ToolsIPLocator_Action();
    void _ToolsZKRemote_Action();
    void _ToolsOption_Action();
    void _OpenPlaylist_Action();
    void _NewPRJFile_Action();
    void _SaveAsPRJFile_Action();
    void _ExportPlaylist_Action();
    void _ExportSchedule_Action();
    void _ImportPlaylist_Action();
    void _ImportSchedule_Action();

    // ---- document commands ----
    void PlaylistSaveAs();
    void PRJOpen();
    void newPlaylistOpen();
    void PlaylistOpen();
    // The Save / Don't Save / Cancel prompt; kind 1, 2 or 3 chooses the explanation and
    // whether Cancel is offered. Returns 1 Save, 2 Don't Save, 3 Cancel.
    int saveMsgBox(const QString &message, int kind);
    // The editor's playlist has tracks and unsaved changes; the project has tasks and
    // unsaved changes.
    bool playlistUnsaved();
    bool projectUnsaved();
    // The answer to a save question, and whether the save it asked for was made.
    struct SaveAnswer
    {
        int answer = 3;
        bool saved = false;
        // Don't Save, or Save and the file was written.
        bool mayGoOn() const { return answer == 2 || saved; }
    };
    // The save question for the editor's playlist (saveMsgBox's kind; the text "Do you
    // want to save the changes you made in the playlist "name" ?" unless message is
    // given); Save saves the playlist, through the file dialog when saveAs is set.
    SaveAnswer askToSavePlaylist(int kind, bool saveAs = false, const QString &message = QString());
    // The same for the project ("... in the schedule playlist "name" ?").
    SaveAnswer askToSaveProject(int kind, const QString &message = QString());
    void newPLLProcessing();
    void openPLLProcessing();
    void needSaveMark(const QString &name);
    // The project's change marker whatever page is showing, for a change that its files
    // are to keep (settings applied apart from them by the settings tab by): the project is
    // unsaved and its header marked; the title says so at once on the Schedule page and on
    // the Tools page, whose settings are the project's.
    void needProjectSaveMark(const QObject *by);
    // Settings applied by the tab by as the project's files hold them: the mark that by's
    // own Apply made goes, and the project is saved again when nothing else has marked it
    // since it was last opened or saved (no other tab's Apply, no edit, no save tried).
    void withdrawProjectSaveMark(const QObject *by);
    void PlaylistSave();
    void openPRJProcessing();
    void PRJSaveAs();
    void newPRJProcessing();
    void addPlaylistFile();
    void PRJSave();
    void doubleClickOpenPLL();
    // Shows the options dialog modal within the main window and returns when it is closed.
    void runSetupBox();

    // Ends the application (exit code 0).
    void quit();
    bool quitRequested() const { return m_quitRequested; }

Q_SIGNALS:
    void quitting();

private:
    // Runs the event loop, without input, until the window has been painted once.
    static void waitPainted(QWidget *window);
    void bind(const QString &name, void (App::*handler)());
    void showToolsTab(int tab);
    void closeWindows();
    // Marks the project changed under name: the header, the title on the Schedule page and
    // on the Tools page, whose settings are the project's.
    void markProjectChanged(const QString &name);
    // The settings tabs whose Apply alone marked the project changed, while it was otherwise
    // as last opened or saved; empty once anything else marked it.
    QList<const QObject *> m_settingsMarks;

    QPointer<MenuBar1> m_menuBar;
    QPointer<Window1> m_window1;
    QPointer<ChooseBox> m_chooseBox;
    QPointer<AboutBox> m_aboutBox;
    KeyringSecretStore *m_keyring = nullptr;
    QHash<QString, std::function<void()>> m_commands;
    QStringList m_commandOrder;
    bool m_quitRequested = false;
    bool m_starting = false; // start() builds the main window, its shown page first
};

} // namespace marlow2
