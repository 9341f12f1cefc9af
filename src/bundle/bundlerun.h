#pragma once

// BundleRun: the copying part of one export or import. It hands the rows of its copy list
// to the copy engine, shows each file in the progress window ("Export File... k of n"),
// stops when the progress window's Cancel is pressed, writes the files generated after
// the copy, and ends with the closing steps and the summary. It deletes itself when done.

#include "bundle/bundleplan.h"
#include "core/mediumtask.h"
#include "core/targetfolder.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

namespace marlow2 {

class App;
class CopyEngine;
class ListBox;
class FtpController;
class PlaylistPage;
class ControlCodes;
class Shell;
class Toolbar1;
struct BundleState;
struct PlaylistState;
struct ProjectState;
struct TransferState;

// What an export or an import works on: the shell, through which it shows its pages and
// boxes, and the states of the documents it copies (the export and import commands make it
// from the application object's).
struct BundleSide
{
    Shell *shell;
    App *app;
    ProjectState &project;
    PlaylistState &playlist;
    BundleState &bundle;
    TransferState &transfers;

    ProjectState &projectState() const { return project; }
    PlaylistState &playlistState() const { return playlist; }
    BundleState &bundleState() const { return bundle; }
    TransferState &transferState() const { return transfers; }
    QWidget *dialogParent() const;
    Toolbar1 *toolbar() const;
    FtpController *ftp() const;
    PlaylistPage *playlistPage() const;
    ControlCodes *controlCodes() const;
    ListBox *storePlaylistListbox() const;
    void setMainPage(int mainPage) const;
    void moveMarker(int left) const;
};

// The export ("PLL": the editor's playlist, "PRJ": the schedule project) as a bundle folder,
// and the import of such a bundle into the document folders. Both copy on a worker thread and
// return once the copy has started; exportBool or importBool stays true until it has ended.
void exportProcessing(const BundleSide &side, const QString &kind);
void importProcessing(const BundleSide &side, const QString &kind);

class BundleRun : public QObject
{
    Q_OBJECT
public:
    // A file written by its writer once the copy has ended (not after Cancel).
    struct Generated
    {
        QString name;
        std::function<bool(QString *error)> write; // false with the reason in error
    };

    BundleRun(const BundleSide &side, bool exporting);
    ~BundleRun() override;

    // What was written before the copy and what was refused; start adds to it.
    bundle::Summary summary;
    // An export's folder chosen: no link inside it is written through by the copy. Empty
    // for an import.
    QString within;
    // The folders chosen, each opened once for the run: the copy's folders are opened from
    // them, never from their paths again. None: each copy's folder is opened by its path.
    std::shared_ptr<ChosenFolders> chosen;
    // An import's folders chosen (the playlist, content and project folders): each row's copy
    // is opened from the one that holds its folder, through chosen. Empty for an export.
    QStringList roots;
    // What the run has written, its media and its other files alike: none of them is replaced
    // by a later file of the run (a card that takes "a.jpg" and "A.JPG" as one name).
    std::shared_ptr<WrittenThisRun> written = std::make_shared<WrittenThisRun>();

    // Copies rows in order; row i is file number firstNumber + i of total in the task
    // line, and the generated files follow with the next numbers. The main window's pages
    // and toolbar take no input from here until the run ends (resetWindow).
    void start(const QList<bundle::BundleRow> &rows, int firstNumber, int total,
        const QList<Generated> &generated = {});

    CopyEngine *engine() const { return m_engine; }
    // Stops the copy as Cancel does, for reason: the summary says that the run stopped so.
    void stop(const QString &reason);
    // The number of the first copied file in the task line, and the count it shows.
    int firstNumber() const { return m_first; }
    int total() const { return m_total; }

    // Shows the progress window, whose Cancel stops this run from then on.
    void showProgress();

    // The run of the shell's window, if one is going on.
    static BundleRun *of(Shell *w);
    // Closes the progress window, clears the export and import flags and gives the window's
    // pages and toolbar back: the end of every export or import, whether its copy ran or not.
    static void resetWindow(const BundleSide &side);

Q_SIGNALS:
    void done(bool cancelled);

private:
    void copyFinished(bool cancelled);
    void cancel();
    void writeGenerated();
    void generatedWritten(bool ok, const QString &error);
    void cancelWrites();
    void finish(bool cancelled);
    void update(int number, const QString &name);
    void showLatest();

    BundleSide m_side;
    bool m_started = false; // the copy has begun: Cancel stops the engine
    CopyEngine *m_engine = nullptr;
    QList<bundle::BundleRow> m_rows;
    QList<int> m_jobRows; // copy job -> row
    QList<Generated> m_generated;
    TaskHandle<MediumTask<BundleRun>> m_writes; // the generated files being written
    qsizetype m_answered = 0; // generated files whose write has answered
    int m_first = 1;
    int m_total = 0;
    // The window shows the latest file and byte count a few times a second, not once for
    // every small file, so that drawing never holds the copy up.
    QTimer m_refresh;
    int m_latestRow = -1;
    qint64 m_done = 0, m_allTotal = 0;
};

} // namespace marlow2
