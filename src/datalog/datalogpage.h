#pragma once

// The "Datalog Reader" tab of the Tools page: opens a player's play datalog, sync log or
// system file (a file, a folder scanned with its type, date and player filters, or the
// datalog folder fetched from a player), shows it line by line with its notable lines in
// the summary, counts the plays per track for one hour or the whole day, draws them as a
// bar chart to print, and saves the line table as CSV.
//
// The readers, the statistics, the scan and the CSV bytes are the core's (logreaders.h,
// playstats.h, logscan.h, csvexport.h). A log is read by LogReading (logreading.h), a folder
// scanned by FolderScan (folderscan.h), each on a thread of its own, and a player's datalog
// folder fetched by DatalogFetch (datalogfetch.h); this class puts their results into the
// controls. Its state lives in these controls and in the datalog state (datalogstate.h).

#include "datalog/chartprinting.h"
#include "datalog/datalogchart.h"
#include "datalog/datalogstate.h"
#include "datalog/folderscan.h"
#include "datalog/logreaders.h"
#include "datalog/logreading.h"
#include "datalog/logscan.h"
#include "datalog/playstats.h"
#include "core/mediumtask.h"
#include "core/mediumwrite.h"
#include "playerfiles/transferstate.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QPainter;
class QProgressBar;
class QPushButton;
class QScrollBar;
class QSlider;
class QTimer;
class QFrame;

namespace marlow2 {

class DatalogFetch;
class ListBox;
class LogTable;
class PagePanel;
class Shell;

class DatalogPage : public QObject
{
    Q_OBJECT
public:
    DatalogPage(Shell *w, DatalogState &datalog, TransferState &transfers);
    ~DatalogPage() override;

    // ---- controls of the tab ----
    QPushButton *OpenFileBtn = nullptr;
    QPushButton *csvPushbutton = nullptr;
    QLabel *OpenFileNameText = nullptr;
    QLabel *StaticText23 = nullptr; // "Datalog:"
    QLabel *DateText = nullptr;
    QLabel *TZLabel = nullptr;
    QLabel *openingStaticText = nullptr;
    QLabel *Canvas7 = nullptr; // the header banner
    QFrame *Separator24 = nullptr;
    QPushButton *dataButton = nullptr;
    QPushButton *chartButton = nullptr;
    QPushButton *printButton = nullptr;
    QLabel *clockText = nullptr;
    QSlider *clockSlider = nullptr;
    QLabel *MACorIDtxt = nullptr;
    QComboBox *MacFilter = nullptr;
    QLabel *StaticText41 = nullptr; // "Date:"
    QComboBox *DateFilter = nullptr;
    QLabel *StaticText40 = nullptr; // "Type:"
    QComboBox *FilterList = nullptr;
    PagePanel *PagePanel2 = nullptr; // page 0 the line table, page 1 the chart
    LogTable *TrackInfoList = nullptr;
    ChartCanvas *chartCanvas = nullptr;
    QScrollBar *ScrollBar1 = nullptr;
    ListBox *logFilelist = nullptr;
    QPushButton *netFolderBtn = nullptr;
    QPushButton *FolderBtn = nullptr;
    QFrame *Separator25 = nullptr;
    LogTable *SummaryList = nullptr;
    // Shown while a large log is read: its name and a busy bar.
    QFrame *readingPanel = nullptr;
    QLabel *readingText = nullptr;
    QProgressBar *readingBar = nullptr;

    // The track play counts of the hour filter (what the chart draws).
    const QList<datalog::TrackCount> &trackTimes() const { return m_trackTimes; }

    // ---- one log file ----
    void FilterFile(const QString &path);
    void OpenFileBtn_Action();
    void logFilelist_Change();
    void TrackInfoList_DropObject(const QStringList &paths);
    void LoadDatalogFile(const QString &path, datalog::LogContents log, datalog::PlayStatistics plays);
    void LoadVIrizuFile(const QString &path, datalog::LogContents log);
    void LoadSystemFile(const QString &path, datalog::LogContents log);

    // Every log is read on a thread of its own, the window going on meanwhile; a reading
    // (or a folder scan) that has not ended after this long shows the reading panel.
    static constexpr int kShowReadingAfterMs = 180;
    // Whether a log is being read.
    bool isReading() const { return m_logReading->isReading(); }
    // The readings of every page whose thread has not yet handed its log over (or given up).
    static int readingsAtWork() { return LogReading::atWork(); }
    // Called on the reading's thread before a log is read there (tests hold the reading).
    void setReadHook(std::function<void()> hook) { m_logReading->setHook(std::move(hook)); }

    // ---- page switching and the summary ----
    void dataButton_Action();
    void chartButton_Action();
    void SummaryList_Change();
    void logFilelist_DoubleClick();

    // ---- statistics and chart ----
    void clockSlider_ValueChanged();
    void calTrackProcessing(int hour);
    void drawChartProcessing(QPainter &g);
    void printButton_Action();
    // How the print dialog is asked (tests answer it): true prints on the printer; none
    // (the start) shows the standard print dialog.
    void setPrintDialog(PrintDialog dialog) { m_printDialog = std::move(dialog); }

    // ---- folders and filters ----
    void FolderBtn_Action();
    // Opens the first path as the folder button does, once its scan has found it there; a path
    // that is not there changes nothing.
    void logFilelist_DropObject(const QStringList &paths);
    // The opening steps: filters back to "All", the first scan, the first file opened.
    void openFolder(const QString &path);
    // Lists the logs of the folder that pass the filters and opens the first. The folder is
    // walked on a thread of its own, the window going on meanwhile; its rows land from the
    // event loop. A scan that has not answered after kShowReadingAfterMs shows the reading
    // panel with the folder's name.
    void FilterFolder(const QString &path);
    // Whether a folder scan is waited for.
    bool isScanning() const { return m_folderScan->isScanning(); }
    void FilterList_Change();
    void DateFilter_Change();
    void MacFilter_Change();

    // ---- CSV ----
    void csvPushbutton_Action() { saveAsCSV(); }
    // Asks where, then writes the line table there as CSV on a thread of its own (the folder
    // chosen may lie on a medium that is slow or does not answer); the result is told from
    // the event loop once the medium has answered.
    void saveAsCSV();

    // ---- fetching a player's datalog folder ----
    void netFolderBtn_Action();
    DatalogFetch *fetch() const { return m_fetch; }

    datalog::LogFamily family() const;

private:
    void build();
    // Reads a log of kind and shows it (a large one in the background).
    void readLog(const QString &path, datalog::LogKind kind);
    void showRead(
        const QString &path, datalog::LogKind kind, LogReading::Result &result, bool keepCurrent = false);
    void cancelReading();
    // Work of the page found no thread to run on: once the event loop turns, a box says so.
    void sayNoThread();
    void leftTab();
    void endReading();
    void reportLoadError(const QString &path, const datalog::ReadLog &read);
    // "File: " and the log's name, with the folder it lies in within the open folder.
    QString fileCaption(const QString &path) const;
    void applySeries();
    void setColumns(const QString &widths, const QString &heading1, const QString &heading2);
    // Puts the log read from path on show.
    void setLog(const QString &path, datalog::LogContents log);
    // Selects the row of the log on show in the log file list (none when it is not listed);
    // keepCurrent leaves the list's current row where it is.
    void selectShownLog(bool keepCurrent = false);
    void refreshLogListHeading();
    void showTableOnly();
    // Shows the chart's scroll bar when the bars of the counts on show run below the axis.
    void fitChartScrollBar();
    void rescan();
    // A scan of path with the filters as they are now.
    FolderScan::Request scanRequest(const QString &path) const;
    // The first steps of an opening, before its scan: no logs listed yet, both filters "All".
    void resetFolderFilters();
    // The list made anew for folder: its rows go, and so does the reading of a log.
    void beginList(const QString &folder);
    void startScan(std::shared_ptr<const FolderScan::Request> request);
    void scanAnswered(const FolderScan::Request &request, bool found, const datalog::ScanResult &result);
    // Puts the rows of a scan into the list and opens the first.
    void showScan(const FolderScan::Request &request, const datalog::ScanResult &result);
    void sayReading(const QString &name);
    // Writes bytes to path as every saved file is (safefile.h), on a thread of its own; done
    // has whether it was written, and the system's reason when not, from the event loop.
    // A page gone first takes no answer.
    void saveFile(const QString &path, QByteArray bytes,
        std::function<void(DatalogPage *page, bool written, const QString &reason)> done);
    QString fileListPath(int row) const;

    Shell *w;
    DatalogState &m_datalog;
    // The values behind the date and player filters' entries (entry k of a list is the
    // filter's entry k + 1, after "All"), and whether the next scan is an opening (0) or a
    // rescan of the folder open (1).
    QStringList DateList = QStringList(2);
    QStringList MacID = QStringList(2);
    int ListControl = 0;
    datalog::PlayStatistics m_plays;
    QList<datalog::TrackCount> m_trackTimes;
    BarColours m_colours;
    PrintDialog m_printDialog;
    QString m_shownPath; // the absolute path of the log on show, empty when none
    bool m_choosingFromList = false; // a row chosen in the log file list is being opened
    LogReading *m_logReading = nullptr; // the reading under way, if any
    QTimer *m_readingShows = nullptr; // shows the reading panel once a reading or scan takes long
    FolderScan *m_folderScan = nullptr; // the scan waited for, if any
    DatalogFetch *m_fetch = nullptr;
    // The opening under way was the operator's choice: once its scan has landed, a wrongly
    // named file is reported again by the next scan that reports such files.
    bool m_openingChosen = false;
    // The files being written (CSV, printed PDF), each until its answer.
    MediumWrites<DatalogPage> m_saves;
    // The folder the last chart printed to a PDF file went to (empty: none yet): the next
    // PDF file is proposed there, else in Documents.
    QString m_pdfFolder;
};

} // namespace marlow2
