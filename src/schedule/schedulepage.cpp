/*
 * Builds the schedule editor inside the shell's window and wires it up. It creates the Action,
 * Start Date and Time, Playlist Mode and Start Up Playlist groups, sets up the shell's task list
 * and its buttons, and then connects signals to the page's handlers. The constructor must run
 * these steps in order, because each later step uses widgets created by an earlier one. Date, SQL
 * date and time-field focus flags live in the ScheduleState the page holds by reference. Tasks are
 * read back from the rows of the list box. Project playlists are kept both as chooser rows and as
 * start-up combo items, and the load, add and clear methods keep the two in step.
 */
#include "schedule/schedulepage.h"

#include "app/app.h"
#include "app/pages.h"
#include "ui/shell.h"
#include "core/clock.h"
#include "core/visiblename.h"
#include "schedule/gtcalendar.h"
#include "schedule/schedulecolumns.h"
#include "schedule/schedulefile.h"
#include "ui/anchors.h"
#include "ui/dialogs.h"
#include "ui/fonts.h"
#include "ui/listbox.h"
#include "ui/pictures.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QToolButton>

namespace marlow2 {

namespace {

// kRowPicture goes on each task row written by setTaskRow; kChooserPicture goes on each row of the
// playlist chooser.
const QString kRowPicture = QStringLiteral("schFile1.png");
const QString kChooserPicture = QStringLiteral("pll.png");

// A group box in container whose own children are placed in window coordinates; the
// caption is bold, the controls inside keep the normal face.
QGroupBox *groupBox(Anchors *container, const char *name, const QString &caption, const QRect &windowRect)
{
    // Anchors::attach records the box's size and its window origin, so a later
    // Anchors::of(box)->place can take window rectangles; for example, GroupBox18 sits at (631,22)
    // and openPlayListBox is still placed at window point (638,48).
    auto *box = new QGroupBox(caption);
    box->setObjectName(QString::fromUtf8(name));
    box->setStyleSheet(QStringLiteral("QGroupBox { font-weight: bold; }"));
    container->place(box, windowRect);
    Anchors::attach(box, windowRect.size(), windowRect.topLeft());
    return box;
}

// Returns the same pointer with its static type, so building, naming and storing a widget fit in
// one expression.
template<typename T> T *named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromUtf8(name));
    return widget;
}

} // namespace

// ---- SchedulePage: building ----

SchedulePage::SchedulePage(Shell *window, ScheduleState &schedule)
    : QObject(window->windowWidget())
    , w(window)
    , m_schedule(schedule)
{
    // buildEditor must come first: configureTaskList, buildTaskButtons and connectHandlers all use
    // widgets it creates, and the date setup below writes into DateSelected.
    setObjectName(QStringLiteral("SchedulePage"));
    buildEditor();
    configureTaskList();
    buildTaskButtons();
    connectHandlers();

    // The date field's and the time frame's open: today's date and the current time.
    m_schedule.getDate = Clock::instance().now();
    DateSelected->setText(DateToString(m_schedule.getDate.date(), currentRecurrence()));
    m_schedule.DateSQLstr = sqlDate(m_schedule.getDate.date());
    TimeToString(sqlDateTime(m_schedule.getDate));

    // The display tasks exist for the Nerka series only.
    w->addSeriesRule([this](PlayerSeries series) {
        // The rule only enables the two display buttons; for any other series they keep the
        // disabled state set in buildEditor.
        if (series == PlayerSeries::Nerka) {
            displayONRadioButton->setEnabled(true);
            displayOFFRadioButton->setEnabled(true);
        }
    });
}

void SchedulePage::buildEditor()
{
    // Every group of the editor is placed in the anchors of the shell's "GroupBox23".
    Anchors *frame = Anchors::of(w->group(QStringLiteral("GroupBox23")));

    // "Action": the project's playlists and the three actions.
    GroupBox18 = groupBox(frame, "GroupBox18", QStringLiteral("Action"), QRect(631, 22, 164, 231));
    Anchors *action = Anchors::of(GroupBox18);
    // Two columns, name and path: the path column is hidden and the name takes the full width,
    // while the path stays readable through cell().
    openPlayListBox = named(new ListBox(2), "openPlayListBox");
    openPlayListBox->setColumnWidths(QStringLiteral("100%"));
    openPlayListBox->setColumnHidden(ProjectPlaylistColumn::Path, true);
    openPlayListBox->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    openPlayListBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    openPlayListBox->setIconSize(QSize(16, 16));
    openPlayListBox->setFocusPolicy(Qt::StrongFocus);
    action->place(openPlayListBox, QRect(638, 48, 150, 125));

    // The hint is a child of the list, so its geometry is list-local: window point (662,93) minus
    // the list's origin (638,48) gives (24,45).
    addPlaylistText
        = named(new QLabel(QStringLiteral("Add playlist \nto here."), openPlayListBox), "addPlaylistText");
    addPlaylistText->setGeometry(662 - 638, 93 - 48, 100, 35);
    addPlaylistText->setAlignment(Qt::AlignCenter);
    addPlaylistText->setTextFormat(Qt::PlainText);
    // Mouse clicks pass through the hint to the list underneath, so the hint never blocks a
    // selection.
    addPlaylistText->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette hint = addPlaylistText->palette();
    hint.setColor(QPalette::WindowText, QColor(128, 128, 128));
    addPlaylistText->setPalette(hint);

    // Display ON and OFF start disabled and only the series rule enables them, which leaves
    // Playlist File as the checked default.
    displayONRadioButton = named(new QRadioButton(QStringLiteral("Display ON")), "displayONRadioButton");
    action->place(displayONRadioButton, QRect(662, 201, 104, 20));
    displayONRadioButton->setEnabled(false);
    playlistFileRadioButton
        = named(new QRadioButton(QStringLiteral("Playlist File")), "playlistFileRadioButton");
    action->place(playlistFileRadioButton, QRect(662, 178, 104, 20));
    playlistFileRadioButton->setChecked(true);
    displayOFFRadioButton = named(new QRadioButton(QStringLiteral("Display OFF")), "displayOFFRadioButton");
    action->place(displayOFFRadioButton, QRect(662, 224, 104, 20));
    displayOFFRadioButton->setEnabled(false);

    todayPushButton = named(new QPushButton(QStringLiteral("Today")), "todayPushButton");
    todayPushButton->setFont(pixelFont(todayPushButton, 10, true));
    todayPushButton->setAutoDefault(false);
    // Today goes into the outer frame rather than into a group, which is why it is raised at the
    // end of buildEditor.
    frame->place(todayPushButton, QRect(565, 14, 58, 19));

    // "Start Date and Time": the date text, the time of day and the calendar.
    GroupBox19
        = groupBox(frame, "GroupBox19", QStringLiteral("Start Date and Time"), QRect(278, 22, 347, 230));
    Anchors *dateTime = Anchors::of(GroupBox19);
    gtCalendar1 = named(new gtCalendar, "gtCalendar1");
    dateTime->place(gtCalendar1, QRect(285, 80, 333, 164));

    DateSelected = named(new QLineEdit, "DateSelected");
    DateSelected->setReadOnly(true);
    DateSelected->setFocusPolicy(Qt::NoFocus);
    DateSelected->setAlignment(Qt::AlignCenter);
    DateSelected->setFont(pixelFont(DateSelected, 13));
    dateTime->place(DateSelected, QRect(285, 49, 217, 25));

    // The colons in this read-only text show through the three transparent two-digit fields laid
    // over it.
    timeSelected = named(new QLineEdit(QStringLiteral("      :      :")), "timeSelected");
    timeSelected->setReadOnly(true);
    timeSelected->setFocusPolicy(Qt::NoFocus);
    timeSelected->setFont(pixelFont(timeSelected, 14));
    timeSelected->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    dateTime->place(timeSelected, QRect(507, 49, 95, 25));

    // Each field is a child of timeSelected, so left and top are converted from window
    // coordinates: hText at 511 becomes x 4, mText at 541 becomes 34, sText at 572 becomes 65, all
    // at y 53 - 49 = 4.
    auto timeField = [this](const char *name, int windowLeft) {
        auto *field = named(new TimeTextField(timeSelected), name);
        field->setText(QStringLiteral("00"));
        field->setFrame(false);
        field->setAlignment(Qt::AlignCenter);
        field->setFont(pixelFont(field, 14));
        field->setMaxLength(2);
        // The pattern allows zero to two digits, so a field may be empty while the operator types;
        // normalising happens when the field loses focus.
        field->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}")), field));
        field->setTextMargins(0, 0, 0, 0);
        field->setStyleSheet(QStringLiteral("QLineEdit { padding: 0px; background: transparent; }"));
        field->setGeometry(windowLeft - 507, 53 - 49, 26, 16);
        return field;
    };
    // Tab order and setNextField chain the fields hours, minutes, seconds, whatever order they are
    // created in.
    sText = timeField("sText", 572);
    mText = timeField("mText", 541);
    hText = timeField("hText", 511);
    hText->setNextField(mText);
    mText->setNextField(sText);
    QWidget::setTabOrder(hText, mText);
    QWidget::setTabOrder(mText, sText);

    UpDownArrows1 = named(new UpDownArrows, "UpDownArrows1");
    dateTime->place(UpDownArrows1, QRect(605, 50, 17, 23));

    // "Playlist Mode": the recurrence.
    GroupBox2 = groupBox(frame, "GroupBox2", QStringLiteral("Playlist Mode"), QRect(106, 85, 166, 167));
    Anchors *mode = Anchors::of(GroupBox2);
    // The buttons are created in the order Weekly, Daily, Once, Monthly, but top to bottom they
    // read Once (111), Daily (148), Weekly (186), Monthly (224). Once is the default.
    weeklyRadioButton = named(new QRadioButton(ScheduleText::Weekly), "weeklyRadioButton");
    mode->place(weeklyRadioButton, QRect(151, 186, 75, 20));
    dailyRadioButton = named(new QRadioButton(ScheduleText::Daily), "dailyRadioButton");
    mode->place(dailyRadioButton, QRect(151, 148, 75, 20));
    onceRadioButton = named(new QRadioButton(ScheduleText::Once), "onceRadioButton");
    mode->place(onceRadioButton, QRect(151, 111, 75, 20));
    onceRadioButton->setChecked(true);
    monthlyRadioButton = named(new QRadioButton(ScheduleText::Monthly), "monthlyRadioButton");
    mode->place(monthlyRadioButton, QRect(151, 224, 75, 20));

    // "Start Up Playlist".
    GroupBox20 = groupBox(frame, "GroupBox20", QStringLiteral("Start Up Playlist"), QRect(106, 22, 166, 61));
    startUPplaylistComboBox = named(new QComboBox, "startUPplaylistComboBox");
    Anchors::of(GroupBox20)->place(startUPplaylistComboBox, QRect(112, 50, 152, 20));

    ProgressWheel2 = named(new ProgressWheel, "ProgressWheel2");
    frame->place(ProgressWheel2, QRect(776, 18, 16, 16));
    // The progress wheel starts hidden; nothing in this code shows it.
    ProgressWheel2->hide();

    // The Today button sits on the top edge of "Start Date and Time": keep it above the
    // group, so the group takes none of its clicks.
    todayPushButton->raise();
}

void SchedulePage::configureTaskList()
{
    // The task list belongs to the shell; the page only configures it and reads and writes its
    // rows.
    ListBox *list = schListbox();
    list->setColumnCount(ScheduleTask::ColumnCount);
    list->setHasHeading(true);
    QStringList headings;
    for (const QLatin1String &heading : ScheduleText::Headings)
        headings << heading;
    list->setHeadings(headings);
    // Five widths are given; the RealDate column is hidden right after, so its share is not shown.
    list->setColumnWidths(QStringLiteral("8%,17%,35%,15%,25%"));
    list->setColumnHidden(TaskListColumn::RealDate, true);
    // Sorting, header clicks, resizing and dragging are all off, so the rows stay in the order
    // setTasks or the add actions put them.
    list->setSortingEnabled(false);
    list->header()->setSortIndicatorShown(false);
    list->header()->setSectionsClickable(false);
    list->header()->setSectionResizeMode(QHeaderView::Fixed);
    list->setDragEnabled(false);
    list->setIconSize(QSize(16, 16));
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Alternate rows white and light blue, counted from the first row.
    list->setAlternatingRowColors(true);
    QPalette palette = list->palette();
    palette.setColor(QPalette::Base, QColor(255, 255, 255));
    palette.setColor(QPalette::AlternateBase, QColor(0xE2, 0xE9, 0xFA));
    list->setPalette(palette);
    list->raise();
}

void SchedulePage::buildTaskButtons()
{
    Anchors *buttons = Anchors::of(w->group(QStringLiteral("GroupBox14")));
    // All task buttons share left 717 and size 70x20 and differ only in top and locks.
    auto button = [buttons](const char *name, const QString &caption, int top, Locks locks) {
        auto *b = named(new QPushButton(caption), name);
        b->setAutoDefault(false);
        buttons->place(b, QRect(717, top, 70, 20), locks);
        return b;
    };
    addPushButton = button("addPushButton", QStringLiteral("Add"), 272, LockTopLeft);
    editPushButton = button("editPushButton", QStringLiteral("Edit"), 303, LockTopLeft);
    removePushButton = button("removePushButton", QStringLiteral("Remove"), 334, LockTopLeft);
    // Apply and Cancel lock to the bottom, so they follow the bottom edge on resize while Add,
    // Edit, Remove and Clear All stay fixed from the top.
    schApplyButton = button("schApplyButton", QStringLiteral("Apply"), 411, Locks(LockLeft) | LockBottom);
    schCancelButton = button("schCancelButton", QStringLiteral("Cancel"), 442, Locks(LockLeft) | LockBottom);
    clearAllPushButton = button("clearAllPushButton", QStringLiteral("Clear All"), 537, LockTopLeft);
    // These stay disabled until a playlist or a task gives them something to act on; addPlaylist
    // enables Add and the chooser handlers enable Edit.
    for (QPushButton *b : { addPushButton, editPushButton, removePushButton, clearAllPushButton })
        b->setEnabled(false);
    schApplyButton->hide();
    schCancelButton->hide();
    schCancelButton->setEnabled(false);
}

void SchedulePage::connectHandlers()
{
    // The chooser: mouse-down before the list handles the press, key-up after it.
    m_chooserViewport = openPlayListBox->viewport();
    m_chooserViewport->installEventFilter(this);
    openPlayListBox->installEventFilter(this);
    connect(openPlayListBox, &QTreeWidget::itemSelectionChanged, this, &SchedulePage::openPlayListBox_Change);
    connect(
        openPlayListBox, &QTreeWidget::itemDoubleClicked, this, &SchedulePage::openPlayListBox_DoubleClick);

    // toggled fires both for the button turned off and for the one turned on; filtering on "on"
    // runs exactly one handler per switch. pressed also reports the click through radioMouseDown.
    auto onAction = [this](QRadioButton *radio, void (SchedulePage::*handler)()) {
        connect(radio, &QRadioButton::toggled, this, [this, handler](bool on) {
            if (on)
                (this->*handler)();
        });
        connect(radio, &QRadioButton::pressed, this, [this, radio] { radioMouseDown(radio); });
    };
    onAction(displayONRadioButton, &SchedulePage::displayRadioButton_Action);
    onAction(playlistFileRadioButton, &SchedulePage::playlistFileRadioButton_Action);
    onAction(displayOFFRadioButton, &SchedulePage::displayRadioButton_Action);
    onAction(weeklyRadioButton, &SchedulePage::onceRadioButton_Action); // Weekly and Monthly: as Once
    onAction(dailyRadioButton, &SchedulePage::dailyRadioButton_Action);
    onAction(onceRadioButton, &SchedulePage::onceRadioButton_Action);
    onAction(monthlyRadioButton, &SchedulePage::onceRadioButton_Action);

    connect(todayPushButton, &QPushButton::clicked, this, &SchedulePage::todayPushButton_Action);
    connect(gtCalendar1, &gtCalendar::DateSelected, this, &SchedulePage::gtCalendar1_DateSelected);

    connect(hText, &QLineEdit::textChanged, this, [this] { timeFieldChanged(hText, TimeField::Hours); });
    connect(mText, &QLineEdit::textChanged, this, [this] { timeFieldChanged(mText, TimeField::Minutes); });
    connect(sText, &QLineEdit::textChanged, this, [this] { timeFieldChanged(sText, TimeField::Seconds); });
    for (TimeTextField *field : { hText, mText, sText }) {
        connect(field, &TimeTextField::GotFocus, this, [this, field] { timeFieldFocus(field, true); });
        connect(field, &TimeTextField::LostFocus, this, [this, field] { timeFieldFocus(field, false); });
        // Every key press in any of the three fields goes through editRule.
        connect(field, &TimeTextField::KeyDown, this, &SchedulePage::editRule);
    }
    connect(UpDownArrows1, &UpDownArrows::up, this, &SchedulePage::UpDownArrows1_Up);
    connect(UpDownArrows1, &UpDownArrows::down, this, &SchedulePage::UpDownArrows1_Down);

    // Only the operator's choice marks the project changed; the program's own filling of
    // the popup does not.
    // A pick of the item already selected changes nothing.
    connect(
        startUPplaylistComboBox, &QComboBox::currentIndexChanged, this, [this] { m_startupChanged = true; });
    // activated fires on every operator pick. If the pick is the item already shown,
    // currentIndexChanged did not fire, the flag is still false, and nothing is marked.
    connect(startUPplaylistComboBox, &QComboBox::activated, this, [this] {
        if (m_startupChanged)
            startUPplaylistComboBox_Change();
        m_startupChanged = false;
    });

    connect(schListbox(), &QTreeWidget::itemSelectionChanged, this, &SchedulePage::schListbox_Change);
    connect(addPushButton, &QPushButton::clicked, this, &SchedulePage::addPushButton_Action);
    connect(editPushButton, &QPushButton::clicked, this, &SchedulePage::editPushButton_Action);
    connect(removePushButton, &QPushButton::clicked, this, &SchedulePage::removePushButton_Action);
    connect(clearAllPushButton, &QPushButton::clicked, this, &SchedulePage::clearAllPushButton_Action);
}

// The filter only watches: it returns the base result, so the list still receives and handles each
// event.
bool SchedulePage::eventFilter(QObject *watched, QEvent *event)
{
    // The event's kind first: while the window is destroyed the watched controls are half
    // gone and get other events only.
    if (event->type() == QEvent::MouseButtonPress && watched == m_chooserViewport)
        openPlayListBox_MouseDown();
    else if (event->type() == QEvent::KeyRelease && watched == openPlayListBox)
        openPlayListBox_KeyUp();
    return QObject::eventFilter(watched, event);
}

void SchedulePage::timeFieldFocus(QLineEdit *field, bool in)
{
    // The focus flag is picked by pointer; any field other than hText and mText falls through to
    // sTextBol.
    bool &flag = field == hText ? m_schedule.hTextBol
        : field == mText        ? m_schedule.mTextBol
                                : m_schedule.sTextBol;
    flag = in;
    if (!in) {
        const TimeField kind = field == hText ? TimeField::Hours
            : field == mText                  ? TimeField::Minutes
                                              : TimeField::Seconds;
        // Setting the normalised text fires textChanged, so timeFieldChanged sees the final value
        // when the field loses focus.
        field->setText(twoDigitTimeField(field->text(), kind));
    }
}

// ---- data ----

ListBox *SchedulePage::schListbox() const
{
    return w->schListbox();
}

// Each visible row is turned back into a task through ScheduleTask::fromColumns, in list order.
QList<ScheduleTask> SchedulePage::tasks() const
{
    QList<ScheduleTask> list;
    const ListBox *box = schListbox();
    list.reserve(box->rowCount());
    for (int row = 0; row < box->rowCount(); ++row)
        list.append(ScheduleTask::fromColumns(box->rowCells(row)));
    return list;
}

void SchedulePage::setTaskRow(int row, const ScheduleTask &task)
{
    // One cell is written per column the task produces, then the row picture is set.
    const QStringList cells = task.columns();
    for (int column = 0; column < cells.size(); ++column)
        schListbox()->setCell(row, column, cells.at(column));
    schListbox()->setRowPicture(row, Pictures::get(kRowPicture));
}

void SchedulePage::setTasks(const QList<ScheduleTask> &tasks)
{
    // All rows are replaced: an empty list leaves the task list empty.
    schListbox()->deleteAllRows();
    for (const ScheduleTask &task : tasks)
        setTaskRow(schListbox()->addRow(), task);
}

QStringList SchedulePage::taskActions() const
{
    // The Action cell of each row, in row order.
    QStringList actions;
    for (int row = 0; row < schListbox()->rowCount(); ++row)
        actions << schListbox()->cell(row, TaskListColumn::Action);
    return actions;
}

QList<ProjectPlaylist> SchedulePage::projectPlaylists() const
{
    QList<ProjectPlaylist> list;
    // Name and hidden path come from the same row, one ProjectPlaylist per chooser row.
    for (int row = 0; row < openPlayListBox->rowCount(); ++row)
        list.append({ openPlayListBox->cell(row, ProjectPlaylistColumn::Name),
            openPlayListBox->cell(row, ProjectPlaylistColumn::Path) });
    return list;
}

void SchedulePage::setProjectPlaylists(const QList<ProjectPlaylist> &playlists)
{
    openPlayListBox->deleteAllRows();
    startUPplaylistComboBox->clear();
    for (const ProjectPlaylist &playlist : playlists) {
        // The popup shows shownText(name) but stores the raw name as item data; startupPlaylist
        // and setStartupPlaylist use the data.
        startUPplaylistComboBox->addItem(shownText(playlist.name), playlist.name);
        const int row = openPlayListBox->addRow({ playlist.name, playlist.path });
        openPlayListBox->setRowPicture(row, Pictures::get(kChooserPicture));
    }
    // No start-up playlist is selected after loading. The flag is lowered because clear, addItem
    // and this call all raise it.
    startUPplaylistComboBox->setCurrentIndex(-1);
    m_startupChanged = false;
}

QString SchedulePage::startupPlaylist() const
{
    // Returns an empty string when nothing is selected, otherwise the stored raw name, not the
    // shown text.
    return startUPplaylistComboBox->currentIndex() < 0 ? QString()
                                                       : startUPplaylistComboBox->currentData().toString();
}

void SchedulePage::setStartupPlaylistIndex(int index)
{
    // An index at or past the item count selects nothing; for example, index 3 with 3 items gives
    // -1.
    startUPplaylistComboBox->setCurrentIndex(index < startUPplaylistComboBox->count() ? index : -1);
    m_startupChanged = false;
}

bool SchedulePage::setStartupPlaylist(const QString &name)
{
    // The first item whose stored name matches, ignoring case, is selected. On no match, false is
    // returned and the selection is left as it was.
    for (int i = 0; i < startUPplaylistComboBox->count(); ++i) {
        if (startUPplaylistComboBox->itemData(i).toString().compare(name, Qt::CaseInsensitive) == 0) {
            startUPplaylistComboBox->setCurrentIndex(i);
            m_startupChanged = false;
            return true;
        }
    }
    return false;
}

void SchedulePage::clearProjectPlaylists()
{
    startUPplaylistComboBox->clear();
    m_startupChanged = false;
    openPlayListBox->deleteAllRows();
    // The hint reappears with an empty chooser; addPlaylist hides it again.
    addPlaylistText->setVisible(true);
}

bool SchedulePage::refuseExistingPlaylist(const QString &name)
{
    for (int row = 0; row < openPlayListBox->rowCount(); ++row) {
        // The comparison ignores case, so "News" is refused when "news" is already listed. A
        // refusal shows a message and returns true.
        if (openPlayListBox->cell(row, ProjectPlaylistColumn::Name).compare(name, Qt::CaseInsensitive) == 0) {
            Dialogs::instance().message(
                w->windowWidget(), QStringLiteral("Playlist ( ") + name + QStringLiteral(" )") + QStringLiteral(" already exists."));
            return true;
        }
    }
    return false;
}

bool SchedulePage::addPlaylist(const QString &name, const QString &path)
{
    // The duplicate check runs before the name check, so a listed name reports "already exists"
    // even if isSafePlaylistName would also reject it.
    if (refuseExistingPlaylist(name))
        return false;
    if (!isSafePlaylistName(name)) {
        Dialogs::instance().message(w->windowWidget(), ScheduleMessage::UnsafePlaylistName);
        return false;
    }
    startUPplaylistComboBox->addItem(shownText(name), name);
    // The first playlist added becomes the start-up playlist at once. The change is marked only
    // while the schedule page is showing.
    if (startUPplaylistComboBox->count() == 1) {
        // The project's start-up playlist changes with the operator's command.
        startUPplaylistComboBox->setCurrentIndex(0);
        m_startupChanged = false;
        if (w->MainPage() == MainPage::Schedule)
            markChanged();
    }
    addPlaylistText->setVisible(false);
    const int row = openPlayListBox->addRow({ name, path });
    openPlayListBox->setRowPicture(row, Pictures::get(kChooserPicture));
    // The new row is selected and Add is enabled, so it can be used for a task straight away.
    openPlayListBox->setListIndex(row);
    addPushButton->setEnabled(true);
    return true;
}

void SchedulePage::newProjectReset()
{
    clearProjectPlaylists();
    schListbox()->deleteAllRows();
    schApplyButton->setEnabled(true);
    schCancelButton->setEnabled(false);
    clearAllPushButton->setEnabled(false);
    addPushButton->setEnabled(false);
    // The editor returns to its defaults of Once and Playlist File.
    turnOn(onceRadioButton);
    turnOn(playlistFileRadioButton);
}

// ---- SCHEDULE.INI ----

namespace {
// A directory gets ScheduleFileName appended; any other path, existing or not, is used as the file
// path itself.
QString scheduleFilePath(const QString &path)
{
    if (QFileInfo(path).isDir())
        return path + u'/' + ScheduleFileName;
    return path;
}
} // namespace

DocumentWrite SchedulePage::scheduleFileWrite(const QString &path) const
{
    QWidget *window = w->windowWidget();
    // The task list is captured as a value when the write is built, so edits made later do not
    // change what is saved.
    return { [path, tasks = tasks()] {
                QString message;
                QString reason;
                if (marlow2::saveScheduleFile(scheduleFilePath(path), tasks, &message, &reason))
                    return ConfigWriteResult::success();
                // When the saver gives no message, ScheduleFileCannotBeCreated is used; the reason
                // is passed through as given.
                return ConfigWriteResult::failure(
                    message.isEmpty() ? QString(ScheduleFileCannotBeCreated) : message, reason);
            },
        [window](const ConfigWriteResult &result) {
            // The result step shows a dialog only on failure, over the window captured when the
            // write was built.
            if (!result)
                Dialogs::instance().message(window, result.message, result.reason);
        } };
}

bool SchedulePage::takeScheduleFile(const ScheduleFileRead &read)
{
    // Any status other than Read leaves the task list untouched and returns false.
    if (read.status != ScheduleFileRead::Status::Read)
        return false;
    setTasks(read.tasks);
    // An empty file still clears the rows, but Apply runs only when there are tasks to apply.
    if (!read.tasks.isEmpty())
        schApplyButton_Action();
    return true;
}

// ---- the chooser and the start-up popup ----

void SchedulePage::openPlayListBox_MouseDown()
{
    // This runs before the list processes the press, so it sees the selection as it stood before
    // the click. It only ever enables buttons, never disables them.
    if (openPlayListBox->listIndex() >= 0)
        addPushButton->setEnabled(true);
    if (hasSelectedTask() && openPlayListBox->rowCount() > 0)
        editPushButton->setEnabled(true);
}

void SchedulePage::openPlayListBox_KeyUp()
{
    // A key release is handled the same way as a mouse press.
    openPlayListBox_MouseDown();
}

void SchedulePage::openPlayListBox_Change()
{
    // The tooltip is set once the chooser has rows; nothing here removes it.
    if (openPlayListBox->rowCount() > 0)
        openPlayListBox->setToolTip(QStringLiteral("Double Click to Edit Playlist"));
}

void SchedulePage::openPlayListBox_DoubleClick()
{
    // Without a selected row there is no playlist to open.
    if (openPlayListBox->listIndex() < 0)
        return;
    // With no selected row or no App instance, the double click does nothing.
    if (App *app = App::instance())
        app->doubleClickOpenPLL();
}

void SchedulePage::startUPplaylistComboBox_Change()
{
    markChanged();
}

} // namespace marlow2
