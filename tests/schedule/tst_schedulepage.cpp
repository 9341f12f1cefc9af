// The Schedule page: layout and anchoring, Add / Edit / Remove / Clear All with their
// refusals, the row selection loading the editor, the time fields, the calendar pick and
// Today, the applied state, and SCHEDULE.INI through the page.
//
// Set MARLOW2_SHOT_DIR to a folder to have the page rendered there as PNG.

#include "app/app.h"
#include "app/choosebox.h"
#include "app/window1.h"
#include "core/clock.h"
#include "schedule/gtcalendar.h"
#include "schedule/schedulefile.h"
#include "schedule/schedulepage.h"
#include "ui/listbox.h"
#include "ui/scripteddialogs.h"

#include "guitestmain.h"
#include "playlistfile/playlistcodec.h"
#include "project/projectfile.h"

#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace marlow2;

namespace {

// Builds a ScheduleTask by brace initialisation in the order number, recurrence, date text, time,
// action, real date. This is the same order as the list's cells, so a task built here compares
// directly with row().
ScheduleTask task(const QString &number, const QString &recurrence, const QString &dateText,
    const QString &time, const QString &action, const QString &realDate)
{
    return { number, recurrence, dateText, time, action, realDate };
}

} // namespace

// The clock is installed once for the whole run. Each test slot gets a fresh App from init() and
// loses it in cleanup(), so only m_clock and anything a test leaves in it carry over between
// tests.
class TestSchedulePage : public QObject
{
    Q_OBJECT

private:
    // Every "now" the page reads is Thursday 20 June 2024 10:30:00 unless a test moves it. A test
    // that moves it must set it back, because this member outlives every slot.
    FixedClock m_clock { QDateTime(QDate(2024, 6, 20), QTime(10, 30, 0)) };
    // Owns the window and the page; w and page are borrowed from it and become dangling once it is
    // reset, which is why cleanup() nulls them.
    std::unique_ptr<App> m_app;
    Window1 *w = nullptr;
    SchedulePage *page = nullptr;
    // Records the message texts the page shows and hands out file names to open or save dialogs.
    // It is created before the App in init() and destroyed after it in cleanup().
    std::unique_ptr<ScriptedDialogs> dialogs;

    // Each playlist gets the path "/pll/<name>". A failing QVERIFY returns only from this helper,
    // so the caller goes on unless it checks currentTestFailed().
    void addPlaylists(const QStringList &names)
    {
        for (const QString &name : names)
            QVERIFY(page->addPlaylist(name, QStringLiteral("/pll/") + name));
    }

    // The cells of schedule row r, in task order: number, recurrence, date text, time, action,
    // real date.
    QStringList row(int r) const { return w->schListbox->rowCells(r); }

    // The middle of a calendar cell, in the calendar's coordinates.
    QPoint cellCentre(int cell) const
    {
        // The grid is read as 7 columns over the width less one, and 7.5 row heights over the
        // height less one; the first 1.5 rows sit above the day cells. For the 333 x 164 calendar
        // checked in the layout test, cellWidth is 332/7 ≈ 47.43 and cellHeight is 163/7.5 ≈
        // 21.73. Cell 9 is column 2, row 1, giving x = int(2.5 × 47.43) = 118 and y = int(32.6 +
        // 1.5 × 21.73) = 65.
        const double cellWidth = (page->gtCalendar1->width() - 1) / 7.0;
        const double cellHeight = (page->gtCalendar1->height() - 1) / 7.5;
        return QPoint(
            int((cell % 7 + 0.5) * cellWidth), int(1.5 * cellHeight + (cell / 7 + 0.5) * cellHeight));
    }

    // Day d sits in grid cell monthStartIndex() + d − 1, so day 1 falls in the month's first cell.
    // If monthStartIndex were 5, day 25 would be cell 29: row 4, column 1.
    void clickDay(int day)
    {
        QTest::mouseClick(page->gtCalendar1, Qt::LeftButton, {},
            cellCentre(page->gtCalendar1->monthStartIndex() + day - 1));
    }

    // Writes an empty playlist file; returns its path.
    static QString writePlaylist(const QString &folder, const QString &name)
    {
        // An empty playlist apart from three fields set to "0", "1" and "0", encoded with the
        // project's own playlist codec.
        pll::PlaylistData data;
        data.startUpFlags = QStringLiteral("0");
        data.startTrack = QStringLiteral("1");
        data.sleepCount = QStringLiteral("0");
        const std::optional<QByteArray> bytes = pll::encodePlaylist(data);
        const QString path = folder + u'/' + name;
        QFile file(path);
        // A failed encode, an unopened file or a short write all return an empty path.
        // newUserSavesAndReopensAProject checks for that with QVERIFY before using the files.
        if (!bytes || !file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size())
            return {};
        return path;
    }

    // Clicks the centre of the item's visual rect inside the viewport. The list therefore handles
    // a real mouse press, and the page's chooser reaction runs; setListIndex alone would not
    // trigger it.
    void clickChooserRow(int row)
    {
        QTest::mouseClick(page->openPlayListBox->viewport(), Qt::LeftButton, {},
            page->openPlayListBox->visualItemRect(page->openPlayListBox->row(row)).center());
    }

    // The old App is destroyed before the new one is built, so the reopen runs on a fresh window.
    // dialogs and m_clock are kept. Unlike init(), this does not switch to the Schedule page; the
    // caller triggers the toolbar item.
    void startAgain()
    {
        m_app.reset();
        m_app = std::make_unique<App>();
        w = m_app->window1();
        page = w->schedulePage();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }

    // Selecting all before typing makes the keys replace the field's text instead of appending.
    // Focusing the field also matters because the up/down arrows act on the focused time field.
    void typeTime(QLineEdit *field, const QString &text)
    {
        QTest::mouseClick(field, Qt::LeftButton);
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
    }

private Q_SLOTS:
    // Installs the fixed clock for the whole run; cleanupTestCase clears it so no pointer to the
    // member remains after the object goes.
    void initTestCase() { Clock::setInstance(&m_clock); }
    void cleanupTestCase() { Clock::setInstance(nullptr); }

    // setMainPage(1) shows the Schedule page. Waiting for exposure makes visibility checks and
    // mouse clicks act on laid-out widgets.
    void init()
    {
        dialogs = std::make_unique<ScriptedDialogs>();
        m_app = std::make_unique<App>();
        w = m_app->window1();
        page = w->schedulePage();
        QVERIFY(page);
        w->show();
        w->setMainPage(1);
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }

    // The App goes before the scripted dialogs, so the App never outlives the dialogs object it
    // may have used.
    void cleanup()
    {
        m_app.reset();
        dialogs.reset();
        w = nullptr;
        page = nullptr;
    }

    void layoutAndOpeningState()
    {
        // With the folder set, the test only renders a sample page with three tasks and returns
        // without checking anything.
        const QByteArray shots = qgetenv("MARLOW2_SHOT_DIR");
        if (!shots.isEmpty()) {
            addPlaylists({ QStringLiteral("Lobby.pll"), QStringLiteral("Morning.pll") });
            page->setTasks(
                { task("1", "Once", "Thursday 20 June 2024", "10 : 30 : 00", "Lobby.pll", "2024-06-20"),
                    task("2", "Daily", "Day", "07 : 00 : 00", "Morning.pll", ""),
                    task("3", "Weekly", "Monday", "22 : 15 : 00", "Display OFF", "2024-06-17") });
            w->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/schedule-page.png"));
            return;
        }
        // Window coordinates. The groups are centred on the page panel by fixed offsets
        // (their layout places at its layout width 889); their controls keep their places in
        // them, and the tops never move.
        auto windowRect = [this](QWidget *control) {
            // Rects are taken relative to w->frame, so every expected value below is in window
            // coordinates.
            return QRect(control->mapTo(w->frame, QPoint(0, 0)), control->size());
        };
        auto checkPlaces = [&] {
            // The shift is the panel's half-width minus 338.5, truncated, minus 106. At a panel
            // width of 889 this is 444.5 − 338.5 − 106 = 0, so the expected rects are the layout's
            // own places. At 1089 it is 100.
            const int dx = int(w->PagePanel1->width() / 2.0 - 338.5) - 106;
            QCOMPARE(windowRect(page->GroupBox2), QRect(106 + dx, 85, 166, 167));
            QCOMPARE(windowRect(page->GroupBox20), QRect(106 + dx, 22, 166, 61));
            QCOMPARE(windowRect(w->schListbox).topLeft(), QPoint(106 + dx, 259));
            QCOMPARE(windowRect(page->GroupBox19), QRect(278 + dx, 22, 347, 230));
            QCOMPARE(windowRect(page->todayPushButton), QRect(565 + dx, 14, 58, 19));
            QCOMPARE(windowRect(page->GroupBox18), QRect(631 + dx, 22, 164, 231));
            QCOMPARE(windowRect(w->GroupBox14).topLeft(), QPoint(709 + dx, 259));
            QCOMPARE(windowRect(page->ProgressWheel2), QRect(776 + dx, 18, 16, 16));
            QCOMPARE(windowRect(page->gtCalendar1), QRect(285 + dx, 80, 333, 164));
            QCOMPARE(windowRect(page->DateSelected), QRect(285 + dx, 49, 217, 25));
            QCOMPARE(windowRect(page->timeSelected), QRect(507 + dx, 49, 95, 25));
            QCOMPARE(windowRect(page->hText), QRect(511 + dx, 53, 26, 16));
            QCOMPARE(windowRect(page->mText), QRect(541 + dx, 53, 26, 16));
            QCOMPARE(windowRect(page->sText), QRect(572 + dx, 53, 26, 16));
            QCOMPARE(windowRect(page->UpDownArrows1), QRect(605 + dx, 50, 17, 23));
            QCOMPARE(windowRect(page->onceRadioButton), QRect(151 + dx, 111, 75, 20));
            QCOMPARE(windowRect(page->monthlyRadioButton), QRect(151 + dx, 224, 75, 20));
            QCOMPARE(windowRect(page->startUPplaylistComboBox), QRect(112 + dx, 50, 152, 20));
            QCOMPARE(windowRect(page->openPlayListBox), QRect(638 + dx, 48, 150, 125));
            QCOMPARE(windowRect(page->addPlaylistText), QRect(662 + dx, 93, 100, 35));
            QCOMPARE(windowRect(page->displayOFFRadioButton), QRect(662 + dx, 224, 104, 20));
            QCOMPARE(windowRect(page->addPushButton), QRect(717 + dx, 272, 70, 20));
            QCOMPARE(windowRect(page->clearAllPushButton), QRect(717 + dx, 537, 70, 20));
        };
        // Same formula as in checkPlaces, read again after the resize so the new panel width is
        // used.
        auto shift = [this] { return int(w->PagePanel1->width() / 2.0 - 338.5) - 106; };
        const int dx = shift();
        checkPlaces();
        // QCOMPARE inside the lambda returns only from the lambda, so a failed place check is
        // stopped here rather than compounded by the resize below.
        if (QTest::currentTestFailed())
            return;

        // Wider by 200 and higher by 40: the groups move 100 to the right, the list keeps
        // its width and grows with the page, Clear All and Apply move down with it.
        const int panelWidth = w->PagePanel1->width();
        const int listHeight = w->schListbox->height();
        const int applyTop = page->schApplyButton->y();
        // QTRY_COMPARE waits until the layout has followed the resize. Half of the extra 200 gives
        // the expected shift of dx + 100.
        w->resize(w->width() + 200, w->height() + 40);
        QTRY_COMPARE(w->PagePanel1->width(), panelWidth + 200);
        QCOMPARE(shift(), dx + 100);
        checkPlaces();
        // The list keeps a fixed width of 597 while its height, and Apply's top, follow the 40
        // extra pixels.
        QCOMPARE(w->schListbox->width(), 597);
        QCOMPARE(w->schListbox->height(), listHeight + 40);
        QCOMPARE(page->schApplyButton->y(), applyTop + 40);
        QCOMPARE(windowRect(page->addPushButton).topLeft(), QPoint(717 + dx + 100, 272));

        // The editor as it opens: today, the current time, Once and Playlist File.
        QCOMPARE(page->DateSelected->text(), QStringLiteral("Thursday 20 June 2024"));
        // DateSQLstr holds the picked date as yyyy-MM-dd, here the fixed clock's date.
        QCOMPARE(w->DateSQLstr, QStringLiteral("2024-06-20"));
        QCOMPARE(page->hText->text(), QStringLiteral("10"));
        QCOMPARE(page->mText->text(), QStringLiteral("30"));
        QCOMPARE(page->sText->text(), QStringLiteral("00"));
        QVERIFY(page->onceRadioButton->isChecked());
        QVERIFY(page->playlistFileRadioButton->isChecked());
        // The display ON and OFF choices stay disabled until nerkaBol is set and the window is
        // activated again.
        QVERIFY(!page->displayONRadioButton->isEnabled());
        QVERIFY(!page->displayOFFRadioButton->isEnabled());
        QVERIFY(page->addPlaylistText->isVisible());
        QVERIFY(!page->ProgressWheel2->isVisible());
        QVERIFY(!page->schApplyButton->isVisible());
        // Apply is hidden yet enabled at the start, while Cancel is disabled. The four list
        // buttons start disabled with an empty list.
        QVERIFY(page->schApplyButton->isEnabled());
        QVERIFY(!page->schCancelButton->isEnabled());
        for (QPushButton *b :
            { page->addPushButton, page->editPushButton, page->removePushButton, page->clearAllPushButton })
            QVERIFY(!b->isEnabled());
        // The date and time frames take no focus; focus goes to the hour, minute and second fields
        // inside them.
        QCOMPARE(page->DateSelected->focusPolicy(), Qt::NoFocus);
        QCOMPARE(page->timeSelected->focusPolicy(), Qt::NoFocus);

        // The display tasks belong to the Nerka series.
        m_app->chooseBox()->nerkaBol = true;
        // Win1Activate reads nerkaBol again, which is what turns the display choices on.
        w->Win1Activate();
        QVERIFY(page->displayONRadioButton->isEnabled());
        QVERIFY(page->displayOFFRadioButton->isEnabled());
    }

    void addRefusals()
    {
        // No playlist at all, then playlists but none chosen.
        QTest::mouseClick(page->addPushButton, Qt::LeftButton); // disabled: nothing
        page->addPushButton_Action();
        QCOMPARE(dialogs->texts(), QStringList { ScheduleMessage::PlaylistBlank });
        QCOMPARE(QApplication::focusWidget(), page->openPlayListBox);
        // Adding playlists hides the hint text, and the first one added becomes the start-up
        // playlist.
        addPlaylists({ QStringLiteral("A.pll"), QStringLiteral("B.pll") });
        QVERIFY(!page->addPlaylistText->isVisible());
        QCOMPARE(page->startupPlaylist(), QStringLiteral("A.pll"));
        // Index −1 clears the chooser's selection, so Add refuses with SelectPlaylist and no row
        // is made.
        page->openPlayListBox->setListIndex(-1);
        page->addPushButton_Action();
        QCOMPARE(dialogs->lastText(), QString(ScheduleMessage::SelectPlaylist));
        QCOMPARE(w->schListbox->rowCount(), 0);

        // A playlist already in the project, and a name with a control character.
        QVERIFY(!page->addPlaylist(QStringLiteral("a.PLL"), QStringLiteral("/x/a.PLL")));
        QCOMPARE(dialogs->lastText(), QStringLiteral("Playlist ( a.PLL ) already exists."));
        QVERIFY(!page->addPlaylist(QStringLiteral("Bad\r\nACTION=X.pll"), QStringLiteral("/x/y.pll")));
        QCOMPARE(dialogs->lastText(), QString(ScheduleMessage::UnsafePlaylistName));
        QCOMPARE(page->openPlayListBox->rowCount(), 2);

        // The first task, then the same one again.
        page->openPlayListBox->setListIndex(1);
        QTest::mouseClick(page->addPushButton, Qt::LeftButton);
        QCOMPARE(w->schListbox->rowCount(), 1);
        QCOMPARE(row(0),
            (QStringList { "1", "Once", "Thursday 20 June 2024", "10 : 30 : 00", "B.pll", "2024-06-20" }));
        // schNoOfTrack follows the row count; AddOrEdit records that the last change was an add.
        QCOMPARE(w->schNoOfTrack, 1);
        QCOMPARE(w->AddOrEdit, QStringLiteral("add"));
        dialogs->clear();
        // The editor is unchanged, so the same task would be made again and Add refuses with
        // Duplicated.
        QTest::mouseClick(page->addPushButton, Qt::LeftButton);
        QCOMPARE(dialogs->texts(), QStringList { ScheduleMessage::Duplicated });
        QCOMPARE(w->schListbox->rowCount(), 1);

        // Up to 40 tasks; the 41st is refused. An empty chooser's message comes first.
        QList<ScheduleTask> tasks;
        // Thirty-nine Daily tasks with seconds 01 to 39 keep each task distinct. Add then makes
        // row 40, numbered "40", from the unchanged editor.
        for (int i = 1; i <= 39; ++i)
            tasks << task(QString::number(i), "Daily", "Day",
                QStringLiteral("00 : 00 : %1").arg(i, 2, 10, QChar(u'0')), "A.pll", "");
        page->setTasks(tasks);
        QTest::mouseClick(page->addPushButton, Qt::LeftButton);
        QCOMPARE(w->schListbox->rowCount(), 40);
        QCOMPARE(w->schListbox->cell(39, 0), QStringLiteral("40"));
        dialogs->clear();
        // Changing the seconds makes the editor differ from task 40, so the count is the only
        // refusal left for the 41st task.
        page->sText->setText(QStringLiteral("01"));
        QTest::mouseClick(page->addPushButton, Qt::LeftButton);
        QCOMPARE(dialogs->texts(), QStringList { ScheduleMessage::TooManyTasks });
        QCOMPARE(w->schListbox->rowCount(), 40);
        // With no playlists and 40 rows, both refusals apply; only PlaylistBlank is shown.
        page->clearProjectPlaylists();
        dialogs->clear();
        QTest::mouseClick(page->addPushButton, Qt::LeftButton);
        QCOMPARE(dialogs->texts(), QStringList { ScheduleMessage::PlaylistBlank });
    }

    void editChangesOnlyTheSelectedRow()
    {
        addPlaylists({ QStringLiteral("A.pll"), QStringLiteral("B.pll") });
        page->setTasks({ task("1", "Once", "Thursday 20 June 2024", "10 : 30 : 00", "A.pll", "2024-06-20"),
            task("2", "Weekly", "Monday", "08 : 00 : 00", "B.pll", "2024-06-17"),
            task("3", "Daily", "Day", "09 : 00 : 00", "A.pll", "") });
        const QStringList first = row(0);
        const QStringList third = row(2);

        // Selecting a row loads it into the editor, but Edit stays disabled until the editor
        // itself is touched.
        w->schListbox->setListIndex(1);
        QVERIFY(!page->editPushButton->isEnabled());
        // Touching the editor without a change: the task is its own duplicate.
        QTest::mouseClick(page->weeklyRadioButton, Qt::LeftButton);
        QVERIFY(page->editPushButton->isEnabled());
        QTest::mouseClick(page->editPushButton, Qt::LeftButton);
        QCOMPARE(dialogs->texts(), QStringList { ScheduleMessage::Duplicated });

        // A new time and the other playlist.
        typeTime(page->hText, QStringLiteral("7"));
        page->openPlayListBox->setListIndex(0);
        QTest::mouseClick(page->editPushButton, Qt::LeftButton);
        QCOMPARE(row(1), (QStringList { "2", "Weekly", "Monday", "07 : 00 : 00", "A.pll", "2024-06-17" }));
        QCOMPARE(row(0), first);
        QCOMPARE(row(2), third);
        QCOMPARE(w->AddOrEdit, QStringLiteral("edit"));
        // A successful Edit disables itself again until the editor is touched.
        QVERIFY(!page->editPushButton->isEnabled());
        QCOMPARE(page->hText->text(), QStringLiteral("07"));

        // Editing the Weekly task into a Daily one keeps its real date.
        w->schListbox->setListIndex(1);
        QTest::mouseClick(page->dailyRadioButton, Qt::LeftButton);
        QVERIFY(!page->DateSelected->isVisible());
        QTest::mouseClick(page->editPushButton, Qt::LeftButton);
        QCOMPARE(row(1), (QStringList { "2", "Daily", "Day", "07 : 00 : 00", "A.pll", "2024-06-17" }));
    }

    void selectionLoadsTheEditor()
    {
        m_app->chooseBox()->nerkaBol = true;
        w->Win1Activate();
        addPlaylists({ QStringLiteral("A.pll"), QStringLiteral("B.pll") });
        // Row 0 names "b.PLL", which differs from the chooser's "B.pll" only in case. Row 1 is a
        // display task. Row 2 plays a playlist that is not in the chooser.
        page->setTasks({ task("1", "Daily", "Day", "07 : 05 : 09", "b.PLL", ""),
            task("2", "Monthly", "05", "23 : 59 : 59", "Display OFF", ""),
            task("3", "Once", "Friday 05 June 2009", "12 : 00 : 00", "Gone.pll", "2009-06-05") });
        // The chooser starts at row 0, so the checks below show what each selection does to it.
        page->openPlayListBox->setListIndex(0);

        w->schListbox->setListIndex(0);
        QVERIFY(page->dailyRadioButton->isChecked());
        QCOMPARE(page->DateSelected->text(), QStringLiteral("Day"));
        QVERIFY(!page->DateSelected->isVisible());
        QCOMPARE(page->hText->text(), QStringLiteral("07"));
        QCOMPARE(page->mText->text(), QStringLiteral("05"));
        QCOMPARE(page->sText->text(), QStringLiteral("09"));
        // Index 1 is B.pll, matched to the row's "b.PLL" without regard to case.
        QCOMPARE(page->openPlayListBox->listIndex(), 1); // letter case ignored
        QVERIFY(page->removePushButton->isEnabled());
        QVERIFY(page->clearAllPushButton->isEnabled());
        QVERIFY(!page->addPushButton->isEnabled());
        QCOMPARE(w->DateSQLstr, QStringLiteral("2024-06-20")); // a Daily row has no real date

        // For the display task, the chooser is disabled and keeps the selection row 0 gave it.
        w->schListbox->setListIndex(1);
        QVERIFY(page->monthlyRadioButton->isChecked());
        QCOMPARE(page->DateSelected->text(), QStringLiteral("05"));
        QVERIFY(page->displayOFFRadioButton->isChecked());
        QVERIFY(!page->openPlayListBox->isEnabled());
        QCOMPARE(page->openPlayListBox->listIndex(), 1);

        // A playlist no longer in the chooser: Playlist File on, chooser selection kept.
        // The row's real date becomes the editor's date.
        w->schListbox->setListIndex(2);
        QVERIFY(page->onceRadioButton->isChecked());
        QCOMPARE(page->DateSelected->text(), QStringLiteral("Friday 05 June 2009"));
        QVERIFY(page->playlistFileRadioButton->isChecked());
        QVERIFY(page->openPlayListBox->isEnabled());
        QCOMPARE(page->openPlayListBox->listIndex(), 1);
        QCOMPARE(w->DateSQLstr, QStringLiteral("2009-06-05"));
        // getDate follows the row's real date as well as DateSQLstr.
        QCOMPARE(w->getDate.date(), QDate(2009, 6, 5));
        // Weekly from there shows the weekday of that date.
        QTest::mouseClick(page->weeklyRadioButton, Qt::LeftButton);
        QCOMPARE(page->DateSelected->text(), QStringLiteral("Friday"));

        // The chooser brings Add and Edit back.
        QVERIFY(!page->addPushButton->isEnabled());
        // Edit is disabled by hand so that only the chooser click can be what enables it again.
        page->editPushButton->setEnabled(false);
        QTest::mouseClick(page->openPlayListBox->viewport(), Qt::LeftButton, {},
            page->openPlayListBox->visualItemRect(page->openPlayListBox->row(0)).center());
        QVERIFY(page->addPushButton->isEnabled());
        QVERIFY(page->editPushButton->isEnabled());
        QCOMPARE(page->openPlayListBox->toolTip(), QStringLiteral("Double Click to Edit Playlist"));

        // A key released in the chooser (after the list moved its selection) does the same;
        // no key removes a playlist.
        page->addPushButton->setEnabled(false);
        page->openPlayListBox->setFocus();
        // The list moves its selection on the key press, and the page reacts to the key release.
        // Delete is also sent, and the chooser still has two rows.
        QTest::keyClick(page->openPlayListBox, Qt::Key_Down);
        QCOMPARE(page->openPlayListBox->listIndex(), 1);
        QVERIFY(page->addPushButton->isEnabled());
        QTest::keyClick(page->openPlayListBox, Qt::Key_Delete);
        QCOMPARE(page->openPlayListBox->rowCount(), 2);
        page->openPlayListBox->setListIndex(0);

        // Display ON and OFF enable Add without a playlist.
        page->addPushButton->setEnabled(false);
        QTest::mouseClick(page->displayONRadioButton, Qt::LeftButton);
        QVERIFY(page->addPushButton->isEnabled());
        QVERIFY(!page->openPlayListBox->isEnabled());
        QTest::mouseClick(page->playlistFileRadioButton, Qt::LeftButton);
        QVERIFY(page->openPlayListBox->isEnabled());
        QCOMPARE(page->openPlayListBox->listIndex(), 0);
    }

    void removeClearAllAndTheAppliedState()
    {
        page->setTasks({ task("1", "Daily", "Day", "01 : 00 : 00", "Display ON", ""),
            task("2", "Daily", "Day", "02 : 00 : 00", "Display OFF", ""),
            task("3", "Daily", "Day", "03 : 00 : 00", "Display ON", "") });
        // Applying marks the schedule applied. The deploy rows hold SCHEDULE.INI in two letter
        // cases, one in each list, next to an unrelated DEFAULT.PRJ.
        page->schApplyButton_Action();
        QVERIFY(page->scheduleApplied());
        w->deployFileListbox->addRow({ QStringLiteral("DEFAULT.PRJ") });
        w->deployFileListbox->addRow({ QStringLiteral("schedule.ini") });
        w->localPortListbox->addRow({ QStringLiteral("SCHEDULE.INI") });

        // Remove without a selected row does nothing at all.
        page->removePushButton_Action();
        // With no row selected, Remove changes neither the rows nor the applied state.
        QCOMPARE(w->schListbox->rowCount(), 3);
        QVERIFY(page->scheduleApplied());

        // Removing task 2 renumbers, withdraws SCHEDULE.INI from both lists and marks the
        // project changed.
        m_app->prjSavedBool = true;
        w->schListbox->setListIndex(1);
        QTest::mouseClick(page->removePushButton, Qt::LeftButton);
        QCOMPARE(w->schListbox->rowCount(), 2);
        // After removal the rows are renumbered: the old task 3 is now "2" and keeps its 03 : 00 :
        // 00.
        QCOMPARE(w->schListbox->cell(0, 0), QStringLiteral("1"));
        QCOMPARE(w->schListbox->cell(1, 0), QStringLiteral("2"));
        QCOMPARE(w->schListbox->cell(1, 3), QStringLiteral("03 : 00 : 00"));
        QVERIFY(!page->scheduleApplied());
        // Both case forms of SCHEDULE.INI are withdrawn, DEFAULT.PRJ stays, and the heading shows
        // the new count.
        QCOMPARE(w->deployFileListbox->rowCount(), 1);
        QCOMPARE(w->localPortListbox->rowCount(), 0);
        QCOMPARE(w->deployFileListbox->heading(0), QStringLiteral("File Name ( 1 )"));
        QVERIFY(!m_app->prjSavedBool);
        QVERIFY(w->windowTitle().startsWith(m_app->prjTempHeader + QStringLiteral(" * ")));

        // Clear All empties the list and the deploy lists and disables itself.
        w->schListbox->setListIndex(0);
        QVERIFY(page->clearAllPushButton->isEnabled());
        QTest::mouseClick(page->clearAllPushButton, Qt::LeftButton);
        QCOMPARE(w->schListbox->rowCount(), 0);
        QCOMPARE(w->deployFileListbox->rowCount(), 0);
        QVERIFY(!page->clearAllPushButton->isEnabled());

        // Apply on an empty list refuses; Cancel always withdraws.
        page->schApplyButton_Action();
        QCOMPARE(dialogs->texts(), QStringList { ScheduleMessage::InputNewTask });
        QVERIFY(!page->scheduleApplied());
        page->setTasks({ task("1", "Daily", "Day", "01 : 00 : 00", "Display ON", "") });
        page->schApplyButton_Action();
        QVERIFY(page->scheduleApplied());
        page->schCancelButton_Action();
        QVERIFY(!page->scheduleApplied());
    }

    void timeFields()
    {
        // Typed values above the range wrap to 00; a field leaving the focus has two digits.
        typeTime(page->mText, QStringLiteral("75"));
        // A value above the range becomes 00 rather than the maximum: 75 minutes and 24 hours both
        // read "00". hTextBol is set while the hour field is the one being used.
        QCOMPARE(page->mText->text(), QStringLiteral("00"));
        typeTime(page->hText, QStringLiteral("24"));
        QCOMPARE(page->hText->text(), QStringLiteral("00"));
        typeTime(page->hText, QStringLiteral("23"));
        QCOMPARE(page->hText->text(), QStringLiteral("23"));
        QVERIFY(w->hTextBol);

        // The arrows step the focused field with wrap-around.
        QTest::mouseClick(page->UpDownArrows1->upButton(), Qt::LeftButton);
        QCOMPARE(page->hText->text(), QStringLiteral("00"));
        QTest::mouseClick(page->UpDownArrows1->downButton(), Qt::LeftButton);
        QCOMPARE(page->hText->text(), QStringLiteral("23"));
        // Typing in the seconds moves the flag from hours to seconds. Down from 10 shows "9"
        // unpadded while the field has focus; padding to "09" and clearing the flag happen when
        // focus leaves.
        typeTime(page->sText, QStringLiteral("10"));
        QVERIFY(w->sTextBol && !w->hTextBol);
        QTest::mouseClick(page->UpDownArrows1->downButton(), Qt::LeftButton);
        QCOMPARE(page->sText->text(), QStringLiteral("9"));
        page->timeSelected->setFocus();
        QCOMPARE(page->sText->text(), QStringLiteral("09"));
        QVERIFY(!w->sTextBol);
        // With no field focused the arrows do nothing.
        QTest::mouseClick(page->UpDownArrows1->upButton(), Qt::LeftButton);
        QCOMPARE(page->sText->text(), QStringLiteral("09"));

        // An emptied field becomes 00 in the task.
        page->setTasks({});
        // Select-all then Backspace leaves the minutes empty. Add reads the empty field as 00,
        // giving 23 : 00 : 09 from the earlier hours and seconds, and then writes "00" back into
        // the field.
        page->addPlaylist(QStringLiteral("A.pll"), QStringLiteral("/p/A.pll"));
        typeTime(page->mText, QString());
        QTest::keyClick(page->mText, Qt::Key_Backspace);
        QTest::keyClick(page->mText, Qt::Key_Backspace);
        QCOMPARE(page->mText->text(), QString());
        QTest::mouseClick(page->addPushButton, Qt::LeftButton);
        QCOMPARE(w->schListbox->cell(0, 3), QStringLiteral("23 : 00 : 09"));
        QCOMPARE(page->mText->text(), QStringLiteral("00"));

        // A key in a field enables Edit while a task is selected.
        w->schListbox->setListIndex(0);
        // Selecting the row leaves Edit disabled. Even a cursor key that changes no text enables
        // it.
        QVERIFY(!page->editPushButton->isEnabled());
        QTest::keyClick(page->sText, Qt::Key_Right);
        QVERIFY(page->editPushButton->isEnabled());
    }

    void calendarPickAndToday()
    {
        // Picking a date in the calendar: the date text for the recurrence, the real date.
        QTest::mouseClick(page->gtCalendar1, Qt::LeftButton, {}, QPoint(10, 8)); // May 2024
        clickDay(7);
        QCOMPARE(page->DateSelected->text(), QStringLiteral("Tuesday 07 May 2024"));
        // A pick sets both the date text, in Once form here, and DateSQLstr.
        QCOMPARE(w->DateSQLstr, QStringLiteral("2024-05-07"));
        // Monthly shows only the day of the month. Under Daily a new pick still moves the real
        // date while the text stays "Day".
        QTest::mouseClick(page->monthlyRadioButton, Qt::LeftButton);
        QCOMPARE(page->DateSelected->text(), QStringLiteral("07"));
        QTest::mouseClick(page->dailyRadioButton, Qt::LeftButton);
        clickDay(9);
        QCOMPARE(page->DateSelected->text(), QStringLiteral("Day"));
        QCOMPARE(w->DateSQLstr, QStringLiteral("2024-05-09"));
        QTest::mouseClick(page->onceRadioButton, Qt::LeftButton);
        // Back to Once, the full date text is rebuilt from the real date picked under Daily.
        QCOMPARE(page->DateSelected->text(), QStringLiteral("Thursday 09 May 2024"));

        // Today: date and time to now; the button ends disabled.
        m_clock.set(QDateTime(QDate(2024, 6, 21), QTime(6, 7, 8)));
        QTest::mouseClick(page->todayPushButton, Qt::LeftButton);
        QCOMPARE(page->DateSelected->text(), QStringLiteral("Friday 21 June 2024"));
        QCOMPARE(w->DateSQLstr, QStringLiteral("2024-06-21"));
        QCOMPARE(page->hText->text() + page->mText->text() + page->sText->text(), QStringLiteral("060708"));
        QVERIFY(!page->todayPushButton->isEnabled());
        clickDay(3);
        QVERIFY(page->todayPushButton->isEnabled());

        // Leaving the page and coming back through the toolbar's Schedule item: the time
        // fields take now, the picked date stays in the text, the real date, the calendar
        // and every recurrence; Add stores the picked date.
        QCOMPARE(page->DateSelected->text(), QStringLiteral("Monday 03 June 2024"));
        // Going to the playlist page and back through the toolbar loads the new clock's time into
        // the fields. The picked 3 June stays as the date, and focus lands on the chooser.
        m_clock.set(QDateTime(QDate(2024, 7, 2), QTime(12, 0, 1))); // a Tuesday
        w->Toolbar1->editPlaylistItem()->trigger();
        QCOMPARE(w->MainPage(), 0);
        w->Toolbar1->scheduleItem()->trigger();
        QCOMPARE(w->MainPage(), 1);
        QCOMPARE(page->DateSelected->text(), QStringLiteral("Monday 03 June 2024"));
        QCOMPARE(w->DateSQLstr, QStringLiteral("2024-06-03"));
        QCOMPARE(page->gtCalendar1->selectedDate()->date(), QDate(2024, 6, 3));
        QCOMPARE(page->hText->text() + page->mText->text() + page->sText->text(), QStringLiteral("120001"));
        QCOMPARE(QApplication::focusWidget(), page->openPlayListBox);
        QTest::mouseClick(page->weeklyRadioButton, Qt::LeftButton);
        QCOMPARE(page->DateSelected->text(), QStringLiteral("Monday"));
        QTest::mouseClick(page->onceRadioButton, Qt::LeftButton);
        QCOMPARE(page->DateSelected->text(), QStringLiteral("Monday 03 June 2024"));
        // The lower-case name is added and then picked with a real click. Add stores 3 June as the
        // real date, not the clock's 2 July.
        addPlaylists({ QStringLiteral("a.pll") });
        clickChooserRow(0);
        QTest::mouseClick(page->addPushButton, Qt::LeftButton);
        QCOMPARE(row(0),
            (QStringList { "1", "Once", "Monday 03 June 2024", "12 : 00 : 01", "a.pll", "2024-06-03" }));
        // The clock is shared by every slot, so the opening time is restored for the tests that
        // follow.
        m_clock.set(QDateTime(QDate(2024, 6, 20), QTime(10, 30, 0)));
    }

    void startupPlaylist()
    {
        page->setProjectPlaylists({ { QStringLiteral("A.pll"), QStringLiteral("/p/A.pll") },
            { QStringLiteral("B.pll"), QStringLiteral("/p/B.pll") } });
        // Setting the playlists leaves nothing chosen, so the start-up playlist is empty until an
        // index is set.
        QCOMPARE(page->startupPlaylist(), QString());
        page->setStartupPlaylistIndex(1);
        QCOMPARE(page->startupPlaylist(), QStringLiteral("B.pll"));
        // Choosing by name ignores case and returns true; the stored spelling "A.pll" is what
        // comes back.
        QVERIFY(page->setStartupPlaylist(QStringLiteral("a.PLL")));
        QCOMPARE(page->startupPlaylist(), QStringLiteral("A.pll"));
        QCOMPARE(page->projectPlaylists(),
            (QList<ProjectPlaylist> { { QStringLiteral("A.pll"), QStringLiteral("/p/A.pll") },
                { QStringLiteral("B.pll"), QStringLiteral("/p/B.pll") } }));
        QCOMPARE(page->openPlayListBox->row(0)->icon(0).isNull(), false);

        // The program's own filling marks nothing; the operator's pick always marks the
        // project changed, a pick of the item already chosen does not.
        m_app->prjSavedBool = true;
        m_app->prjTempHeader = QStringLiteral("Show.prj");
        w->setWindowTitle(QStringLiteral("Show.prj - Marlow 2"));
        page->setProjectPlaylists({ { QStringLiteral("C.pll"), QStringLiteral("/p/C.pll") },
            { QStringLiteral("D.pll"), QStringLiteral("/p/D.pll") } });
        page->setStartupPlaylistIndex(0);
        QVERIFY(m_app->prjSavedBool);
        QCOMPARE(w->windowTitle(), QStringLiteral("Show.prj - Marlow 2"));
        page->startUPplaylistComboBox->setFocus();
        // The key goes through the combo box, so it counts as the operator's pick. It moves to
        // D.pll, clears the saved flag, and inserts " *" after the project name in the title.
        QTest::keyClick(page->startUPplaylistComboBox, Qt::Key_Down);
        QCOMPARE(page->startupPlaylist(), QStringLiteral("D.pll"));
        QVERIFY(!m_app->prjSavedBool);
        QCOMPARE(w->windowTitle(), QStringLiteral("Show.prj * - Marlow 2"));
        m_app->prjSavedBool = true;
        // Activating the item that is already chosen leaves the project marked saved.
        Q_EMIT page->startUPplaylistComboBox->activated(1);
        QVERIFY(m_app->prjSavedBool);
    }

    // As a new user would: two playlists added, three tasks made with the mouse and the time
    // fields, the project saved, the program started again and the project opened.
    void newUserSavesAndReopensAProject()
    {
        // Three real playlist files in a temporary folder. Spare.pll is added to the chooser but
        // played by no task.
        QTemporaryDir media;
        const QString lobby = writePlaylist(media.path(), QStringLiteral("Lobby.pll"));
        const QString night = writePlaylist(media.path(), QStringLiteral("Night.pll"));
        const QString spare = writePlaylist(media.path(), QStringLiteral("Spare.pll"));
        QVERIFY(!lobby.isEmpty() && !night.isEmpty() && !spare.isEmpty());
        m_app->chooseBox()->nerkaBol = true;
        w->Win1Activate();
        w->Toolbar1->scheduleItem()->trigger();
        // Each AddOpenPlaylist run takes its path from the next scripted file name; no message may
        // appear.
        for (const QString &path : { lobby, night, spare }) {
            dialogs->setNextFileName(path);
            m_app->runCommand(QStringLiteral("AddOpenPlaylist"));
        }
        QCOMPARE(dialogs->texts(), QStringList());
        QCOMPARE(page->openPlayListBox->rowCount(), 3);
        // The start-up playlist: the second one.
        page->startUPplaylistComboBox->setFocus();
        // Down from the first item picks the second, Night.pll.
        QTest::keyClick(page->startUPplaylistComboBox, Qt::Key_Down);
        QCOMPARE(page->startupPlaylist(), QStringLiteral("Night.pll"));

        // Once on 25 June at 08:15:00, playing Lobby.pll.
        clickDay(25);
        typeTime(page->hText, QStringLiteral("8"));
        typeTime(page->mText, QStringLiteral("15"));
        typeTime(page->sText, QStringLiteral("0"));
        clickChooserRow(0);
        QTest::mouseClick(page->addPushButton, Qt::LeftButton);
        // Weekly on the Monday of 3 June at 21:00:00, playing Night.pll.
        QTest::mouseClick(page->weeklyRadioButton, Qt::LeftButton);
        clickDay(3);
        typeTime(page->hText, QStringLiteral("21"));
        typeTime(page->mText, QStringLiteral("0"));
        clickChooserRow(1);
        QTest::mouseClick(page->addPushButton, Qt::LeftButton);
        // Daily at 23:59:30: the display off.
        QTest::mouseClick(page->dailyRadioButton, Qt::LeftButton);
        QTest::mouseClick(page->displayOFFRadioButton, Qt::LeftButton);
        typeTime(page->hText, QStringLiteral("23"));
        typeTime(page->mText, QStringLiteral("59"));
        typeTime(page->sText, QStringLiteral("30"));
        QTest::mouseClick(page->addPushButton, Qt::LeftButton);
        QCOMPARE(dialogs->texts(), QStringList());
        const QList<ScheduleTask> made = page->tasks();
        QCOMPARE(made,
            (QList<ScheduleTask> {
                task("1", "Once", "Tuesday 25 June 2024", "08 : 15 : 00", "Lobby.pll", "2024-06-25"),
                task("2", "Weekly", "Monday", "21 : 00 : 00", "Night.pll", "2024-06-03"),
                task("3", "Daily", "Day", "23 : 59 : 30", "Display OFF", "") }));
        // Adding tasks marks the project changed; the save below has to set it back.
        QVERIFY(!m_app->prjSavedBool);

        // Schedule > Save: the project folder with the project file and SCHEDULE.INI.
        const QString chosen = w->prjFolder + QStringLiteral("/Lobby.prj");
        dialogs->setNextFileName(chosen);
        m_app->runCommand(QStringLiteral("SavePRJFile"));
        QCOMPARE(dialogs->texts(), QStringList());
        QVERIFY(m_app->prjSavedBool);
        const QString projectPath = w->prjFolder + QStringLiteral("/Lobby/Lobby.prj");
        QFile schedule(w->prjFolder + QStringLiteral("/Lobby/SCHEDULE.INI"));
        QVERIFY(schedule.open(QIODevice::ReadOnly));
        QCOMPARE(schedule.readAll(), scheduleFileBytes(made));
        // The project's playlists: those that tasks play; the start-up one is among them.
        const ProjectFileReadResult read = readProjectFile(projectPath);
        QVERIFY(read.ok());
        QCOMPARE(read.playlists, (QList<ProjectPlaylist> { { "Lobby.pll", lobby }, { "Night.pll", night } }));
        QCOMPARE(read.startupNumber, 2);

        // Quit, start again, Schedule > Open.
        startAgain();
        w->Toolbar1->scheduleItem()->trigger();
        dialogs->clear();
        dialogs->setNextFileName(projectPath);
        m_app->runCommand(QStringLiteral("OpenPRJFile"));
        QCOMPARE(dialogs->texts(), QStringList());
        QCOMPARE(page->tasks(), made);
        QCOMPARE(page->projectPlaylists(),
            (QList<ProjectPlaylist> { { "Lobby.pll", lobby }, { "Night.pll", night } }));
        QCOMPARE(page->startupPlaylist(), QStringLiteral("Night.pll"));
        // Opening marks the schedule applied and the project saved, hides the hint, and titles the
        // window from the project's file name.
        QVERIFY(page->scheduleApplied());
        QVERIFY(!page->addPlaylistText->isVisible());
        QVERIFY(m_app->prjSavedBool);
        QCOMPARE(w->windowTitle(), QStringLiteral("Lobby.prj - Marlow 2"));
        // The reopened tasks are the same tasks: adding one again is a duplicate.
        w->schListbox->setListIndex(0);
        QTest::mouseClick(page->onceRadioButton, Qt::LeftButton);
        QTest::mouseClick(page->editPushButton, Qt::LeftButton);
        QCOMPARE(dialogs->texts(), QStringList { ScheduleMessage::Duplicated });
    }

    void scheduleFileThroughThePage()
    {
        QTemporaryDir folder;
        const QList<ScheduleTask> tasks
            = { task("1", "Once", "Thursday 20 June 2024", "10 : 30 : 00", "A.pll", "2024-06-20"),
                  task("2", "Weekly", "Monday", "08 : 00 : 00", "Display ON", "2024-06-17"),
                  task("3", "Monthly", "05", "23 : 00 : 00", "Display OFF", "") };
        page->setTasks(tasks);
        // Given a folder, the page writes SCHEDULE.INI inside it with the bytes scheduleFileBytes
        // gives for the same tasks.
        QVERIFY(page->saveScheduleFile(folder.path()));
        const QString path = folder.filePath(QStringLiteral("SCHEDULE.INI"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), scheduleFileBytes(tasks));

        page->setTasks({});
        // Reading the file back restores the same tasks, sets the row count to 3 and marks the
        // schedule applied.
        QVERIFY(page->openScheduleFile(path));
        QCOMPARE(page->tasks(), tasks);
        QCOMPARE(w->schNoOfTrack, 3);
        QVERIFY(page->scheduleApplied());

        // A missing file leaves the list as it is.
        QVERIFY(!page->openScheduleFile(folder.filePath(QStringLiteral("none/SCHEDULE.INI"))));
        QCOMPARE(page->tasks().size(), 3);
        QCOMPARE(w->schNoOfTrack, 0);

        // A file that cannot be written: the message, and the save is not done.
        QVERIFY(!page->saveScheduleFile(folder.filePath(QStringLiteral("none/SCHEDULE.INI"))));
        QCOMPARE(dialogs->texts(), QStringList { ScheduleFileCannotBeCreated });
    }
};

// Supplies main() for this class. The .moc include that follows is needed because the Q_OBJECT
// class is declared in this .cpp file.
MARLOW2_GUI_TEST_MAIN(TestSchedulePage)
#include "tst_schedulepage.moc"
