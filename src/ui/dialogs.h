#pragma once

// The dialogs service: every message box and file dialog of the program goes through
// Dialogs::instance(), so tests replace it with ScriptedDialogs (scripteddialogs.h), script
// the answers and read the exact texts shown.
//
// Message boxes show their texts as plain text: a text that comes from a file, a server or
// a player is never read as markup. A box keeps within the free room of its screen: when its
// texts would make it taller, they scroll (the explanation under the main text first) and
// the icon and the buttons stay in view; a box that fits is laid out as the toolkit does,
// except that each line of its texts no wider than a box's line (the toolkit's own width for
// a message, up to half the screen) shows whole: the box widens for it rather than break or
// cut it. Longer lines wrap at word ends.
// Files and folders are chosen in choosers of our own (filechooser.h, folderchooser.h), which
// ask the file system nothing on the GUI thread, so that a slow or stuck medium never holds
// the window: a folder that does not answer says so, and the operator goes elsewhere or
// cancels. They honour the request's title, folder, acceptLabel, suggestedName and filter
// (from FileType::filter(): "Play List Files (*.pll *.PLL)").
//
// Two primitives do the work and are what a replacement overrides:
//   showMessage(parent, MessageRequest) -> index of the pressed button (from 0)
//   chooseFile(parent, FileMode, FileRequest) -> chosen path, empty when cancelled
// The other functions are conveniences on top of them. The "sheet" forms open a
// window-modal dialog and return at once; done runs later, from the event loop, with the
// chosen path ("" when cancelled).

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

class QFont;
class QWidget;

namespace marlow2 {

class Dialogs
{
public:
    enum class Icon { None, Information, Caution, Stop, Question };
    enum class FileMode { Open, Save, Folder };

    // A list of names a box reports (files not written, files not received): its heading
    // line, if any, then one name a line, each name already cut to what is shown of a text
    // from outside (visibleName).
    struct NameList
    {
        QString heading;
        QStringList names;
    };

    struct MessageRequest
    {
        QString title; // window title; "Marlow 2" when empty
        QString text; // the main text
        QString informative; // the smaller explanation under it
        Icon icon = Icon::None;
        QStringList buttons { QStringLiteral("OK") }; // captions, left to right in reading order
        int defaultButton = 0; // index pressed by Return
        int escapeButton = -1; // index pressed by Escape; -1: none
        // Lists under the explanation, each after listGap. They are never joined into the
        // texts by the caller: the box names of each what fits its screen and says how many
        // more there are, and holds them whole in its details (listsBounded).
        QList<NameList> lists {};
        QString listGap = QStringLiteral("\n");
    };

    struct FileRequest
    {
        QString title; // dialog title
        QString folder; // folder shown first
        QString suggestedName; // Save: the file name offered
        QString filter; // e.g. "Play List Files (*.pll *.PLL)"; empty: all files. Save: a
                        // typed name that does not end with one of its extensions (in any
                        // letter case) gets the first one ("Spring.Show" -> "Spring.Show.pll");
                        // a typed folder, "." or ".." is no name: the dialog moves into it
                        // (unless documentFolder takes it)
        QString acceptLabel; // caption of the accept button; empty: the dialog's own
        // Save, for documents kept as a folder of their own (a project): tells whether a
        // folder is such a document. A typed name of such a folder is chosen as it stands
        // (no extension added, the dialog does not move into it), and the dialog asks
        // nothing about replacing files: the caller knows what a save replaces and asks.
        // It is called on a thread of its own (it asks the file system): it uses nothing but
        // the values it holds.
        std::function<bool(const QString &folder)> documentFolder;
        // Save: why a chosen file's name (its extension added) cannot be taken; empty when it
        // can. The dialog says it and stays open for another name. Called with the name alone.
        std::function<QString(const QString &name)> nameRefusal;
    };

    virtual ~Dialogs() = default;

    // The service in use (the real dialogs until setInstance replaces them; nullptr
    // restores them). The caller keeps ownership of what it installs.
    static Dialogs &instance();
    static void setInstance(Dialogs *dialogs);

    // ---- primitives ----
    virtual int showMessage(QWidget *parent, const MessageRequest &request);
    virtual QString chooseFile(QWidget *parent, FileMode mode, const FileRequest &request);
    virtual void chooseFileSheet(QWidget *parent, FileMode mode, const FileRequest &request,
        std::function<void(const QString &)> done);
    virtual void beep();

    // The box of showMessage, opened window-modal over parent without waiting for it: done
    // gets the index of the pressed button (-1: none) later, from the event loop. For a
    // question asked inside a dialog of ours.
    static void openMessage(QWidget *parent, const MessageRequest &request, std::function<void(int)> done);

    // The free room for a dialog of parent (a window or a widget in one; nullptr: the primary
    // screen): the available area of its screen less the frame the window manager puts
    // around a window. Message boxes and sheets keep within it.
    static QRect screenRoom(const QWidget *parent);
    // The widest a message box lays a line of its texts out for parent: three quarters of
    // the screen's free room. A line that is a path (it starts with "/") is laid out whole,
    // never broken at a blank or a "/", as long as it is no wider.
    static int widestLine(const QWidget *parent);
    // The rule every box's lists pass, so that no number of names makes a box larger than
    // its screen or holds the window while it is laid out. shown is informative with each
    // list as far as it fits in about lines lines of lineWidth pixels in font (at least its
    // heading and one name), a list cut short ending in "... and N more."; cut tells whether
    // anything was left out of shown (then the box's details hold it whole, makeDetails).
    // Only the names shown are measured.
    struct BoundedText
    {
        QString shown;
        bool cut = false;
    };
    static BoundedText listsBounded(const QString &informative, const QList<NameList> &lists,
        const QString &gap, const QFont &font, int lineWidth, int lines);
    // informative with every list whole, as the box's details hold it.
    static QString wholeText(const QString &informative, const QList<NameList> &lists, const QString &gap);
    // The lines of text a box of parent gives its lists: as many as fit the height a box may
    // take (the screen's free room) beside its details, its main text, buttons and margins;
    // and the lines of its details part (a fifth of the room).
    static int listLines(const QWidget *parent);
    static int detailLines(const QWidget *parent);
    // The details part of a box whose lists were cut: informative with every list whole
    // (wholeText), read-only and selectable, in a text area of lines lines that lays out only
    // the lines it shows. The text goes in a slice at a time from the event loop, and is let
    // go off the GUI thread when the area goes, so that no length of it holds the window.
    static QWidget *makeDetails(QWidget *parent, const QString &informative, const QList<NameList> &lists,
        const QString &gap, int lines);

    // Moves a window that is being shown (a message box, a sheet) so that it lies within the
    // free room of the screen it is on, frame included; a window that does lies still.
    static void keepWithinScreen(QWidget *window);

    // ---- conveniences ----
    // A message with an OK button.
    void message(QWidget *parent, const QString &text, const QString &informative = {},
        Icon icon = Icon::None, const QString &title = {});
    // Save / Don't Save / Cancel: returns 1 Save, 2 Don't Save, 3 Cancel. Caution icon,
    // title "Marlow 2"; Save is the default button, Escape means Cancel.
    int saveDontSaveCancel(QWidget *parent, const QString &text, const QString &informative);
    // Save / Don't Save, no way out but the two buttons: returns 1 Save, 2 Don't Save
    // (0 should the box close without a button).
    int saveDontSave(QWidget *parent, const QString &text, const QString &informative);
    // A question with two buttons (default "Yes" / "No"); true for the first.
    bool question(QWidget *parent, const QString &text, const QString &informative = {},
        const QString &yes = QStringLiteral("Yes"), const QString &no = QStringLiteral("No"));
    QString openFile(QWidget *parent, const FileRequest &request)
    {
        return chooseFile(parent, FileMode::Open, request);
    }
    QString saveFile(QWidget *parent, const FileRequest &request)
    {
        return chooseFile(parent, FileMode::Save, request);
    }
    QString chooseFolder(QWidget *parent, const FileRequest &request)
    {
        return chooseFile(parent, FileMode::Folder, request);
    }
};

} // namespace marlow2
