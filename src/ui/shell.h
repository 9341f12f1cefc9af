#pragma once

// Shell: what a page may do to the main window it sits in, and nothing more. The main window
// implements it and hands it to each page in the page's constructor, with references to the
// subsystem states the page uses; a page never sees the window's class.
//
// What it offers, by kind:
// - page switching: the page and Tools tab shown, the toolbar's page marker, the title;
// - where a page puts things: the frame (window coordinates are its coordinates), each page
//   and Tools tab, the parent of its message boxes and file dialogs;
// - the change mark: a document changed, so a close approved at a logout asks again;
// - the lists that pages share (the document lists the shell's rules read), named;
// - the other pages a page works with, named (built on first use, as the window builds them);
// - what a page registers: its series rule, its open step, its options rule, its part of the
//   relayout (the events below).

#include "ui/dialogs.h"

#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QGroupBox;
class QWidget;

namespace marlow2 {

class ListBox;
class Toolbar1;
class PlaylistPage;
class SchedulePage;
class MediaPage;
class ControlCodes;
class DeployPage;
class PlayerFilesPage;
class DatalogPage;
class DeviceTools;
class UsbUpdateTab;
class VirizuTab;
class IniFileQueue;
class FtpController;
class ErrorWin;
struct Options;
struct ShellHooks;

// The player series chosen at start-up.
enum class PlayerSeries { None, Kipra, Lurna, Nerka, Rokta };

// What follows the document's name in the main window's title.
inline constexpr QLatin1StringView kTitleSuffix { " - Marlow 2" };

// The window's events that pages follow.
class ShellEvents : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    // After each relayout on a resize of the window, and once a resize has ended.
    void resizing();
    void resized();
    // The window was shown or hidden.
    void visibilityChanged(bool visible);
    // The page shown (MainPage) or the Tools tab shown (ToolsTab) changed.
    void mainPageChanged(int mainPage);
    void toolsTabChanged(int tab);
    // The enabling rule set the preview's controller style (2 full controller, 0 none).
    void moviePlayerControllerStyleChanged(int style);
};

class Shell
{
public:
    using SeriesRule = std::function<void(PlayerSeries)>;

    // ---- page switching ----
    virtual int MainPage() const = 0;
    virtual void setMainPage(int mainPage) = 0;
    virtual int ToolsTab() const = 0;
    virtual void setToolsTab(int tab) = 0;
    // Moves the page marker under a toolbar item (212, 287, 345 or 398).
    virtual void moveMarker(int left) = 0;
    virtual Toolbar1 *toolbar() const = 0;
    virtual void setTitle(const QString &title) = 0;
    // The window is shown.
    virtual bool shown() const = 0;
    // Runs the page change's rules again for the page shown (the toolbar, the total line).
    virtual void PagePanel1_Change() = 0;
    // The bottom bar's total line ("Total Files Size: ...").
    virtual void setTotalSizeText(const QString &text) = 0;
    virtual void showTotalSizeText(bool shown) = 0;

    // ---- where a page puts things ----
    // The content area: window coordinates are its coordinates.
    virtual QWidget *frame() const = 0;
    virtual QWidget *page(int mainPage) const = 0;
    virtual QWidget *toolsTab(int tab) const = 0;
    // A group box the frame builds on a page for its page's controls, by its object name
    // (GroupBox15, trackGroupBox, GroupBox1; GroupBox23, GroupBox14; GroupBox8; GroupBox12;
    // GroupBox17, SelectDirvesGroupBox, GroupBox24). Each carries an Anchors in window
    // coordinates.
    virtual QGroupBox *group(const QString &name) const = 0;
    // The parent of a message box or file dialog: the window while it is shown, else none.
    virtual QWidget *dialogParent() = 0;
    // The window itself as the parent of a page's own objects and windows, and what a run
    // that holds the window disables: its pages and its toolbar (holdPages), its menus too
    // (menus).
    virtual QWidget *windowWidget() = 0;
    virtual QWidget *pagesArea() const = 0;
    virtual QWidget *menus() const = 0;

    // ---- the change mark ----
    // A document changed: a close approved at a logout asks again.
    virtual void withdrawCloseApproval() = 0;

    // ---- the lists the pages share ----
    virtual ListBox *trackListbox() const = 0; // tracks of the editor's playlist (10 columns)
    virtual ListBox *storePlaylistListbox() const = 0; // row 0: the editor's playlist
    virtual ListBox *schListbox() const = 0; // tasks of the schedule project
    virtual ListBox *bcCodeStoreListbox() const = 0; // command keys: code, action (hidden)
    virtual ListBox *deployFileListbox() const = 0; // files of a deployment
    virtual ListBox *localPortListbox() const = 0; // files to upload to a player
    // Sums column 4 of list (the upload or the deploy list) and shows it in the total line.
    virtual void showTotalSize(const ListBox *list) = 0;
    // The deploy and upload lists' counts and the total size; every change of either list
    // ends with it.
    virtual void AllListboxListCount() = 0;

    // ---- the other pages, named (each built on first use) ----
    virtual PlaylistPage *playlistPage() const = 0;
    virtual SchedulePage *schedulePage() const = 0;
    // The Schedule page when it is built, else null.
    virtual SchedulePage *builtSchedulePage() const = 0;
    virtual MediaPage *mediaPage() const = 0;
    virtual ControlCodes *controlCodes() const = 0;
    virtual DeployPage *deployPage() const = 0;
    virtual PlayerFilesPage *playerFilesPage() const = 0;
    virtual DatalogPage *datalogPage() const = 0;
    virtual DeviceTools *deviceTools() const = 0;
    virtual UsbUpdateTab *usbUpdateTab() const = 0;
    virtual VirizuTab *virizuTab() const = 0;
    virtual IniFileQueue *iniFileQueue() const = 0;
    // The Deploy page sets itself here as the queue of the settings tabs' files.
    virtual void setIniFileQueue(IniFileQueue *queue) = 0;
    virtual FtpController *ftp() const = 0;
    virtual ShellHooks &shellHooks() = 0;
    // A deployment into a folder, an export or an import is copying.
    virtual bool copyRunning() const = 0;
    // Shows an error as a new error sheet on the window, at once.
    virtual ErrorWin *ShowError(const QString &title, const QString &message,
        const QList<Dialogs::NameList> &lists = {}, const QString &gap = QStringLiteral("\n")) = 0;

    // ---- what a page registers ----
    // Its controls' part of applying the chosen series.
    virtual void addSeriesRule(SeriesRule rule) = 0;
    // What it does in the window's open event (after the window was widened).
    virtual void addOpenStep(std::function<void()> step) = 0;
    // How its controls take the options read (read) and put their values back (write).
    virtual void addOptionsRule(std::function<void(const Options &)> read, std::function<void(Options &)> write) = 0;
    // The settings as read at start-up (or the initial values).
    virtual const Options &options() const = 0;
    virtual ShellEvents *events() = 0;
    // The preview's controller style the enabling rule set (2 full controller, 0 none).
    virtual int moviePlayerControllerStyle() const = 0;
    virtual void setMoviePlayerControllerStyle(int style) = 0;

protected:
    ~Shell() = default;
};

} // namespace marlow2
