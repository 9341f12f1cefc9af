#include "app/app.h"
#include "core/threadstart.h"
#include "app/choosebox.h"
#include "app/menubar1.h"
#include "app/window1.h"
#include "core/folders.h"
#include "core/safefile.h"
#include "core/visiblename.h"
#include "datalog/datalogchart.h"
#include "datalog/datalogfetch.h"
#include "datalog/datalogpage.h"
#include "datalog/logtable.h"
#include "fullfilesystem.h"
#include "guitestmain.h"
#include "hangwatchdog.h"
#include "listtexts.h"
#include "loophold.h"
#include "core/mediumtask.h"
#include "playerfiles/remotefilelist.h"
#include "testmount.h"
#include "ui/listbox.h"
#include "ui/pagepanel.h"
#include "ui/scripteddialogs.h"
#include "playerfiles/playerfilespage.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSemaphore>
#include <QSlider>
#include <QDialog>
#include <QStandardPaths>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>

#include <cerrno>

using namespace marlow2;
using namespace marlow2::datalog;

namespace {

const QString kMac = QStringLiteral("00A0C1234567");
const QString kOtherMac = QStringLiteral("00A0C7654321");

// The main window on the Datalog Reader tab once the series is chosen
// (0 Kipra, 1 Lurna, 2 Nerka, 3 Rokta).
// The rightmost pixel of a text in picture's rows [top, bottom), from column left: the last
// column in which one is nearer to fore than to back (light: a light text on dark); -1 for
// none.
int lastInkIn(const QImage &picture, int left, int top, int bottom, bool light)
{
    int last = -1;
    for (int x = left; x < picture.width(); ++x)
        for (int y = top; y < bottom; ++y)
            if (light ? qGray(picture.pixel(x, y)) > 0xD0 : qGray(picture.pixel(x, y)) < 0x80)
                last = x;
    return last;
}

DatalogPage *openTab(App &app, int series)
{
    ChooseBox *box = app.chooseBox();
    box->kiprabol = series == 0;
    box->lurnabol = series == 1;
    box->nerkaBol = series == 2;
    box->roktaBol = series == 3;
    Window1 *w = app.window1();
    w->show();
    QApplication::setActiveWindow(w);
    if (!QTest::qWaitForWindowExposed(w))
        qFatal("the main window is not shown");
    w->Win1Activate();
    w->setMainPage(MainPage::Tools);
    w->setToolsTab(ToolsTab::DatalogReader);
    return w->datalogPage();
}

// What a test of the tab starts from: its own application, the main window on the Datalog
// Reader tab of the series chosen (openTab), the dialogs answered by the test and a folder for
// its logs. A test names the parts it uses: auto &[app, dialogs, dir, p, w] = tab;
struct DatalogTab
{
    explicit DatalogTab(int series)
        : p(openTab(app, series))
    { }
    App app;
    ScriptedDialogs dialogs;
    QTemporaryDir dir;
    DatalogPage *p;
    Window1 *w = app.window1();
};

// Lets the log being read end and hands it to the page, without turning the event loop
// further (a log's later slices stay queued).
// Waits, without turning the event loop, for the reading threads to end: a log's own thread
// (until it has handed its result over) and its helpers.
bool readThreadsEnded()
{
    QDeadlineTimer watchdog(120000);
    while (DatalogPage::readingsAtWork() > 0) {
        if (watchdog.hasExpired())
            return false;
        QThread::msleep(1);
    }
    marlow2::waitForWorkAside();
    return true;
}

void readDone()
{
    if (!readThreadsEnded())
        qFatal("the log is not read");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

// Waits for the folder scan asked for to be answered and its rows listed; the first log it
// opens may still be read.
void scanned(DatalogPage *p)
{
    if (!QTest::qWaitFor([p] { return !p->isScanning(); }, 120000))
        qFatal("the folder is not scanned");
}

QString write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the fixture");
    return path;
}

// Reads a log of 40 tracks, more than the chart's canvas holds, and shows its chart.
void showChartOfManyTracks(DatalogPage *p, const QTemporaryDir &dir)
{
    QByteArray log;
    for (int t = 0; t < 40; ++t)
        log += "TRACK" + QByteArray::number(100 + t) + ".MPG,10:00:00\n";
    p->FilterFile(write(dir.filePath(kMac + "1231.txt"), log));
    readDone();
    QTest::mouseClick(p->chartButton, Qt::LeftButton);
    p->chartCanvas->repaint();
}

// A play datalog: a header, an error, a sync event, a day line and plays at 09 and 10.
const QByteArray kPlayLog = "HEADER-1,00:00:00 [GMT-08:00]\r\n"
                            "B.MPG,09:00:01\r\n"
                            "A.MPG,09:10:00\r\n"
                            "ERR no file-C.MPG,09:20:00\r\n"
                            "A.MPG,10:00:00\r\n"
                            "VIRIZU SYNC,10:30:00\r\n"
                            "HOLIDAY.MPG,11:00:00\r\n";

QStringList tableColumn(const LogTable *table, int column)
{
    QStringList cells;
    for (int r = 0; r < table->rowCount(); ++r)
        cells.append(table->cell(r, column));
    return cells;
}

// A log of lines lines: plays, and errors at line 57 and every fourth line after 60, which
// the summary lists.
QByteArray longLog(int lines)
{
    QByteArray log;
    for (int i = 1; i <= lines; ++i)
        log += i == 57 || (i > 60 && i % 4 == 0) ? "ERR broken-x,10:00\n" : "A.MPG,10:00\n";
    return log;
}

// Clicks row of the log file list, as the operator does.
void clickLogRow(DatalogPage *p, int row)
{
    const QRect rect = p->logFilelist->visualItemRect(p->logFilelist->row(row));
    QTest::mouseClick(p->logFilelist->viewport(), Qt::LeftButton, {}, rect.center());
    readDone();
}

// Clicks the first summary row, which brings line 57 to the top of the table.
void clickSummaryRow(DatalogPage *p)
{
    const QRect rect = p->SummaryList->visualRect(p->SummaryList->logModel()->index(0, 1));
    QTest::mouseClick(p->SummaryList->viewport(), Qt::LeftButton, {}, rect.center());
}

// The colour a list draws its grid lines in.
QColor gridColour(QAbstractItemView *view)
{
    QStyleOptionViewItem option;
    option.initFrom(view);
    return QColor::fromRgba(QRgb(view->style()->styleHint(QStyle::SH_Table_GridLineColor, &option, view)));
}

QList<TrackCount> counts(const QStringList &namesAndCounts)
{
    QList<TrackCount> list;
    for (int i = 0; i + 1 < namesAndCounts.size(); i += 2)
        list.append({ namesAndCounts.at(i), namesAndCounts.at(i + 1).toInt() });
    return list;
}

// Counts the paint events of a widget.
class PaintCounter : public QObject
{
public:
    PaintCounter(QWidget *widget, int *paints, bool holdRepeats = false)
        : m_paints(paints)
        , m_holdRepeats(holdRepeats)
    {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++*m_paints;
        // A widget shown asks, besides, to be painted again once its first paint is done:
        // held here, so that the first drawing is the one on show.
        return m_holdRepeats && event->type() == QEvent::UpdateLater;
    }

private:
    int *m_paints;
    bool m_holdRepeats;
};

// The window answers: its event loop turns, and the log table repaints when asked.
void windowAnswers(DatalogPage *p)
{
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(10);
    QTRY_VERIFY(ticks >= 3);
    int paints = 0;
    PaintCounter counter(p->TrackInfoList->viewport(), &paints);
    p->TrackInfoList->viewport()->update();
    QTRY_VERIFY(paints > 0);
}

// After a step that asks the held card something: the program reached the card without
// waiting on it (overheld: the guard had to let the request through), the window answers,
// and the reading panel says reading.
void waitsOnTheCard(DatalogPage *p, const test::TestMount &mount, const QString &reading)
{
    QTRY_VERIFY_WITH_TIMEOUT(mount.heldCount() > 0 || mount.overheld(), 60000);
    QVERIFY(!mount.overheld());
    windowAnswers(p);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY(p->readingPanel->isVisible());
    QCOMPARE(p->readingText->text(), reading);
}

// How long a request may wait at a held card before its guard lets it through: far beyond
// what the tests' steps take while it is held, far short of the test's time limit.
constexpr int kGuardMs = 15000;

// The Print button's question, and its answer for a PDF file (ScriptedDialogs counts from 1).
const QString kPrintQuestion = QStringLiteral("Print the chart on a printer or into a PDF file?");
constexpr int kPdfFile = 2;

// Drops the files of paths on view, as a file manager's drag does.
void dropFiles(QAbstractItemView *view, const QStringList &paths)
{
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls.append(QUrl::fromLocalFile(path));
    mime.setUrls(urls);
    const QPointF at = view->viewport()->rect().center();
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &enter);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view->viewport(), &drop);
}

// Waits until the medium threads started since there were threads have ended, then hands
// the page what they answered.
void mediumThreadsEnded(int threads)
{
    if (!QTest::qWaitFor([threads] { return mediumThreadsRunning() <= threads; }, 60000))
        qFatal("the medium's work does not end");
    QCoreApplication::sendPostedEvents();
}

} // namespace

class TestDatalogPage : public QObject
{
    Q_OBJECT
    // A hang ends the run with the stacks of every thread, before CTest's limit.

private Q_SLOTS:
    void initialState()
    {
        DatalogTab tab(2);
        auto &[app, dialogs, dir, p, w] = tab;
        QVERIFY(!p->csvPushbutton->isEnabled() && !p->chartButton->isEnabled());
        QVERIFY(p->printButton->isHidden() && p->clockSlider->isHidden() && p->clockText->isHidden());
        QVERIFY(p->openingStaticText->isHidden());
        QCOMPARE(p->clockSlider->value(), 24);
        QCOMPARE(p->clockText->text(), QStringLiteral("00:00 to 23:59"));
        QCOMPARE(p->FilterList->count(), 4);
        QCOMPARE(p->FilterList->itemText(3), QStringLiteral("*.system"));
        QCOMPARE(p->logFilelist->heading(0), QStringLiteral("Log File List: 0 File"));
        QCOMPARE(p->netFolderBtn->text(), QStringLiteral("Connect To Network"));
        QCOMPARE(app.window1()->datalogPage()->chartCanvas, static_cast<QWidget *>(p->chartCanvas));
        QCOMPARE(app.window1()->datalogPage()->netFolderBtn, p->netFolderBtn);
        QCOMPARE(p->MACorIDtxt->text(), QStringLiteral("MAC:"));
        QVERIFY(p->FilterList->isEnabled());
        // The hour controls sit where the widened window puts them.
        QCOMPARE(p->clockText->mapTo(app.window1()->frame(), QPoint()).x(), 300);
        QCOMPARE(p->clockSlider->mapTo(app.window1()->frame(), QPoint()).x(), 430);
    }

    void kipraSeries()
    {
        DatalogTab tab(0);
        auto &[app, dialogs, dir, k, w] = tab;
        QCOMPARE(k->MACorIDtxt->text(), QStringLiteral("ID:"));
        QVERIFY(k->TZLabel->isHidden());
        QCOMPARE(k->FilterList->currentIndex(), 1);
        QVERIFY(!k->FilterList->isEnabled());
    }

    // The last pair that names a row with a colour decides it; kind 0 colours nothing.
    void highlights()
    {
        LogTableModel model;
        model.setLog(
            QString(), QList<LogRow>(4), { { 0, 1 }, { 0, 3 }, { 1, 3 }, { 1, 1 }, { 2, 0 }, { 9, 1 } });
        QCOMPARE(model.data(model.index(0, 0), Qt::BackgroundRole).value<QColor>(), QColor(0, 255, 255));
        QCOMPARE(model.data(model.index(1, 2), Qt::BackgroundRole).value<QColor>(), QColor(255, 0, 0));
        QVERIFY(!model.data(model.index(2, 1), Qt::BackgroundRole).isValid());
        QVERIFY(!model.data(model.index(3, 1), Qt::BackgroundRole).isValid());
        model.setLog(QString(), QList<LogRow>(2), { { 1, 2 } });
        QVERIFY(!model.data(model.index(0, 0), Qt::BackgroundRole).isValid());
        QCOMPARE(model.data(model.index(1, 0), Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 162));
    }

    // The tables' model keeps the contract every view relies on (QAbstractItemModelTester)
    // as a log fills it (its first rows at once, the rest in slices or all at once), another
    // fills it anew (a short one after a long one), and it is emptied, also while its slices
    // still come. It never sorts.
    void logModelKeepsItsContract()
    {
        LogTableModel model;
        const QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setHeadings({ QStringLiteral("Line"), QStringLiteral("Time"), QStringLiteral("Text") });
        const QString source = QStringLiteral("12:00 start");
        LogRow row;
        row.time = { 0, 5 };
        row.text = { 6, 5 };
        constexpr int first = LogTableModel::kFirstRows;
        const QList<LogRow> rows(first + 10, row);
        model.setLog(source, rows, { { 0, 1 }, { first + 9, 2 } });
        QCOMPARE(model.rowCount(), first);
        QTRY_COMPARE(model.rowCount(), first + 10);
        QCOMPARE(model.data(model.index(first + 9, 2), Qt::DisplayRole).toString(), QStringLiteral("start"));
        model.setLog(source, rows.mid(0, 3));
        QCOMPARE(model.rowCount(), 3);
        model.showUpTo(2);
        model.clear();
        QCOMPARE(model.rowCount(), 0);
        model.setLog(source, rows);
        model.showUpTo(first + 1);
        QCOMPARE(model.rowCount(), first + 2);
        model.clear();
        QCoreApplication::processEvents();
        QCOMPARE(model.rowCount(), 0);
    }

    void playDatalog()
    {
        DatalogTab tab(2);
        auto &[app, dialogs, dir, p, w] = tab;
        p->FilterFile(write(dir.filePath(kMac + "1231.txt"), kPlayLog));
        readDone();
        QCOMPARE(tableColumn(p->TrackInfoList, 2),
            (QStringList {
                "[GMT-08:00]", "B.MPG", "A.MPG", "ERR no file", "A.MPG", "VIRIZU SYNC", "DAY.MPG" }));
        QCOMPARE(tableColumn(p->SummaryList, 0), (QStringList { "4", "6" }));
        QCOMPARE(p->TrackInfoList->logModel()->rowHighlight(0), 2);
        QCOMPARE(p->TrackInfoList->logModel()->rowHighlight(3), 1);
        QCOMPARE(p->TrackInfoList->logModel()->rowHighlight(5), 3);
        QCOMPARE(p->TrackInfoList->logModel()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(),
            QStringLiteral("Track Name"));
        QCOMPARE(p->SummaryList->logModel()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(),
            QStringLiteral("Message"));
        QCOMPARE(p->TrackInfoList->columnWidths(), QStringLiteral("20%,25%,55%"));
        QCOMPARE(p->OpenFileNameText->text(), QStringLiteral("File: 00A0C12345671231.txt"));
        QCOMPARE(p->DateText->text(), QStringLiteral("Date: Dec-31"));
        QCOMPARE(p->TZLabel->text(), QStringLiteral("Time Zone: GMT-08:00"));
        QVERIFY(!p->TZLabel->isHidden());
        QVERIFY(p->csvPushbutton->isEnabled() && p->chartButton->isEnabled());
        QCOMPARE(p->trackTimes(), counts({ "A.MPG", "2", "B.MPG", "1" }));
        QCOMPARE(w->datalogState().csvName, QStringLiteral("00A0C12345671231.txt"));

        // The slider, moved with the keyboard, counts one hour and names it.
        QTest::mouseClick(p->chartButton, Qt::LeftButton);
        p->clockSlider->setFocus();
        for (int i = 0; i < 14; ++i)
            QTest::keyClick(p->clockSlider, Qt::Key_Left);
        QCOMPARE(p->clockText->text(), QStringLiteral("10:00 to 10:59"));
        QCOMPARE(p->trackTimes(), counts({ "A.MPG", "1" }));
        QTest::keyClick(p->clockSlider, Qt::Key_Left);
        QCOMPARE(p->trackTimes(), counts({ "A.MPG", "1", "B.MPG", "1" }));
        // A newly read log is counted at the hour the slider shows.
        p->FilterFile(write(dir.filePath(kMac + "0101.txt"), "B.MPG,09:00:00\nB.MPG,11:00:00\n"));
        readDone();
        QCOMPARE(p->clockText->text(), QStringLiteral("09:00 to 09:59"));
        QCOMPARE(p->trackTimes(), counts({ "B.MPG", "1" }));
        QVERIFY(dialogs.texts().isEmpty());

        // Refused: a .txt name of the wrong length, a file that is not text. The log stays.
        p->FilterFile(write(dir.filePath(kMac + "012.txt"), "A,1\n"));
        readDone();
        p->FilterFile(write(dir.filePath(kMac + "0102.txt"), QByteArray(1000, '\0')));
        readDone();
        p->FilterFile(dir.filePath(kMac + "0103.txt"));
        readDone();
        p->FilterFile(write(dir.filePath(kMac + "0103.doc"), "A,1\n"));
        readDone();
        QCOMPARE(dialogs.texts(),
            (QStringList { "The selected file is not a Nerka/Rokta series datalog file.",
                "The selected file is not a log file.", "The selected file could not be opened." }));
        // Past the limit: the sizes as a file manager gives them, in bytes where the file is
        // so little past the limit that both would read alike.
        const struct
        {
            qint64 size;
            const char *said;
        } tooLarge[] = {
            { 70600050, "It holds 70.6 MB; a log of at most 67.1 MB can be read." },
            { kMaxLogSize + 1, "It holds 67,108,865 bytes; a log of at most 67,108,864 bytes can be read." },
            { qint64(101) << 20, "It holds 105.9 MB; a log of at most 67.1 MB can be read." },
        };
        for (const auto &big : tooLarge) {
            QFile file(dir.filePath(kMac + "0104.txt"));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(big.size));
            file.close();
            dialogs.clear();
            p->FilterFile(file.fileName());
            readDone();
            QTRY_COMPARE(dialogs.texts(), QStringList { "The selected log is too large." });
            QCOMPARE(dialogs.shown().constLast().informative, QString::fromLatin1(big.said));
        }
        QCOMPARE(p->OpenFileNameText->text(), QStringLiteral("File: 00A0C12345670101.txt"));
        QCOMPARE(p->TrackInfoList->rowCount(), 2);
    }

    // Texts of megabytes in a log (a track name, an error message, a time zone) show cut,
    // with an ellipsis, in the line table, the summary list, the time-zone label and the
    // chart's bar labels: laid out whole, a row scrolled into view held the window for
    // seconds. The table's cells and the play counts keep them whole.
    void longTextsShownCut()
    {
        DatalogTab tab(2);
        auto &[app, dialogs, dir, p, w] = tab;
        const QByteArray name = "T" + QByteArray(2 << 20, 'n');
        const QByteArray zone = "Z" + QByteArray(2 << 20, 'z');
        const QByteArray message = "ERR " + QByteArray(2 << 20, 'm');
        p->FilterFile(write(dir.filePath(kMac + "1231.txt"),
            "HEADER-1,00:00:00 [" + zone + "]\n" + name + ",10:00:00\n" + message + "-x,10:00:01\n"));
        readDone();
        const auto shownCut = [](const QString &shown, const QByteArray &whole) {
            return shown.size() == kMaxShownText && shown.endsWith(QChar(0x2026))
                && QString::fromLatin1(whole).startsWith(shown.chopped(1));
        };
        LogTable *table = p->TrackInfoList;
        QCOMPARE(table->cell(1, 2), QString::fromLatin1(name));
        QCOMPARE(table->cell(2, 2), QString::fromLatin1(message));
        QVERIFY(shownCut(test::laidOutText(table, table->model()->index(1, 2)), name));
        QVERIFY(shownCut(test::laidOutText(table, table->model()->index(2, 2)), message));
        QVERIFY(shownCut(test::laidOutText(p->SummaryList, p->SummaryList->model()->index(0, 2)), message));
        QCOMPARE(test::laidOutText(table, table->model()->index(1, 1)), QStringLiteral("10:00:00"));
        const QString timeZone = QStringLiteral("Time Zone: ");
        QVERIFY(p->TZLabel->text().startsWith(timeZone));
        QVERIFY(shownCut(p->TZLabel->text().mid(timeZone.size()), zone));
        QCOMPARE(p->trackTimes(), counts({ QString::fromLatin1(name), "1" }));
        const QString label = barLabel(p->trackTimes().constFirst());
        QVERIFY(label.endsWith(QStringLiteral(" (1)")));
        QVERIFY(shownCut(label.chopped(4), name));
        // Beside its bar the label keeps to the room it has: the name ends in "…", the count
        // stays.
        const QFontMetrics metrics(p->chartCanvas->font());
        const QString besideBar = barLabel(p->trackTimes().constFirst(), metrics, 200);
        QVERIFY2(besideBar.endsWith(QStringLiteral("\u2026 (1)")), qPrintable(besideBar.right(20)));
        QVERIFY(metrics.horizontalAdvance(besideBar) <= 200);
        QTest::mouseClick(p->chartButton, Qt::LeftButton);
        p->chartCanvas->repaint();
        QVERIFY(dialogs.texts().isEmpty());
    }

    // A log of tens of MB is read off the window's thread: the page shows whose reading is
    // under way while the window goes on (its timers run, it repaints and moves); opening
    // another log or leaving the tab ends the reading, and its result never lands.
    void largeLogReadInBackground()
    {
        DatalogTab tab(2);
        auto &[app, dialogs, dir, p, w] = tab;
        QByteArray lines;
        for (int i = 0; i < 1000; ++i)
            lines += "TRACK" + QByteArray::number(i % 97) + ".MPG,10:" + QByteArray::number(10 + i % 50)
                + ":00\n";
        const QString large = write(dir.filePath(kMac + "1231.txt"), lines.repeated(1000));
        QVERIFY(QFileInfo(large).size() > 20 * 1000 * 1000);
        const QString small = write(dir.filePath(kMac + "0101.txt"), kPlayLog);
        QSemaphore gate;
        p->setReadHook([&gate] { gate.acquire(); });
        const auto released = [&gate] {
            gate.release(8);
            QVERIFY(readThreadsEnded());
            QCoreApplication::processEvents();
        };

        p->FilterFile(large);
        QVERIFY(p->isReading());
        QTRY_VERIFY(p->readingPanel->isVisible());
        QCOMPARE(p->readingText->text(), "Reading " + kMac + "1231.txt ...");
        windowAnswers(p);
        if (QTest::currentTestFailed())
            return;
        const QPoint moved = w->pos() + QPoint(7, 5);
        w->move(moved);
        QTRY_COMPARE(w->pos(), moved);
        QVERIFY(p->isReading());

        // Another log: shown, and the reading before it ends without a trace.
        p->FilterFile(small);
        QVERIFY(p->readingPanel->isHidden());
        released();
        QVERIFY(!p->isReading() && p->readingPanel->isHidden());
        QCOMPARE(p->OpenFileNameText->text(), "File: " + kMac + "0101.txt");
        QCOMPARE(p->OpenFileNameText->text(), "File: " + kMac + "0101.txt");
        QCOMPARE(p->TrackInfoList->rowCount(), 7);

        // Leaving the tab ends it too.
        p->FilterFile(large);
        QVERIFY(p->isReading());
        w->setToolsTab(ToolsTab::IpLocator);
        QVERIFY(!p->isReading());
        released();
        w->setToolsTab(ToolsTab::DatalogReader);
        QCOMPARE(p->TrackInfoList->rowCount(), 7);

        // Read to its end from a slow medium, the window answering while the reader is in the
        // middle of the file: held at the medium after some of its requests went through, the
        // window's timer ticks, it repaints and moves; once let go, the log is shown.
        p->setReadHook({});
        test::TestMount mount(dir.filePath(QStringLiteral("backing")), dir.filePath(QStringLiteral("card")));
        if (!mount.mounted())
            QSKIP(mount.reason().constData());
        const QString slow = mount.path() + "/" + kMac + "1230.txt";
        QVERIFY(QFile::copy(large, mount.backing() + "/" + kMac + "1230.txt"));
        mount.setDelay(20);
        mount.resetCount();
        p->FilterFile(slow);
        QVERIFY(p->isReading());
        QTRY_VERIFY_WITH_TIMEOUT(mount.requestCount() > 10, 60000);
        mount.hold();
        QTRY_VERIFY_WITH_TIMEOUT(mount.heldCount() > 0, 60000);
        QVERIFY(p->isReading());
        windowAnswers(p);
        if (QTest::currentTestFailed())
            return;
        const QPoint back = w->pos() - QPoint(7, 5);
        w->move(back);
        QTRY_COMPARE(w->pos(), back);
        QVERIFY(p->isReading() && mount.heldCount() > 0);
        mount.setDelay(0);
        mount.release();
        QTRY_VERIFY_WITH_TIMEOUT(!p->isReading(), 120000);
        QVERIFY(!mount.overheld());
        QCOMPARE(p->TrackInfoList->rowCount(), 1000000);
        QCOMPARE(p->OpenFileNameText->text(), "File: " + kMac + "1230.txt");
        QVERIFY(p->readingPanel->isHidden());
        QCOMPARE(p->trackTimes().size(), 97);
        QVERIFY(dialogs.texts().isEmpty());
    }

    // A small log on a card that does not answer: choosing it in the list leaves the window
    // going on (its timer ticks, it repaints) and showing whose reading waits; once the card
    // answers, the log shows.
    void smallLogOnAHeldCard()
    {
        DatalogTab tab(2);
        auto &[app, dialogs, dir, p, w] = tab;
        test::TestMount mount(dir.filePath(QStringLiteral("backing")), dir.filePath(QStringLiteral("card")));
        if (!mount.mounted())
            QSKIP(mount.reason().constData());
        write(mount.backing() + "/" + kMac + "0315.txt", "A.MPG,10:00:00\n");
        write(mount.backing() + "/" + kMac + "0316.txt", kPlayLog);
        dialogs.setNextFileName(mount.path());
        QTest::mouseClick(p->FolderBtn, Qt::LeftButton);
        QTRY_COMPARE(p->logFilelist->rowCount(), 2);
        readDone();
        QCOMPARE(p->OpenFileNameText->text(), "File: " + kMac + "0315.txt");

        mount.hold();
        const QRect row = p->logFilelist->visualItemRect(p->logFilelist->row(1));
        QTest::mouseClick(p->logFilelist->viewport(), Qt::LeftButton, {}, row.center());
        waitsOnTheCard(p, mount, "Reading " + kMac + "0316.txt ...");
        if (QTest::currentTestFailed())
            return;
        QVERIFY(p->isReading() && mount.heldCount() > 0);
        // The reading waits on a thread of its own, not on the work aside, which the
        // program's end waits for.
        QVERIFY(mediumThreadsRunning() > 0);
        marlow2::waitForWorkAside();

        mount.release();
        QTRY_VERIFY_WITH_TIMEOUT(!p->isReading(), 60000);
        QVERIFY(!mount.overheld());
        QCOMPARE(p->OpenFileNameText->text(), "File: " + kMac + "0316.txt");
        QCOMPARE(p->TrackInfoList->rowCount(), 7);
        QVERIFY(p->readingPanel->isHidden());
        QCOMPARE(p->logFilelist->listIndex(), 1);
        QVERIFY(dialogs.texts().isEmpty());
    }

    // The heading of the log file list counts the rows it shows from the moment they are
    // listed, while their first log is still read from a card that does not answer, and
    // again once a folder without logs empties the list.
    void logListHeadingCountsTheList()
    {
        DatalogTab tab(3);
        auto &[app, dialogs, dir, p, w] = tab;
        test::TestMount mount(dir.filePath(QStringLiteral("backing")), dir.filePath(QStringLiteral("card")));
        if (!mount.mounted())
            QSKIP(mount.reason().constData());
        write(mount.backing() + "/" + kMac + "0315.txt", kPlayLog);
        write(mount.backing() + "/" + kMac + "0316.txt", kPlayLog);
        write(mount.backing() + "/" + kMac + "0317.txt", kPlayLog);

        mount.hold();
        dialogs.setNextFileName(mount.path());
        QTest::mouseClick(p->FolderBtn, Qt::LeftButton);
        // The card answers the scan one request at a time, until the rows are listed.
        QVERIFY(QTest::qWaitFor(
            [&] {
                if (p->logFilelist->rowCount() == 3)
                    return true;
                if (mount.heldCount() > 0)
                    mount.passHeld();
                return false;
            },
            60000));
        QVERIFY(p->isReading());
        QCOMPARE(p->logFilelist->heading(0), QStringLiteral("Log File List: 3 Files"));
        mount.release();
        QTRY_VERIFY_WITH_TIMEOUT(!p->isReading(), 60000);
        QVERIFY(!mount.overheld());
        QCOMPARE(p->logFilelist->heading(0), QStringLiteral("Log File List: 3 Files"));

        const QString empty = dir.filePath(QStringLiteral("empty"));
        QVERIFY(QDir().mkpath(empty));
        dialogs.setNextFileName(empty);
        QTest::mouseClick(p->FolderBtn, Qt::LeftButton);
        QTRY_COMPARE(p->logFilelist->rowCount(), 0);
        scanned(p);
        QCOMPARE(p->logFilelist->heading(0), QStringLiteral("Log File List: 0 File"));
        QVERIFY(dialogs.texts().isEmpty());
    }

    // A folder on a card that does not answer, chosen with the mouse: the window goes on and
    // says whose scan it waits for. A path dropped meanwhile that is not there changes
    // nothing; another folder chosen meanwhile is listed, and the card's late answer does
    // not replace it. A filter changed while the card does not answer leaves the window going
    // on too, and the card's files of that filter are listed once it answers.
    void folderOnAHeldCard()
    {
        DatalogTab tab(2);
        auto &[app, dialogs, dir, p, w] = tab;
        test::TestMount mount(dir.filePath(QStringLiteral("backing")), dir.filePath(QStringLiteral("card")));
        if (!mount.mounted())
            QSKIP(mount.reason().constData());
        write(mount.backing() + "/" + kMac + "0315.txt", kPlayLog);
        write(mount.backing() + "/" + kMac + "0316.virizu", "[10:00]REBOOT\n");
        const QString logs = dir.filePath(QStringLiteral("logs"));
        write(logs + "/" + kOtherMac + "0401.txt", "B.MPG,10:00:00\n");
        const int threads = mediumThreadsRunning();

        mount.hold();
        dialogs.setNextFileName(mount.path());
        QTest::mouseClick(p->FolderBtn, Qt::LeftButton);
        waitsOnTheCard(p, mount, QStringLiteral("Reading card ..."));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(p->isScanning());
        QCOMPARE(p->logFilelist->rowCount(), 0);

        p->logFilelist_DropObject({ dir.filePath(QStringLiteral("missing")) });
        QCOMPARE(p->readingText->text(), QStringLiteral("Reading missing ..."));
        QTRY_COMPARE(p->readingText->text(), QStringLiteral("Reading card ..."));
        QVERIFY(p->isScanning());
        QCOMPARE(w->datalogState().FolderAbsPath, mount.path() + "/");

        dialogs.setNextFileName(logs);
        QTest::mouseClick(p->FolderBtn, Qt::LeftButton);
        QTRY_COMPARE(p->logFilelist->rowCount(), 1);
        readDone();
        QVERIFY(!p->isScanning() && p->readingPanel->isHidden());
        QCOMPARE(p->OpenFileNameText->text(), "File: " + kOtherMac + "0401.txt");

        // Every scan of the card has ended once its threads have: what they found is dropped.
        mount.release();
        QTRY_VERIFY_WITH_TIMEOUT(mediumThreadsRunning() <= threads, 60000);
        QCoreApplication::sendPostedEvents();
        QVERIFY(!mount.overheld());
        QCOMPARE(w->datalogState().FolderAbsPath, logs + "/");
        QCOMPARE(p->logFilelist->rowCount(), 1);
        QCOMPARE(p->logFilelist->cell(0, 0), kOtherMac + "0401.txt");
        QCOMPARE(p->MacFilter->count(), 2);
        QCOMPARE(p->MacFilter->itemText(1), kOtherMac);
        QCOMPARE(p->OpenFileNameText->text(), "File: " + kOtherMac + "0401.txt");
        QVERIFY(!p->isScanning() && p->readingPanel->isHidden());

        // The type filter changed with the keyboard while the card does not answer.
        dialogs.setNextFileName(mount.path());
        QTest::mouseClick(p->FolderBtn, Qt::LeftButton);
        QTRY_COMPARE(p->logFilelist->rowCount(), 2);
        readDone();
        mount.hold();
        p->FilterList->setFocus();
        QTest::keyClick(p->FilterList, Qt::Key_Down);
        QCOMPARE(p->FilterList->currentIndex(), int(PlayDatalogs));
        waitsOnTheCard(p, mount, QStringLiteral("Reading card ..."));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(p->isScanning());

        mount.release();
        QTRY_VERIFY_WITH_TIMEOUT(!p->isScanning(), 60000);
        readDone();
        QVERIFY(!mount.overheld());
        QCOMPARE(p->logFilelist->rowCount(), 1);
        QCOMPARE(p->logFilelist->cell(0, 0), kMac + "0315.txt");
        QCOMPARE(p->OpenFileNameText->text(), "File: " + kMac + "0315.txt");
        QCOMPARE(p->TrackInfoList->rowCount(), 7);
        QVERIFY(p->readingPanel->isHidden());
        QVERIFY(dialogs.texts().isEmpty());
    }

    void syncLogAndSystemFile()
    {
        DatalogTab tab(3);
        auto &[app, dialogs, dir, p, w] = tab;
        p->FilterFile(write(dir.filePath(kMac + "1231.txt"), kPlayLog));
        readDone();
        QTest::mouseClick(p->chartButton, Qt::LeftButton);
        p->FilterFile(write(dir.filePath(kMac + "0315.VIRIZU"), "[10:00]REBOOT\n[10:01]ok\n[10:02]x-y\n"));
        readDone();
        QCOMPARE(tableColumn(p->TrackInfoList, 1), (QStringList { "10:00", "10:01" }));
        QCOMPARE(p->TrackInfoList->logModel()->rowHighlight(0), 2);
        QCOMPARE(p->PagePanel2->currentIndex(), 0);
        QVERIFY(!p->chartButton->isEnabled() && p->csvPushbutton->isEnabled());
        QVERIFY(p->clockSlider->isHidden() && p->printButton->isHidden() && !p->SummaryList->isHidden());
        QCOMPARE(p->DateText->text(), QStringLiteral("Date: Mar-15"));
        QCOMPARE(p->TrackInfoList->logModel()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(),
            QStringLiteral("Message"));

        p->FilterFile(write(dir.filePath(kMac + ".system"),
            "#NETCFG.INI\nIP:1.2.3.4\nGenerate Time:[2026/12/13 10:00:00]   [UTC+1]\n"));
        readDone();
        QCOMPARE(tableColumn(p->TrackInfoList, 1), (QStringList { "NETCFG.INI", "IP", "Generate Time" }));
        QCOMPARE(p->TrackInfoList->columnWidths(), QStringLiteral("18%,44%,38%"));
        QCOMPARE(p->SummaryList->logModel()->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
            QStringLiteral("Item(s)"));
        QCOMPARE(p->DateText->text(), QStringLiteral("Date: 2026/12/13"));
        QCOMPARE(p->TZLabel->text(), QStringLiteral("Time Zone: UTC+1"));
        QVERIFY(!p->csvPushbutton->isEnabled());
        QCOMPARE(app.window1()->datalogState().csvName, QStringLiteral("00A0C12345670315.VIRIZU"));
        // "Data" with rows enables the CSV export again.
        QTest::mouseClick(p->dataButton, Qt::LeftButton);
        QVERIFY(p->csvPushbutton->isEnabled());
        QVERIFY(dialogs.texts().isEmpty());
    }

    // A click on a summary row brings its line to the top of the table.
    void summaryClick()
    {
        DatalogTab tab(0);
        auto &[app, dialogs, dir, p, w] = tab;
        QByteArray log;
        for (int i = 1; i <= 120; ++i)
            log += i == 57 ? "ERR broken-x,10:00\n" : "A.MPG,10:00\n";
        p->FilterFile(write(dir.filePath("00010315.txt"), log));
        readDone();
        QCOMPARE(p->SummaryList->rowCount(), 1);
        QTest::mouseClick(p->chartButton, Qt::LeftButton);
        QTest::mouseClick(p->chartButton, Qt::LeftButton);
        p->FilterFile(write(dir.filePath("00010316.txt"), log));
        readDone();
        QCOMPARE(p->PagePanel2->currentIndex(), 1);
        const QRect rowRect = p->SummaryList->visualRect(p->SummaryList->logModel()->index(0, 1));
        p->PagePanel2->setCurrentIndex(LogView::Table);
        QTest::mouseClick(p->SummaryList->viewport(), Qt::LeftButton, {}, rowRect.center());
        QCOMPARE(p->TrackInfoList->scrollPosition(), 56);
        QCOMPARE(p->PagePanel2->currentIndex(), 0);
    }

    // A log of more lines than the view is given with it reaches the view a slice at a time,
    // one per turn of the event loop, the first of a fixed size, each later one as many rows
    // as the time the view took a row in the slice before buys (here by the test's own clock:
    // 40 ns a row, 10 ns in a fast second slice, which halves the cost taken for the third but
    // no more), while the table
    // counts and gives every line from the start: a summary row far down and the End key
    // reach lines the view has not been given yet. Rows added below those on show repaint
    // nothing of the table but leave its scroll bar reaching the last line. The same log
    // opened again starts with the first rows again.
    void largeLogReachesTheViewInSlices()
    {
        DatalogTab tab(2);
        auto &[app, dialogs, dir, p, w] = tab;
        LogTable *table = p->TrackInfoList;
        constexpr int first = LogTableModel::kFirstRows;
        constexpr int firstSlice = LogTableModel::kFirstSliceRows;
        constexpr qint64 nsPerRow = 40, fastNsPerRow = 10;
        constexpr int slice = int(LogTableModel::kSliceBudgetNs / nsPerRow);
        constexpr int lines = first + firstSlice + 4 * slice + 5;
        constexpr int late = first + firstSlice + slice + 10; // the error's line, from 0
        static_assert(slice > firstSlice && slice < LogTableModel::kMaxSliceRows && late < lines - 1);
        // Short lines: the read log is handed to the page before the event loop turns again.
        const QByteArray log = QByteArray("A,1\n").repeated(late) + "ERR late-x,23:00\n"
            + QByteArray("A,1\n").repeated(lines - late - 2) + "Z,2\n";
        const QString path = write(dir.filePath(kMac + "1231.txt"), log);
        LogTableModel *model = table->logModel();
        qint64 now = 0;
        model->setSliceClock([&now] { return now; });
        // The table's paints and its scroll bar's from the second slice on: the new log's own
        // may come as late as the first.
        int paints = 0, barPaints = 0;
        PaintCounter painted(table->viewport(), &paints);
        PaintCounter barPainted(table->verticalScrollBar(), &barPaints);
        QList<int> slices;
        connect(model, &QAbstractItemModel::rowsInserted, model,
            [&](const QModelIndex &, int first, int last) {
                slices.append(last - first + 1);
                now += (last - first + 1) * (slices.size() == 2 ? fastNsPerRow : nsPerRow);
                if (slices.size() == 2)
                    paints = barPaints = 0;
            });
        const auto open = [&] {
            slices.clear();
            p->FilterFile(path);
            readDone();
            QVERIFY(!p->isReading());
            QCOMPARE(model->rowCount(), first);
            QCOMPARE(table->rowCount(), lines);
        };

        // A log of no more lines than the first rows reaches the view whole, at once.
        const QString whole = write(dir.filePath(kMac + "1230.txt"), QByteArray("A,1\n").repeated(first));
        p->FilterFile(whole);
        readDone();
        QCOMPARE(model->rowCount(), first);
        QCoreApplication::processEvents();
        QVERIFY(slices.isEmpty());

        open();
        QCOMPARE(table->cell(lines - 1, 2), QStringLiteral("Z"));
        QTRY_COMPARE(model->rowCount(), lines);
        // The first slice of its fixed size, the others by the cost of a row.
        QCOMPARE(slices, (QList<int> { firstSlice, slice, 2 * slice, slice, 5 }));
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        QCOMPARE(paints, 0);
        QCOMPARE(barPaints, 0);
        // A turn of the wheel over the rows scrolls them, and the scroll bar shows it.
        const QPointF centre = table->viewport()->rect().center();
        QWheelEvent wheel(centre, table->viewport()->mapToGlobal(centre), {}, QPoint(0, -120), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(table->viewport(), &wheel);
        QCOMPARE(table->scrollPosition(), QApplication::wheelScrollLines());
        QTRY_VERIFY(paints > 0 && barPaints > 0);
        // The scroll bar as the view's own layout of every row sets it, reaching the last.
        QScrollBar *bar = table->verticalScrollBar();
        const std::pair<int, int> range { bar->maximum(), bar->pageStep() };
        QCOMPARE(range.first, lines - table->viewport()->height() / 18);
        table->doItemsLayout();
        QCOMPARE((std::pair { bar->maximum(), bar->pageStep() }), range);
        bar->setValue(bar->maximum());
        QVERIFY(table->viewport()->rect().contains(table->visualRect(model->index(lines - 1, 2))));

        // A click on the summary's row of a line not yet in the view.
        open();
        QTest::mouseClick(p->SummaryList->viewport(), Qt::LeftButton, {},
            p->SummaryList->visualRect(p->SummaryList->logModel()->index(0, 1)).center());
        QCOMPARE(table->scrollPosition(), late);
        QTRY_COMPARE(model->rowCount(), lines);

        // End, pressed before the view has every row.
        open();
        table->setFocus();
        QTest::keyClick(table, Qt::Key_End);
        QCOMPARE(table->currentIndex().row(), lines - 1);
        QVERIFY(table->viewport()->rect().contains(table->visualRect(model->index(lines - 1, 2))));
    }

    // A newly opened log starts at its line 1, whatever the table and the summary were
    // scrolled to: by a click in the list, a rescan or a new folder.
    void newLogStartsAtTop()
    {
        DatalogTab tab(2);
        auto &[app, dialogs, dir, p, w] = tab;
        write(dir.filePath("logs/" + kMac + "0315.txt"), longLog(120));
        write(dir.filePath("logs/" + kMac + "0316.txt"), longLog(120) + longLog(120));
        dialogs.setNextFileName(dir.filePath("logs"));
        QTest::mouseClick(p->FolderBtn, Qt::LeftButton);
        QTRY_COMPARE(p->logFilelist->rowCount(), 2);
        readDone();
        const auto atTop = [p] {
            return p->TrackInfoList->scrollPosition() == 0
                && p->TrackInfoList->verticalScrollBar()->value() == 0
                && p->SummaryList->verticalScrollBar()->value() == 0;
        };
        // Scrolled by a summary click, and to the end of the summary and of the table.
        const auto scroll = [p] {
            clickSummaryRow(p);
            QCOMPARE(p->TrackInfoList->scrollPosition(), 56);
            QTest::keyClick(p->SummaryList, Qt::Key_End);
            QVERIFY(p->SummaryList->verticalScrollBar()->value() > 0);
            QTest::mouseClick(p->TrackInfoList->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
            QTest::keyClick(p->TrackInfoList, Qt::Key_End);
            QVERIFY(p->TrackInfoList->scrollPosition() > 56);
        };
        QVERIFY(atTop());
        scroll();
        clickLogRow(p, 1);
        QCOMPARE(p->OpenFileNameText->text(), "File: " + kMac + "0316.txt");
        QVERIFY(atTop());
        scroll();
        p->FilterList->setCurrentIndex(1); // a rescan opens the first log again
        scanned(p);
        readDone();
        QCOMPARE(p->OpenFileNameText->text(), "File: " + kMac + "0315.txt");
        QVERIFY(atTop());
        scroll();
        p->logFilelist_DropObject({ dir.filePath("logs") });
        scanned(p);
        readDone();
        QVERIFY(atTop());
        QVERIFY(dialogs.texts().isEmpty());
    }

    // A listed log that is refused, or was deleted after the scan, is reported; the log on
    // show stays and so does its row's selection in the list.
    void refusedLogKeepsSelection_data()
    {
        QTest::addColumn<QByteArray>("contents"); // empty: the file is gone
        QTest::addColumn<QString>("message");
        QTest::newRow("not text") << QByteArray(1000, '\0') << "The selected file is not a log file.";
        QTest::newRow("gone") << QByteArray() << "The selected file could not be opened.";
    }
    void refusedLogKeepsSelection()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, message);
        DatalogTab tab(2);
        auto &[app, dialogs, dir, p, w] = tab;
        write(dir.filePath("logs/" + kMac + "0315.txt"), kPlayLog);
        const QString bad
            = write(dir.filePath("logs/" + kMac + "0316.txt"), contents.isEmpty() ? "A,1\n" : contents);
        write(dir.filePath("logs/" + kMac + "0317.txt"), "B.MPG,10:00:00\n");
        dialogs.setNextFileName(dir.filePath("logs"));
        QTest::mouseClick(p->FolderBtn, Qt::LeftButton);
        QTRY_COMPARE(p->logFilelist->rowCount(), 3);
        readDone();
        clickLogRow(p, 2);
        QCOMPARE(p->OpenFileNameText->text(), "File: " + kMac + "0317.txt");
        if (contents.isEmpty())
            QVERIFY(QFile::remove(bad));

        clickLogRow(p, 1);
        QCOMPARE(dialogs.texts(), QStringList { message });
        QCOMPARE(p->OpenFileNameText->text(), "File: " + kMac + "0317.txt");
        QCOMPARE(p->TrackInfoList->rowCount(), 1);
        QTRY_COMPARE(p->logFilelist->listIndex(), 2);
        QVERIFY(!p->logFilelist->selected(1));
        // The other rows still open.
        clickLogRow(p, 0);
        QCOMPARE(p->OpenFileNameText->text(), "File: " + kMac + "0315.txt");
        QCOMPARE(p->logFilelist->listIndex(), 0);
        QCOMPARE(dialogs.texts().size(), 1);

        // The arrow keys step onto the refused row: reported once, and the next press goes
        // on past it.
        p->logFilelist->setFocus();
        QTest::keyClick(p->logFilelist, Qt::Key_Down);
        readDone();
        QCOMPARE(dialogs.texts().size(), 2);
        QCOMPARE(p->OpenFileNameText->text(), "File: " + kMac + "0315.txt");
        QTRY_COMPARE(p->logFilelist->listIndex(), 0);
        QTest::keyClick(p->logFilelist, Qt::Key_Down);
        readDone();
        QCOMPARE(p->OpenFileNameText->text(), "File: " + kMac + "0317.txt");
        QCOMPARE(p->logFilelist->listIndex(), 2);
        QCOMPARE(dialogs.texts().size(), 2);
    }

    // Captions and filter rows are not cut at this machine's fonts: the type filter shows
    // "*.system" whole, and the date filter's "Date:" caption is not covered by a filter.
    void captionsFit()
    {
        DatalogTab tab(2);
        auto &[app, dialogs, dir, p, w] = tab;
        QVERIFY2(p->FilterList->width() >= p->FilterList->sizeHint().width(),
            qPrintable(QStringLiteral("%1 < %2")
                           .arg(p->FilterList->width())
                           .arg(p->FilterList->sizeHint().width())));
        const struct
        {
            QLabel *caption;
            QWidget *before, *after;
        } captions[] = { { p->StaticText41, p->MacFilter, p->DateFilter },
            { p->StaticText40, p->DateFilter, p->FilterList } };
        for (const auto &c : captions) {
            const QRect label = c.caption->geometry();
            const int shown = qMin(label.right(), c.after->geometry().left() - 1) - label.left() + 1;
            const int text = c.caption->fontMetrics().horizontalAdvance(c.caption->text());
            QVERIFY2(shown >= text,
                qPrintable(QStringLiteral("%1: %2 < %3").arg(c.caption->text()).arg(shown).arg(text)));
            QVERIFY(label.left() > c.before->geometry().right());
        }
    }

    // The caption of a log in a sub-folder of the open folder fits its place left of the
    // page's header picture, for the long names of the Nerka and Rokta series too: the file's
    // name and the closing ")" show; a folder part too long for the place is shortened, and
    // the whole caption is the label's tool tip.
    void fileCaptionFits_data()
    {
        QTest::addColumn<int>("series");
        QTest::addColumn<QString>("folder");
        QTest::newRow("Rokta, a short folder") << 3 << "May";
        QTest::newRow("Rokta, two folders") << 3 << "DATALOG/week1";
        QTest::newRow("Nerka, a long folder") << 2 << "datalogs fetched from the lobby player/2026/May";
    }
    void fileCaptionFits()
    {
        QFETCH(int, series);
        QFETCH(QString, folder);
        DatalogTab tab(series);
        auto &[app, dialogs, dir, p, w] = tab;
        const QString root = dir.filePath(QStringLiteral("logs"));
        write(root + "/" + folder + "/" + kMac + "0316.txt", kPlayLog);
        p->logFilelist_DropObject({ root });
        scanned(p);
        readDone();
        QCOMPARE(p->logFilelist->cell(0, 0), folder + "/" + kMac + "0316.txt");

        QLabel *caption = p->OpenFileNameText;
        const QString full = "File: " + kMac + "0316.txt  (in " + folder + "/)";
        QCOMPARE(caption->toolTip(), full);
        const int place = caption->contentsRect().width();
        const bool fits = caption->fontMetrics().horizontalAdvance(full) <= place;
        QCOMPARE(caption->text() == full, fits);
        if (folder.size() > 40)
            QVERIFY(!fits); // at any font the long folder is shortened
        QVERIFY2(caption->text().startsWith("File: " + kMac + "0316.txt  (in "), qPrintable(caption->text()));
        QVERIFY2(caption->text().endsWith(QLatin1String("/)")), qPrintable(caption->text()));
        // The text fits the label, which ends left of the picture.
        const int text = caption->fontMetrics().horizontalAdvance(caption->text());
        QVERIFY2(text <= place, qPrintable(QStringLiteral("%1 > %2").arg(text).arg(place)));
        QVERIFY(caption->geometry().right() < p->Canvas7->geometry().left());
    }

    // The page's caption "Datalog:" shows whole, colon included, beside the date label.
    void datalogCaptionFits_data()
    {
        QTest::addColumn<int>("series");
        QTest::newRow("Kipra") << 0;
        QTest::newRow("Lurna") << 1;
        QTest::newRow("Nerka") << 2;
        QTest::newRow("Rokta") << 3;
    }
    void datalogCaptionFits()
    {
        QFETCH(int, series);
        DatalogTab tab(series);
        auto &[app, dialogs, dir, p, w] = tab;
        QLabel *caption = p->StaticText23;
        QCOMPARE(caption->text(), QStringLiteral("Datalog:"));
        QVERIFY(caption->font().bold());
        QCOMPARE(caption->font().pixelSize(), 16);
        const int text = caption->fontMetrics().horizontalAdvance(caption->text());
        QVERIFY2(caption->contentsRect().width() >= text,
            qPrintable(QStringLiteral("%1 < %2").arg(caption->contentsRect().width()).arg(text)));
        QVERIFY(caption->geometry().right() < p->DateText->geometry().left());
        QCOMPARE(caption->mapTo(app.window1()->frame(), QPoint()).x(), 33);
    }

    // The line table, the summary and the log file list have rows 18 pixels high; the
    // first two draw grid lines between rows and columns, the log file list between rows.
    // So do the player-file page's two lists.
    void rowsAndGrid()
    {
        DatalogTab tab(2);
        auto &[app, dialogs, dir, p, w] = tab;
        write(dir.filePath("logs/" + kMac + "0315.txt"), kPlayLog);
        write(dir.filePath("logs/" + kMac + "0316.txt"), kPlayLog);
        p->logFilelist_DropObject({ dir.filePath("logs") });
        scanned(p);
        readDone();
        QCOMPARE(p->SummaryList->rowCount(), 2);
        FTPListItem entry;
        entry.Name = QStringLiteral("a");
        w->playerFilesPage()->FileList->rows()->setListing(FTPListing(QStringLiteral("/"), { entry }));
        w->playerFilesPage()->FileList->rows()->addRows(1);
        w->localPortListbox()->addRow({ QStringLiteral("a") });
        // A row's place: from its top to the next row's (a table view draws its grid there,
        // outside the cell), as wide as its column.
        const auto place = [](QAbstractItemView *list, int row) {
            const QRect cell = list->visualRect(list->model()->index(row, 0));
            if (auto *table = qobject_cast<QTableView *>(list))
                return QRect(cell.topLeft(), QSize(table->columnWidth(0), table->rowHeight(row)));
            return cell;
        };
        for (QAbstractItemView *list : std::initializer_list<QAbstractItemView *> {
                 p->TrackInfoList, p->SummaryList, p->logFilelist, w->playerFilesPage()->FileList, w->localPortListbox() })
            QCOMPARE(place(list, 0).height(), 18);

        const struct
        {
            QAbstractItemView *list;
            bool columns;
        } grids[] = { { p->TrackInfoList, true }, { p->SummaryList, true }, { p->logFilelist, false } };
        for (const auto &g : grids) {
            g.list->clearSelection();
            const QImage image = g.list->viewport()->grab().toImage();
            const QColor grid = gridColour(g.list);
            // Column 0 of row 1: its bottom line, and its right edge in a list of columns.
            const QRect cell = place(g.list, 1);
            QCOMPARE(image.pixelColor(cell.center().x(), cell.bottom()), grid);
            QCOMPARE(image.pixelColor(cell.right(), cell.center().y()) == grid, g.columns);
        }
    }

    // Two players over three days in nested folders, with a wrongly named file and a link
    // loop: the message shows once, after the scan, and the filters list the right files.
    void folderAndFilters()
    {
        DatalogTab tab(2);
        auto &[app, dialogs, dir, p, w] = tab;
        const QString root = dir.filePath(QStringLiteral("logs"));
        write(root + "/" + kMac + "0315.txt", kPlayLog);
        write(root + "/" + kMac + ".system", "#NETCFG.INI\n");
        write(root + "/May/" + kOtherMac + "0315.virizu", "[1]REBOOT\n");
        write(root + "/May/notes.rtf", "x");
        write(root + "/May/week1/" + kMac + "0316.txt", "A,1\n");
        write(root + "/May/week1/" + kOtherMac + "0317.txt", "A,1\n");
        QVERIFY(QFile::link(root + "/May", root + "/May/week1/loop"));

        // Before a folder is open, a filter changes nothing.
        p->FilterList->setCurrentIndex(1);
        QVERIFY(!p->isScanning());
        QCOMPARE(p->logFilelist->rowCount(), 0);
        p->FilterList->setCurrentIndex(0);

        dialogs.setNextFileName(root);
        QTest::mouseClick(p->FolderBtn, Qt::LeftButton);
        QTRY_COMPARE(p->logFilelist->rowCount(), 5);
        readDone();
        QCOMPARE(dialogs.fileDialogTitles(), QStringList { "Open Datalog Folder" });
        QCOMPARE(
            dialogs.texts(), QStringList { "The selected file is not a Nerka/Rokta series datalog file." });
        QCOMPARE(p->logFilelist->cell(0, 0), kMac + ".system");
        QCOMPARE(p->logFilelist->cell(4, 0), "May/week1/" + kOtherMac + "0317.txt");
        QCOMPARE(p->logFilelist->heading(0), QStringLiteral("Log File List: 5 Files"));
        QCOMPARE(p->OpenFileNameText->text(), "File: " + kMac + ".system");
        QCOMPARE(p->MacFilter->count(), 3);
        QCOMPARE(p->MacFilter->itemText(2), kOtherMac);
        QCOMPARE(p->DateFilter->count(), 4);
        QCOMPARE(p->DateFilter->itemText(1), QStringLiteral("0315"));
        QVERIFY(!w->datalogState().inLogErrorBool);

        // A click in the list opens the row's file, in its sub-folder.
        const QRect second = p->logFilelist->visualItemRect(p->logFilelist->row(3));
        QTest::mouseClick(p->logFilelist->viewport(), Qt::LeftButton, {}, second.center());
        readDone();
        QCOMPARE(p->OpenFileNameText->text(), "File: " + kMac + "0316.txt  (in May/week1/)");

        const auto rows = [p] {
            QStringList list;
            for (int r = 0; r < p->logFilelist->rowCount(); ++r)
                list.append(QFileInfo(p->logFilelist->cell(r, 0)).fileName());
            return list;
        };
        p->DateFilter->setCurrentIndex(1); // 0315
        scanned(p);
        QCOMPARE(rows(), (QStringList { kMac + "0315.txt", kOtherMac + "0315.virizu" }));
        p->MacFilter->setCurrentIndex(2);
        scanned(p);
        QCOMPARE(rows(), (QStringList { kOtherMac + "0315.virizu" }));
        p->FilterList->setCurrentIndex(1); // *.txt: nothing fits, the empty state
        scanned(p);
        QCOMPARE(rows(), QStringList());
        QCOMPARE(p->OpenFileNameText->text(), QStringLiteral("File:"));
        QCOMPARE(p->DateText->text(), QStringLiteral("Date:"));
        QVERIFY(!p->csvPushbutton->isEnabled());
        QCOMPARE(p->TrackInfoList->rowCount(), 0);
        QCOMPARE(p->DateFilter->count(), 4); // the filters keep their rows and choices
        QCOMPARE(p->DateFilter->currentIndex(), 1);
        // System files: the date filter goes back to "All" and is disabled.
        p->MacFilter->setCurrentIndex(1);
        p->FilterList->setCurrentIndex(3);
        scanned(p);
        QCOMPARE(rows(), (QStringList { kMac + ".system" }));
        QCOMPARE(p->DateFilter->currentIndex(), 0);
        QVERIFY(!p->DateFilter->isEnabled());
        p->FilterList->setCurrentIndex(1);
        QVERIFY(p->DateFilter->isEnabled());
        scanned(p);
        QCOMPARE(rows(), (QStringList { kMac + "0315.txt", kMac + "0316.txt" }));
        QCOMPARE(dialogs.texts().size(), 1);

        // Opening the folder again by a drop resets the date and player filters.
        p->FilterList->setCurrentIndex(0);
        p->logFilelist_DropObject({ root, dir.path() });
        scanned(p);
        QCOMPARE(p->MacFilter->currentIndex(), 0);
        QCOMPARE(p->MacFilter->count(), 3);
        QCOMPARE(p->logFilelist->rowCount(), 5);
        QCOMPARE(dialogs.texts().size(), 2);
        // A path dropped that is not there changes nothing.
        readDone();
        p->logFilelist_DropObject({ root + "/missing" });
        scanned(p);
        QCOMPARE(w->datalogState().FolderAbsPath, root + "/");
        QCOMPARE(p->logFilelist->rowCount(), 5);
        QCOMPARE(p->MacFilter->count(), 3);
        QCOMPARE(p->OpenFileNameText->text(), "File: " + kMac + ".system");
        // A plain file dropped on the list lists nothing.
        p->logFilelist_DropObject({ root + "/May/notes.rtf" });
        scanned(p);
        QCOMPARE(p->logFilelist->rowCount(), 0);
        QCOMPARE(p->logFilelist->heading(0), QStringLiteral("Log File List: 0 File"));
    }

    void csvExport()
    {
        DatalogTab tab(2);
        auto &[app, dialogs, dir, p, w] = tab;
        p->FilterFile(
            write(dir.filePath(kMac + "1231.virizu"), "[10:00]DOWNLOAD FILE FAIL, a.mpg\n[10:01]ok\n"));
        readDone();
        const QString target = dir.filePath(QStringLiteral("out.csv"));
        dialogs.setNextFileName(target);
        QTest::mouseClick(p->csvPushbutton, Qt::LeftButton);
        QTRY_COMPARE(dialogs.texts(), QStringList { "File save completed." });
        QCOMPARE(dialogs.shown().at(0).file.suggestedName, QStringLiteral("00A0C12345671231virizu.csv"));
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("10:00,\"DOWNLOAD FILE FAIL, a.mpg\"\r\n10:01,ok\r\n"));

        // A folder that does not exist: reported, nothing written.
        dialogs.clear();
        dialogs.setNextFileName(dir.filePath(QStringLiteral("missing/out.csv")));
        p->saveAsCSV();
        QTRY_COMPARE(dialogs.texts(), QStringList { "The file could not be created!" });
        // On a full disk: named with the reason; the file exported before stays whole.
        dialogs.clear();
        dialogs.setNextFileName(target);
        {
            test::FullFileSystem full(dir.path());
            p->saveAsCSV();
            QTRY_COMPARE(dialogs.texts(), QStringList { "The file could not be created!" });
        }
        QCOMPARE(dialogs.shown().last().informative, QStringLiteral("out.csv: No space left on device"));
        QCOMPARE(
            readWholeFile(target).value(), QByteArray("10:00,\"DOWNLOAD FILE FAIL, a.mpg\"\r\n10:01,ok\r\n"));
        // Cancelled: nothing.
        dialogs.clear();
        p->saveAsCSV();
        QCoreApplication::processEvents();
        QVERIFY(dialogs.texts().isEmpty());
    }

    // A log on a card that does not answer, opened each way the operator opens one: the Open
    // command, a row of the log file list chosen with the keyboard, a drop on the line table.
    // Nothing of it waits on the card on the window's thread: the window goes on and says
    // whose reading waits; once the card answers, the log shows.
    void logOnAHeldCard_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Open command") << "command";
        QTest::newRow("log file list row") << "row";
        QTest::newRow("dropped on the line table") << "drop";
    }
    void logOnAHeldCard()
    {
        QFETCH(QString, way);
        DatalogTab tab(2);
        auto &[app, dialogs, dir, p, w] = tab;
        test::TestMount mount(dir.filePath(QStringLiteral("backing")), dir.filePath(QStringLiteral("card")));
        if (!mount.mounted())
            QSKIP(mount.reason().constData());
        mount.setGuardTime(kGuardMs);
        write(mount.backing() + "/" + kMac + "0315.txt", "A.MPG,10:00:00\n");
        write(mount.backing() + "/" + kMac + "0316.txt", kPlayLog);
        const QString log = mount.path() + "/" + kMac + "0316.txt";
        if (way == QLatin1String("row")) {
            dialogs.setNextFileName(mount.path());
            QTest::mouseClick(p->FolderBtn, Qt::LeftButton);
            QTRY_COMPARE(p->logFilelist->rowCount(), 2);
            readDone();
            QCOMPARE(p->TrackInfoList->rowCount(), 1);
        }

        const test::LoopHold loop;
        mount.hold();
        if (way == QLatin1String("command")) {
            dialogs.setNextFileName(log);
            QTest::mouseClick(p->OpenFileBtn, Qt::LeftButton);
        } else if (way == QLatin1String("row")) {
            p->logFilelist->setFocus();
            QTest::keyClick(p->logFilelist, Qt::Key_Down);
        } else {
            dropFiles(p->TrackInfoList, { log });
        }
        waitsOnTheCard(p, mount, "Reading " + kMac + "0316.txt ...");
        if (QTest::currentTestFailed())
            return;
        QVERIFY(p->isReading());
        qInfo("event loop held at most %lld ms while the card held the log", loop.longestMs());

        mount.release();
        QTRY_VERIFY_WITH_TIMEOUT(!p->isReading(), 60000);
        QVERIFY(!mount.overheld());
        QCOMPARE(p->OpenFileNameText->text(), "File: " + kMac + "0316.txt");
        QCOMPARE(p->TrackInfoList->rowCount(), 7);
        QVERIFY(p->readingPanel->isHidden());
        QVERIFY(dialogs.texts().isEmpty());
    }

    // A log of this computer opened while the card still holds the one asked before: it
    // shows, and the card's late answer does not replace it.
    void newerLogDropsTheHeldOne()
    {
        DatalogTab tab(2);
        auto &[app, dialogs, dir, p, w] = tab;
        test::TestMount mount(dir.filePath(QStringLiteral("backing")), dir.filePath(QStringLiteral("card")));
        if (!mount.mounted())
            QSKIP(mount.reason().constData());
        mount.setGuardTime(kGuardMs);
        write(mount.backing() + "/" + kMac + "0316.txt", kPlayLog);
        const QString local = write(dir.filePath(kMac + "0401.txt"), "B.MPG,10:00:00\n");
        const int threads = mediumThreadsRunning();

        mount.hold();
        dialogs.setNextFileName(mount.path() + "/" + kMac + "0316.txt");
        QTest::mouseClick(p->OpenFileBtn, Qt::LeftButton);
        waitsOnTheCard(p, mount, "Reading " + kMac + "0316.txt ...");
        if (QTest::currentTestFailed())
            return;
        dialogs.setNextFileName(local);
        QTest::mouseClick(p->OpenFileBtn, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(p->OpenFileNameText->text(), "File: " + kMac + "0401.txt", 60000);
        QVERIFY(!p->isReading() && p->readingPanel->isHidden());

        mount.release();
        mediumThreadsEnded(threads);
        QVERIFY(!mount.overheld());
        QCOMPARE(p->OpenFileNameText->text(), "File: " + kMac + "0401.txt");
        QCOMPARE(p->TrackInfoList->rowCount(), 1);
        QVERIFY(!p->isReading() && p->readingPanel->isHidden());
        QVERIFY(dialogs.texts().isEmpty());
    }

    // The line table saved as CSV, or the chart printed to a PDF file, into a folder of a card
    // that does not answer: nothing of the write waits on the card on the window's thread, the
    // window goes on and tells nothing yet; once the card answers, the result is told as
    // before, a write the card refuses as a failure with its reason, nothing of it left.
    // A PDF file is asked for before any dialog of the toolkit (its printer dialog looks at the
    // printing system's settings in the home folder and, to print to a file, checks the file
    // and browses for it on the window's thread): none comes, our chooser takes the name, and
    // nothing writes the toolkit's settings file.
    void savedIntoAHeldFolder_data()
    {
        QTest::addColumn<bool>("chart"); // the chart printed to a PDF file; else the table as CSV
        QTest::addColumn<int>("refused"); // the error the card gives the file's writes (0: none)
        QTest::addColumn<QStringList>("told");
        QTest::addColumn<QString>("reason");
        QTest::newRow("CSV") << false << 0 << QStringList { "File save completed." } << QString();
        QTest::newRow("CSV on a full card") << false << ENOSPC << QStringList { "The file could not be created!" }
                                            << "out.csv: No space left on device";
        QTest::newRow("PDF") << true << 0 << QStringList { kPrintQuestion } << QString();
        QTest::newRow("PDF on a failing card")
            << true << EIO << QStringList { kPrintQuestion, "The chart could not be printed." }
            << "chart.pdf: Input/output error";
    }
    void savedIntoAHeldFolder()
    {
        QFETCH(bool, chart);
        QFETCH(int, refused);
        QFETCH(QStringList, told);
        QFETCH(QString, reason);
        DatalogTab tab(2);
        auto &[app, dialogs, dir, p, w] = tab;
        test::TestMount mount(dir.filePath(QStringLiteral("backing")), dir.filePath(QStringLiteral("card")));
        if (!mount.mounted())
            QSKIP(mount.reason().constData());
        mount.setGuardTime(kGuardMs);
        mount.setRule([refused](const test::TestMount::Request &request) {
            return request.op == test::TestMount::Op::Write ? -refused : 0;
        });
        p->FilterFile(write(dir.filePath(kMac + "1231.txt"), kPlayLog));
        readDone();
        const QString name = chart ? QStringLiteral("chart.pdf") : QStringLiteral("out.csv");
        const QString target = mount.path() + "/" + name;
        if (chart) {
            QTest::mouseClick(p->chartButton, Qt::LeftButton);
            QVERIFY(!p->printButton->isHidden());
            dialogs.setNextAnswer(kPdfFile);
        }
        const int threads = mediumThreadsRunning();
        // A dialog of the toolkit is noted and closed, as the operator would cancel it.
        QStringList toolkitDialogs;
        QTimer closer;
        closer.callOnTimeout([&toolkitDialogs] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || toolkitDialogs.contains(dialog->metaObject()->className()))
                return;
            toolkitDialogs << dialog->metaObject()->className();
            QTimer::singleShot(0, dialog, &QDialog::reject);
        });
        closer.start(10);
        const QString settings = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/QtProject.conf");

        const test::LoopHold loop;
        mount.hold();
        dialogs.setNextFileName(target);
        QTest::mouseClick(chart ? p->printButton : p->csvPushbutton, Qt::LeftButton);
        QVERIFY2(toolkitDialogs.isEmpty(), qPrintable(toolkitDialogs.join(u',')));
        if (chart) {
            QCOMPARE(dialogs.shown().constFirst().buttons,
                (QStringList { "Printer\u2026", "PDF File\u2026", "Cancel" }));
            QCOMPARE(dialogs.fileDialogTitles(), QStringList { "Print to PDF File" });
            QCOMPARE(dialogs.shown().constLast().file.filter, QStringLiteral("PDF file (*.pdf *.PDF)"));
        }
        QTRY_VERIFY_WITH_TIMEOUT(mount.heldCount() > 0 || mount.overheld(), 60000);
        QVERIFY2(!mount.overheld(), "the window's thread waited on the card");
        if (chart) // back to the line table, which the window repaints
            QTest::mouseClick(p->dataButton, Qt::LeftButton);
        windowAnswers(p);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(mount.heldCount() > 0);
        QCOMPARE(dialogs.texts(), chart ? QStringList { kPrintQuestion } : QStringList());
        qInfo("event loop held at most %lld ms while the card held the file", loop.longestMs());

        mount.release();
        mediumThreadsEnded(threads);
        QVERIFY(!mount.overheld());
        QTRY_COMPARE(dialogs.texts(), told);
        if (!reason.isEmpty())
            QCOMPARE(dialogs.shown().constLast().informative, reason);
        const QStringList left = QDir(mount.backing()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(left, refused ? QStringList() : QStringList { name });
        if (!refused) {
            const QByteArray bytes = readWholeFile(mount.backing() + "/" + name).value_or(QByteArray());
            QVERIFY(chart ? bytes.startsWith("%PDF") && (bytes.contains("/Image") || bytes.contains("/XObject"))
                          : bytes.contains("09:00:01,B.MPG\r\n"));
        }
        QVERIFY(!QFileInfo::exists(settings));
    }

    // The datalog folder a fetch brought, on a medium that does not answer: whether it is
    // there is asked off the window's thread, which goes on; once the medium answers, the
    // folder is listed and its first log shown.
    void fetchedFolderOnAHeldMedium()
    {
        DatalogTab tab(2);
        auto &[app, dialogs, dir, p, w] = tab;
        const QString fetched = folders::datalogFolder();
        QVERIFY(!fetched.isEmpty());
        test::TestMount mount(dir.filePath(QStringLiteral("backing")), fetched);
        if (!mount.mounted())
            QSKIP(mount.reason().constData());
        mount.setGuardTime(kGuardMs);
        write(mount.backing() + "/datalog/" + kMac + "0315.txt", kPlayLog);

        const test::LoopHold loop;
        mount.hold();
        w->datalogPage()->fetch()->openFetched(); // as the fetch's completion does
        QTRY_VERIFY_WITH_TIMEOUT(mount.heldCount() > 0 || mount.overheld(), 60000);
        QVERIFY2(!mount.overheld(), "the window's thread waited on the medium");
        windowAnswers(p);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(p->fetch()->isOpening());
        QCOMPARE(p->logFilelist->rowCount(), 0);
        qInfo("event loop held at most %lld ms while the medium held the folder", loop.longestMs());

        mount.release();
        QTRY_COMPARE_WITH_TIMEOUT(p->logFilelist->rowCount(), 1, 60000);
        readDone();
        QVERIFY(!mount.overheld());
        QVERIFY(!p->fetch()->isOpening());
        QCOMPARE(w->datalogState().FolderAbsPath, fetched + "/");
        QCOMPARE(p->OpenFileNameText->text(), "File: " + kMac + "0315.txt  (in datalog/)");
        QCOMPARE(p->TrackInfoList->rowCount(), 7);
        QVERIFY(dialogs.texts().isEmpty());
    }

    // 40 tracks: the scroll bar shows, reaches the last bar, and moving it repaints.
    void chartAndPrint()
    {
        DatalogTab tab(2);
        auto &[app, dialogs, dir, p, w] = tab;
        QByteArray log;
        for (int t = 0; t < 40; ++t)
            for (int k = 0; k <= t; ++k)
                log += "TRACK" + QByteArray::number(100 + t) + ".MPG,10:00:00\n";
        p->FilterFile(write(dir.filePath(kMac + "1231.txt"), log));
        readDone();
        QTest::mouseClick(p->chartButton, Qt::LeftButton);
        QVERIFY(!p->printButton->isHidden() && !p->clockSlider->isHidden());
        QVERIFY(!p->csvPushbutton->isEnabled() && p->SummaryList->isHidden());
        p->chartCanvas->repaint();
        QVERIFY(!p->ScrollBar1->isHidden());
        QCOMPARE(p->ScrollBar1->maximum(), 40 * 14 + 51 - (w->frame()->height() - 200));
        QVERIFY(!w->datalogState().chartColorBool);
        const QImage top = w->datalogState().picBuffer.copy();
        p->ScrollBar1->setValue(p->ScrollBar1->maximum());
        QTRY_VERIFY(w->datalogState().picBuffer != top);

        // The PDF file is written off the window's thread; its result comes once it is.
        const int threads = mediumThreadsRunning();
        const QString pdf = dir.filePath(QStringLiteral("chart.pdf"));
        dialogs.setNextAnswer(kPdfFile);
        dialogs.setNextFileName(pdf);
        QTest::mouseClick(p->printButton, Qt::LeftButton);
        QTRY_VERIFY(QFileInfo::exists(pdf));
        mediumThreadsEnded(threads);
        QCOMPARE(dialogs.texts(), QStringList { kPrintQuestion });
        QFile file(pdf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QCOMPARE(
            bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 1);
        QVERIFY(bytes.contains("/Image") || bytes.contains("/XObject"));
        // A PDF file that cannot be written is reported.
        dialogs.clear();
        dialogs.setNextAnswer(kPdfFile);
        dialogs.setNextFileName(dir.filePath(QStringLiteral("missing/chart.pdf")));
        p->printButton_Action();
        QTRY_COMPARE(dialogs.texts(), (QStringList { kPrintQuestion, "The chart could not be printed." }));
        // Cancel (Escape) asks nothing more.
        dialogs.clear();
        dialogs.setNextFileName(pdf);
        QTest::mouseClick(p->printButton, Qt::LeftButton);
        QCOMPARE(dialogs.texts(), QStringList { kPrintQuestion });
        QCOMPARE(dialogs.pendingFileNames(), 1);

        // A PDF file on a full disk: the failure said with its reason, the PDF printed there
        // before kept whole.
        test::SmallTmpfs card(dir.filePath(QStringLiteral("card")), qint64(8) << 20);
        if (!card.mounted())
            QSKIP(card.reason().constData());
        const QString kept = card.path() + QStringLiteral("/chart.pdf");
        QVERIFY(writeFileAtomically(kept, bytes));
        QVERIFY(card.fillLeaving(0));
        dialogs.clear();
        dialogs.setNextAnswer(kPdfFile);
        dialogs.setNextFileName(kept);
        QTest::mouseClick(p->printButton, Qt::LeftButton);
        QTRY_COMPARE(dialogs.texts(), (QStringList { kPrintQuestion, "The chart could not be printed." }));
        QCOMPARE(
            dialogs.shown().constLast().informative, QStringLiteral("chart.pdf: No space left on device"));
        QCOMPARE(readWholeFile(kept).value(), bytes);
        QCOMPARE(QDir(card.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
            (QStringList { ".filler", "chart.pdf" }));
    }

    // A PDF file is proposed in the folder the last one went to, else in Documents, never in
    // the folder another chooser showed last (a datalog folder); one that could not be written
    // moves nothing.
    void pdfProposedWhereTheLastWent()
    {
        DatalogTab tab(2);
        auto &[app, dialogs, dir, p, w] = tab;
        p->FilterFile(write(dir.filePath(kMac + "1231.txt"), kPlayLog));
        readDone();
        QTest::mouseClick(p->chartButton, Qt::LeftButton);
        const QString charts = dir.filePath(QStringLiteral("charts"));
        QVERIFY(QDir().mkpath(charts));
        const int threads = mediumThreadsRunning();
        const auto print = [&](const QString &path) {
            dialogs.clear();
            dialogs.setNextAnswer(kPdfFile);
            dialogs.setNextFileName(path);
            QTest::mouseClick(p->printButton, Qt::LeftButton);
            return dialogs.fileDialogTitles() == QStringList { "Print to PDF File" }
                ? dialogs.shown().constLast().file.folder
                : QStringLiteral("(no PDF file asked for)");
        };
        struct Step
        {
            QString path; // chosen
            bool written;
            QString proposed; // the folder proposed for it
        };
        const QList<Step> steps {
            { charts + QStringLiteral("/one.pdf"), true, folders::documentsFolder() },
            { dir.filePath(QStringLiteral("missing/two.pdf")), false, charts },
            { dir.filePath(QStringLiteral("three.pdf")), true, charts },
            { charts + QStringLiteral("/four.pdf"), true, dir.path() },
        };
        for (const Step &step : steps) {
            QCOMPARE(print(step.path), step.proposed);
            if (step.written)
                QTRY_VERIFY(QFileInfo::exists(step.path));
            else
                QTRY_COMPARE(dialogs.texts(), (QStringList { kPrintQuestion, "The chart could not be printed." }));
            // The file is on the disk before the page has heard so: the next print waits for
            // the answer, as the folder it proposes comes from it.
            mediumThreadsEnded(threads);
        }
        QCOMPARE(print(QString()), charts);
        mediumThreadsEnded(threads);
    }

    // The first chart after a start, as the operator reaches it: the chart fills its whole
    // canvas (nothing of the line table shown before stays at its right), the title and the
    // player line are whole and inside the canvas, whatever the date and the player.
    void chartFirstDrawing_data()
    {
        QTest::addColumn<QString>("series");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("playerLine");
        QTest::newRow("May") << "nerkaButton"
                             << "02A0C10000120512.txt"
                             << "Player MAC: 02A0C1000012     Date: May-12";
        QTest::newRow("Jul") << "nerkaButton"
                             << "02A0C10000120704.txt"
                             << "Player MAC: 02A0C1000012     Date: Jul-04";
        QTest::newRow("Dec") << "nerkaButton"
                             << "02A0C10000121231.txt"
                             << "Player MAC: 02A0C1000012     Date: Dec-31";
        QTest::newRow("no month") << "nerkaButton"
                                  << "02A0C10000121305.txt"
                                  << "Player MAC: 02A0C1000012     Date: 1305-05";
        QTest::newRow("wide MAC") << "roktaButton"
                                  << "DDDDDDDDDDDD0808.txt"
                                  << "Player MAC: DDDDDDDDDDDD     Date: Aug-08";
        QTest::newRow("player ID") << "kipraButton"
                                   << "A1B20512.txt"
                                   << "Player ID: A1B2     Date: May-12";
    }
    void chartFirstDrawing()
    {
        QFETCH(QString, series);
        QFETCH(QString, name);
        QFETCH(QString, playerLine);
        App app;
        ScriptedDialogs dialogs;
        QTemporaryDir dir;
        app.start();
        QTest::mouseClick(app.chooseBox()->findChild<QPushButton *>(series), Qt::LeftButton);
        Window1 *w = app.window1();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        app.menuBar1()->item(QStringLiteral("ToolsDatalogReader"))->trigger();
        DatalogPage *p = w->datalogPage();
        QVERIFY(p);
        // A header line (a coloured row of the line table) and plays in two hours.
        dialogs.setNextFileName(write(dir.filePath(name), kPlayLog));
        QTest::mouseClick(p->OpenFileBtn, Qt::LeftButton);
        QTRY_COMPARE(p->OpenFileNameText->text(), QStringLiteral("File: ") + name);
        p->TrackInfoList->viewport()->repaint(); // the line table is drawn where the chart goes

        int paints = 0;
        PaintCounter counter(p->chartCanvas, &paints, true);
        QTest::mouseClick(p->chartButton, Qt::LeftButton);
        QTRY_VERIFY(paints > 0);
        // The first drawing is the one on show: nothing it changed (the scroll bar hidden
        // during the drawing, say) asks for another.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(paints, 1);
        QVERIFY(p->ScrollBar1->isHidden());
        const QRect canvas(p->chartCanvas->mapTo(w, QPoint()), p->chartCanvas->size());
        const QImage shown
            = w->screen()
                  ->grabWindow(w->winId(), canvas.x(), canvas.y(), canvas.width(), canvas.height())
                  .toImage()
                  .convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.size(), QSize(548, 418));
        const auto colour = [&shown](int x, int y) { return shown.pixel(x, y) & 0xFFFFFF; };

        // Between the heading strip and the axis, right of the bars' labels: white, but for
        // the grid lines.
        // (The first pixel that is not is named; the message is made only then.)
        const int axis = w->frame()->height() - 197;
        QPoint stray(-1, -1);
        for (int y = 44; y < axis && stray.x() < 0; ++y) {
            for (int x = 150; x < shown.width(); ++x) {
                if (y < 58 && x >= 300)
                    continue; // the player line's second line, when it wraps
                const QRgb pixel = colour(x, y);
                if (pixel != 0xFFFFFF && !(pixel == 0xD1D1D1 && x % 50 == 0)) {
                    stray = QPoint(x, y);
                    break;
                }
            }
        }
        if (stray.x() >= 0)
            QFAIL(qPrintable(QStringLiteral("(%1, %2) is %3")
                                 .arg(stray.x())
                                 .arg(stray.y())
                                 .arg(colour(stray.x(), stray.y()), 6, 16, QLatin1Char('0'))));
        // The title band, the heading strip and the space below the axis reach the right edge.
        const int right = shown.width() - 1;
        QCOMPARE(colour(right, 3), 0x979797u);
        QCOMPARE(colour(right, 30), 0xFFFFFFu);
        QCOMPARE(colour(right, axis + 5), 0xFFFFFFu);

        const auto lastInk = [&shown](int left, int top, int bottom, bool light) {
            return lastInkIn(shown, left, top, bottom, light);
        };
        QFont font = QGuiApplication::font();
        font.setBold(true);
        // The title, white on the band, ends where its text ends.
        font.setPixelSize(14);
        const QString title = QStringLiteral("Tracks - Number of times played from 00:00 to 23:59");
        const int titleEnd = 75 + QFontMetrics(font).horizontalAdvance(title);
        QVERIFY(titleEnd < right);
        QVERIFY2(qAbs(lastInk(75, 0, 25, true) - titleEnd) <= 2,
            qPrintable(QStringLiteral("%1, not %2").arg(lastInk(75, 0, 25, true)).arg(titleEnd)));

        // The player line ends within the canvas: on one line where it fits, else with its
        // date whole on the next line.
        font.setPixelSize(10);
        const QFontMetrics metrics(font);
        const int oneLine = 300 + metrics.horizontalAdvance(playerLine);
        const int datePart
            = 300 + metrics.horizontalAdvance(playerLine.mid(playerLine.indexOf(QStringLiteral("Date"))));
        const int firstEnd = lastInk(300, 25, 43, false);
        const int secondEnd = lastInk(300, 44, 58, false);
        QVERIFY2(firstEnd < right && secondEnd < right,
            qPrintable(QStringLiteral("%1 and %2 of %3").arg(firstEnd).arg(secondEnd).arg(shown.width())));
        if (secondEnd < 0) {
            QVERIFY2(qAbs(firstEnd - oneLine) <= 2,
                qPrintable(QStringLiteral("%1, not %2").arg(firstEnd).arg(oneLine)));
        } else {
            QVERIFY(oneLine >= shown.width() - 2);
            QVERIFY2(qAbs(secondEnd - datePart) <= 2,
                qPrintable(QStringLiteral("%1, not %2").arg(secondEnd).arg(datePart)));
        }
    }

    // With more tracks than the canvas holds, the scroll bar covers the canvas's right
    // edge: the player line ends before it.
    void playerLineClearOfTheScrollBar()
    {
        DatalogTab tab(2);
        auto &[app, dialogs, dir, p, w] = tab;
        showChartOfManyTracks(p, dir);
        QVERIFY(!p->ScrollBar1->isHidden());
        const int barLeft = p->ScrollBar1->x() - p->chartCanvas->x();
        QVERIFY(barLeft < p->chartCanvas->width());
        const QImage chart = p->chartCanvas->grab().toImage();
        const int end = lastInkIn(chart, 300, 25, 58, false);
        QVERIFY2(
            end > 300 && end < barLeft, qPrintable(QStringLiteral("%1, bar at %2").arg(end).arg(barLeft)));
    }

    // The wheel adds its delta to the chart's scroll value: a notch moves a page step, a
    // fine wheel its share of one, a touchpad its pixels; nothing while the bar is hidden.
    void chartWheel_data()
    {
        QTest::addColumn<QPoint>("angle");
        QTest::addColumn<QPoint>("pixels");
        QTest::addColumn<int>("events");
        QTest::addColumn<int>("scrolled");
        QTest::newRow("notch") << QPoint(0, -120) << QPoint() << 1 << 20;
        QTest::newRow("fine wheel") << QPoint(0, -15) << QPoint() << 8 << 20;
        QTest::newRow("finer wheel") << QPoint(0, -5) << QPoint() << 12 << 10;
        QTest::newRow("touchpad") << QPoint(0, -15) << QPoint(0, -7) << 3 << 21;
        QTest::newRow("up at the top") << QPoint(0, 15) << QPoint() << 4 << 0;
    }
    void chartWheel()
    {
        QFETCH(QPoint, angle);
        QFETCH(QPoint, pixels);
        QFETCH(int, events);
        QFETCH(int, scrolled);
        DatalogTab tab(2);
        auto &[app, dialogs, dir, p, w] = tab;
        showChartOfManyTracks(p, dir);
        QVERIFY(!p->ScrollBar1->isHidden());
        const QPointF at = p->chartCanvas->rect().center();
        const auto wheel = [&] {
            QWheelEvent event(at, p->chartCanvas->mapToGlobal(at), pixels, angle, Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(p->chartCanvas, &event);
            QVERIFY(!event.isAccepted());
        };
        for (int i = 0; i < events; ++i)
            wheel();
        QCOMPARE(p->ScrollBar1->value(), scrolled);

        // Hidden: the wheel changes nothing.
        p->ScrollBar1->setValue(0);
        p->ScrollBar1->hide();
        wheel();
        QCOMPARE(p->ScrollBar1->value(), 0);
    }

    // A new user's first go, with the mouse and keyboard only: open a folder, pick a log,
    // see its chart, move the slider, save the table as CSV, print the chart.
    void newUser()
    {
        DatalogTab tab(0);
        auto &[app, dialogs, dir, p, w] = tab;
        write(dir.filePath("logs/A1B20315.txt"), "A.MPG,08:00:00\n");
        write(dir.filePath("logs/A1B20316.txt"), "B.MPG,09:00:00\nA.MPG,09:30:00\nB.MPG,10:00:00\n");
        dialogs.setNextFileName(dir.filePath("logs"));
        QTest::mouseClick(p->FolderBtn, Qt::LeftButton);
        QTRY_COMPARE(p->logFilelist->rowCount(), 2);
        readDone();
        QCOMPARE(p->OpenFileNameText->text(), QStringLiteral("File: A1B20315.txt"));

        const QPoint second = p->logFilelist->visualItemRect(p->logFilelist->row(1)).center();
        QTest::mouseClick(p->logFilelist->viewport(), Qt::LeftButton, {}, second);
        readDone();
        QTest::mouseDClick(p->logFilelist->viewport(), Qt::LeftButton, {}, second);
        readDone();
        QCOMPARE(p->OpenFileNameText->text(), QStringLiteral("File: A1B20316.txt"));
        QCOMPARE(p->PagePanel2->currentIndex(), 1);
        QCOMPARE(p->trackTimes(), counts({ "A.MPG", "1", "B.MPG", "2" }));

        p->clockSlider->setFocus();
        QTest::keyClick(p->clockSlider, Qt::Key_Home);
        for (int i = 0; i < 9; ++i)
            QTest::keyClick(p->clockSlider, Qt::Key_Right);
        QCOMPARE(p->clockText->text(), QStringLiteral("09:00 to 09:59"));
        QCOMPARE(p->trackTimes(), counts({ "A.MPG", "1", "B.MPG", "1" }));

        QTest::mouseClick(p->dataButton, Qt::LeftButton);
        dialogs.setNextFileName(dir.filePath("table.csv"));
        QTest::mouseClick(p->csvPushbutton, Qt::LeftButton);
        QTRY_COMPARE(dialogs.lastText(), QStringLiteral("File save completed."));
        QFile csv(dir.filePath("table.csv"));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        QCOMPARE(csv.readAll(), QByteArray("09:00:00,B.MPG\r\n09:30:00,A.MPG\r\n10:00:00,B.MPG\r\n"));

        QTest::mouseClick(p->chartButton, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([p] { return !p->printButton->isHidden(); }));
        const QString pdf = dir.filePath(QStringLiteral("chart.pdf"));
        dialogs.setNextAnswer(kPdfFile);
        dialogs.setNextFileName(pdf);
        const int threads = mediumThreadsRunning();
        QTest::mouseClick(p->printButton, Qt::LeftButton);
        QTRY_VERIFY(QFileInfo::exists(pdf));
        mediumThreadsEnded(threads);
        QVERIFY(QFileInfo(pdf).size() > 0);
        QCOMPARE(dialogs.texts().size(), 2);
    }
};

MARLOW2_GUI_TEST_MAIN(TestDatalogPage)
#include "tst_datalogpage.moc"
