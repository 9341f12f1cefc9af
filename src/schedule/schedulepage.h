#pragma once

// SchedulePage: the Schedule page (MainPage 1) of the main window. It fills the page's
// frame GroupBox23 with the task editor (start-up playlist, recurrence, date and time,
// action with the project's playlist chooser), places and configures the task list
// schListbox and the column of task buttons in GroupBox14, and holds their handlers.
//
// The controls are the editor's state; the values that go with them (getDate, DateSQLstr,
// the focus flags of the time fields) are the schedule state (schedule/schedulestate.h),
// which the window owns and hands to the page.
//
// For the project file writer and reader (and anything else that needs the page's data
// without its widgets) the page offers plain-data accessors: tasks(), projectPlaylists(),
// startupPlaylist() and their setters. The setters are the program's own filling: they
// never mark the project changed.

#include "media/progresswheel.h"
#include "project/filesondisk.h"
#include "project/projectfile.h"
#include "schedule/schedulefile.h"
#include "schedule/schedulestate.h"
#include "schedule/scheduletask.h"
#include "ui/mediumwait.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QWidget>

#include <QLineEdit>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QToolButton;

#include "ui/updownarrows.h"

namespace marlow2 {

class ListBox;
class Shell;
class gtCalendar;

// One of the three two-digit fields of the time of day. It reports gaining and losing the
// keyboard focus and each key pressed in it (before the field takes the key).
class TimeTextField : public QLineEdit
{
    Q_OBJECT
public:
    explicit TimeTextField(QWidget *parent = nullptr);

    // The field a typed colon moves on to (hours to minutes, minutes to seconds).
    void setNextField(TimeTextField *next) { m_next = next; }

Q_SIGNALS:
    void GotFocus();
    void LostFocus();
    void KeyDown();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    TimeTextField *m_next = nullptr;
};

class SchedulePage : public QObject
{
    Q_OBJECT
public:
    SchedulePage(Shell *window, ScheduleState &schedule);

    // The project's files as this window last opened or saved them (the project file and
    // the companion files beside it); Save asks before it replaces one that changed since.
    FilesOnDisk projectFilesOnDisk;

    // ---- controls, named as the layout names them ----
    QGroupBox *GroupBox18 = nullptr; // "Action"
    ListBox *openPlayListBox = nullptr;
    QLabel *addPlaylistText = nullptr;
    QRadioButton *displayONRadioButton = nullptr;
    QRadioButton *playlistFileRadioButton = nullptr;
    QRadioButton *displayOFFRadioButton = nullptr;
    QPushButton *todayPushButton = nullptr;
    QGroupBox *GroupBox19 = nullptr; // "Start Date and Time"
    gtCalendar *gtCalendar1 = nullptr;
    QLineEdit *DateSelected = nullptr;
    QLineEdit *timeSelected = nullptr;
    TimeTextField *sText = nullptr;
    TimeTextField *mText = nullptr;
    TimeTextField *hText = nullptr;
    UpDownArrows *UpDownArrows1 = nullptr;
    QGroupBox *GroupBox2 = nullptr; // "Playlist Mode"
    QRadioButton *weeklyRadioButton = nullptr;
    QRadioButton *dailyRadioButton = nullptr;
    QRadioButton *onceRadioButton = nullptr;
    QRadioButton *monthlyRadioButton = nullptr;
    QGroupBox *GroupBox20 = nullptr; // "Start Up Playlist"
    // The project's playlists: each item shows its name cut as shownText cuts it, and
    // holds the whole name as its data.
    QComboBox *startUPplaylistComboBox = nullptr;
    ProgressWheel *ProgressWheel2 = nullptr;
    // In GroupBox14 beside the task list.
    QPushButton *addPushButton = nullptr;
    QPushButton *editPushButton = nullptr;
    QPushButton *removePushButton = nullptr;
    QPushButton *clearAllPushButton = nullptr;
    QPushButton *schApplyButton = nullptr; // never shown: enabled = schedule not applied
    QPushButton *schCancelButton = nullptr; // never shown: enabled = schedule applied

    ListBox *schListbox() const;

    // ---- plain data for the project file and other subsystems ----
    // The task list, one ScheduleTask per row, in list order.
    QList<ScheduleTask> tasks() const;
    // Replaces the task list (rows numbered as given; the row picture on each). Does not
    // mark the project changed and does not touch the applied state.
    void setTasks(const QList<ScheduleTask> &tasks);
    // The task list's actions (column 4), in list order.
    QStringList taskActions() const;
    // The chooser's rows: file name and absolute path.
    QList<ProjectPlaylist> projectPlaylists() const;
    // Replaces the chooser's rows and the start-up popup's items with these playlists, in
    // order, and selects no start-up item (the project reader then selects its start-up
    // playlist). Never marks the project changed and leaves the hint as it is (the project
    // reader hides it before it reads the file). The names must have passed the reader's
    // checks (isSafePlaylistName).
    void setProjectPlaylists(const QList<ProjectPlaylist> &playlists);
    // The start-up popup's selected playlist name; empty when none is selected.
    QString startupPlaylist() const;
    // Selects the start-up item by index (none for -1) without marking the project changed.
    void setStartupPlaylistIndex(int index);
    // The same by name (letter case ignored); false when no item has that name.
    bool setStartupPlaylist(const QString &name);
    // Empties the chooser and the popup and shows the hint (the new-project reset).
    void clearProjectPlaylists();

    // Add Playlist's part on this page, after its file dialog and file check: refuses a name
    // already in the chooser ("Playlist ( <name> ) already exists.") and a name with control
    // characters, each with its message; otherwise appends the popup item (selected when it
    // is the only one, which marks the project changed on the Schedule page), hides the hint,
    // appends and selects the chooser row and enables Add. True when the playlist was added.
    bool addPlaylist(const QString &name, const QString &path);
    // True, after its message, when the chooser holds a playlist of that name (letter
    // case ignored).
    bool refuseExistingPlaylist(const QString &name);

    // The Schedule page's part of the new-project reset (App.newPRJProcessing).
    void newProjectReset();

    // ---- SCHEDULE.INI ----
    // path: the file to write, or the folder that holds SCHEDULE.INI.
    // Written off the GUI thread, from the task list as it is now: atomically and, on
    // failure, with "The schedule.ini could not be created - unknown reason." (the save is
    // not done).
    DocumentWrite scheduleFileWrite(const QString &path) const;
    // Takes in a SCHEDULE.INI read off the GUI thread (readScheduleFile, with the project's
    // other files): the tasks read replace the list and Apply is pushed when there is at
    // least one. False, and the list left as it is, when the file was missing or could not
    // be read.
    bool takeScheduleFile(const ScheduleFileRead &read);

    // ---- the toolbar's Schedule item ----
    // getDate becomes now and the time fields follow it; the picked date (DateSelected,
    // DateSQLstr, the calendar's selection) stays; the chooser takes the keyboard focus.
    void scheduleItemShown();

    // ---- window methods of this page ----
    // Loads the three time fields from a date-time text YYYY-MM-DD HH:MM:SS.
    void TimeToString(const QString &sqlDateTime);
    TaskRecurrence currentRecurrence() const;
    TaskActionKind currentActionKind() const;
    // What Add and Edit read from the editor.
    TaskEditorValues editorValues() const;

    // ---- handlers ----
    void addPushButton_Action();
    void editPushButton_Action();
    void removePushButton_Action();
    void clearAllPushButton_Action();
    void schApplyButton_Action();
    void schCancelButton_Action();
    void reEditScheduleFile();
    void schListbox_Change();
    void gtCalendar1_DateSelected(const QDateTime &d);
    void todayPushButton_Action();
    void UpDownArrows1_Up();
    void UpDownArrows1_Down();
    void openPlayListBox_MouseDown();
    void openPlayListBox_KeyUp();
    void openPlayListBox_Change();
    void openPlayListBox_DoubleClick();
    void startUPplaylistComboBox_Change();

    // True while the schedule is applied (Apply disabled, Cancel enabled).
    bool scheduleApplied() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildEditor();
    void buildTaskButtons();
    void configureTaskList();
    void connectHandlers();

    void onceRadioButton_Action();
    void dailyRadioButton_Action();
    void playlistFileRadioButton_Action();
    void displayRadioButton_Action();
    void radioMouseDown(QRadioButton *radio);
    void timeFieldChanged(QLineEdit *field, TimeField kind);
    void timeFieldFocus(QLineEdit *field, bool in);
    void stepFocusedField(int delta);
    void editRule();
    bool hasSelectedTask() const;
    void turnOn(QRadioButton *radio);
    void refuse(TaskRefusal refusal);
    void withdrawScheduleFromDeployLists();
    void clearDeployLists();
    void markChanged();
    void setTaskRow(int row, const ScheduleTask &task);
    QString selectedPlaylistName() const;

    Shell *w;
    ScheduleState &m_schedule;
    QWidget *m_chooserViewport = nullptr;
    bool m_startupChanged = false; // the popup's selection changed since the last activation
};

} // namespace marlow2
