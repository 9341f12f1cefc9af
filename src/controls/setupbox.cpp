/*
 * Shows the options dialog, with three folder fields and a command-key editor, filled from a
 * Context when the box opens. Command keys are edited on a display list copied from the context's
 * store list. OK writes them back to the store and writes the content folder into the context's
 * string; Cancel closes without writing. An action picked before a code is typed is held as keyNo
 * and keyOFF until addCommandKey consumes it. These live in the context's variables when it
 * supplies them, otherwise in the box's own members. Folder viewing goes through one viewer shared
 * by every box, falling back to the desktop.
 */
#include "controls/setupbox.h"

#include "app/pages.h"
#include "controls/commandkeys.h"
#include "controls/controlcolumns.h"
#include "controls/controlwidgets.h"
#include "ui/anchors.h"
#include "ui/dialogs.h"
#include "ui/listbox.h"
#include "ui/pagepanel.h"

#include <QButtonGroup>
#include <QDesktopServices>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QUrl>

namespace marlow2 {

namespace {

// Design size of the window, used as its minimum size, its first size and the frame that Anchors
// places controls in.
constexpr QSize kSize(616, 250);

SetupBox::FolderViewer &folderViewer()
{
    // A function-local static, so a viewer set once serves every SetupBox; it stays empty until
    // setFolderViewer is called.
    static SetupBox::FolderViewer viewer;
    return viewer;
}

QLabel *label(const QString &text)
{
    auto *l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    return l;
}

QLineEdit *folderField()
{
    auto *field = new QLineEdit;
    // Read-only, so the operator cannot type into it; the content folder is set through the
    // chooser.
    field->setReadOnly(true);
    return field;
}

QPushButton *button(const QString &caption, int textSize = 0)
{
    auto *b = new QPushButton(caption);
    // autoDefault off keeps a focused button from taking over as the dialog's default button, so
    // the default stays with OK.
    b->setAutoDefault(false);
    if (textSize > 0)
        setTextSize(b, textSize);
    return b;
}

} // namespace

void SetupBox::setFolderViewer(FolderViewer viewer)
{
    folderViewer() = std::move(viewer);
}

bool SetupBox::viewFolder(const QString &folder)
{
    // An empty folder opens nothing and returns false. Otherwise the result is the viewer's or,
    // without a viewer, that of openUrl.
    if (folder.isEmpty())
        return false;
    if (folderViewer())
        return folderViewer()(folder);
    // Handed to the desktop as a local folder; nothing of it is run as a command.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

SetupBox::SetupBox(const Context &context, QWidget *parent)
    : QDialog(parent)
    , m_context(context)
{
    setObjectName(QStringLiteral("setupBox"));
    setWindowTitle(QStringLiteral("Options - Marlow 2"));
    // Window-modal over a parent, application-modal when there is none.
    setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    setMinimumSize(kSize);
    resize(kSize);
    setSizeGripEnabled(true);
    build();
    connectHandlers();
    // Runs last, since it fills controls that build created.
    Event_Open();
}

void SetupBox::build()
{
    Anchors *window = Anchors::attach(this, kSize);
    const QRect tabRect(9, 7, 598, 195);
    TabPanel1 = new TabPanel({ QStringLiteral("Default Directory"), QStringLiteral("Command Key") }, tabRect);
    TabPanel1->setObjectName(QStringLiteral("TabPanel1"));
    window->place(TabPanel1, tabRect, LockAll);
    // Runs before the tab builders, which place their controls on this panel's pages.
    TabPanel1->syncPages();
    buildDirectoryTab();
    buildCommandKeyTab();

    Separator1 = new QFrame;
    Separator1->setObjectName(QStringLiteral("Separator1"));
    Separator1->setFrameShape(QFrame::HLine);
    Separator1->setFrameShadow(QFrame::Sunken);
    window->place(Separator1, QRect(0, 209, 616, 4), LockAll);

    cancelPushButton = button(QStringLiteral("Cancel"));
    cancelPushButton->setObjectName(QStringLiteral("cancelPushButton"));
    window->place(cancelPushButton, QRect(423, 220, 80, 20));
    okPushButton = button(QStringLiteral("OK"));
    okPushButton->setObjectName(QStringLiteral("okPushButton"));
    okPushButton->setDefault(true);
    window->place(okPushButton, QRect(516, 220, 80, 20));
}

void SetupBox::buildDirectoryTab()
{
    Anchors *tab = Anchors::of(TabPanel1->page(OptionsTab::DefaultDirectory));

    StaticText2 = label(QStringLiteral("Default PRJ Directory:"));
    tab->place(StaticText2, QRect(20, 35, 176, 20));
    prjFolderTextField = folderField();
    prjFolderTextField->setObjectName(QStringLiteral("prjFolderTextField"));
    // The PRJ and PLL folders are shown only; their View buttons open them.
    prjFolderTextField->setEnabled(false);
    tab->place(prjFolderTextField, QRect(20, 57, 509, 22));
    prjFolderButton = button(QStringLiteral("View"));
    prjFolderButton->setObjectName(QStringLiteral("prjFolderButton"));
    tab->place(prjFolderButton, QRect(540, 55, 56, 22));

    StaticText3 = label(QStringLiteral("Default PLL Directory:"));
    tab->place(StaticText3, QRect(20, 91, 176, 20));
    playlistFolderTextField = folderField();
    playlistFolderTextField->setObjectName(QStringLiteral("playlistFolderTextField"));
    playlistFolderTextField->setEnabled(false);
    tab->place(playlistFolderTextField, QRect(20, 113, 509, 22));
    playlistFolderButton = button(QStringLiteral("View"));
    playlistFolderButton->setObjectName(QStringLiteral("playlistFolderButton"));
    tab->place(playlistFolderButton, QRect(540, 111, 56, 22));

    StaticText1 = label(QStringLiteral("Default Contents Directory:"));
    tab->place(StaticText1, QRect(20, 147, 176, 20));
    contentFolderTextField = folderField();
    contentFolderTextField->setObjectName(QStringLiteral("contentFolderTextField"));
    tab->place(contentFolderTextField, QRect(21, 169, 509, 22));
    contentFolderButton = button(QStringLiteral("..."));
    contentFolderButton->setObjectName(QStringLiteral("contentFolderButton"));
    // The "..." caption is drawn bold at 15 pixels.
    QFont bold = contentFolderButton->font();
    bold.setBold(true);
    bold.setPixelSize(15);
    contentFolderButton->setFont(bold);
    tab->place(contentFolderButton, QRect(540, 167, 56, 22));
}

void SetupBox::buildCommandKeyTab()
{
    Anchors *tab = Anchors::of(TabPanel1->page(OptionsTab::CommandKey));

    // Two columns, code and action number; the action column is hidden, and the code column takes
    // the whole width.
    bcCodeDisplayListbox = new ListBox(2);
    bcCodeDisplayListbox->setObjectName(QStringLiteral("bcCodeDisplayListbox"));
    bcCodeDisplayListbox->setColumnWidths(QStringLiteral("100%"));
    bcCodeDisplayListbox->setColumnHidden(CommandKeyColumn::Action, true);
    bcCodeDisplayListbox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tab->place(bcCodeDisplayListbox, QRect(116, 49, 141, 137));

    bcAddButton = button(QStringLiteral("Add"), 12);
    bcAddButton->setObjectName(QStringLiteral("bcAddButton"));
    tab->place(bcAddButton, QRect(269, 80, 69, 20));
    bcRemoveButton = button(QStringLiteral("Remove"), 12);
    bcRemoveButton->setObjectName(QStringLiteral("bcRemoveButton"));
    tab->place(bcRemoveButton, QRect(269, 122, 69, 20));
    bcClearButton = button(QStringLiteral("Clear all"), 12);
    bcClearButton->setObjectName(QStringLiteral("bcClearButton"));
    tab->place(bcClearButton, QRect(269, 165, 69, 20));

    StaticText4 = label(QStringLiteral("000"));
    StaticText4->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    tab->place(StaticText4, QRect(346, 50, 28, 20));
    bcCodeTextField = new CodeField(10);
    bcCodeTextField->setObjectName(QStringLiteral("bcCodeTextField"));
    tab->place(bcCodeTextField, QRect(375, 49, 142, 22));

    struct RadioPlace
    {
        QRadioButton **radio;
        const char *name;
        int action;
        QRect rect;
    };
    // Each radio's action number is also its button-group id, which actionRadio uses to find it.
    const RadioPlace places[] = {
        // The right column stands a little further right than the left column's captions
        // need, so that "Repeat(4)" ends before the Mute radio and "Vol Down(6)" shows whole.
        { &bcPlayRadioButton, "bcPlayRadioButton", 1, QRect(346, 79, 82, 20) },
        { &bcNextRadioButton, "bcNextRadioButton", 5, QRect(432, 79, 76, 20) },
        { &bcStopRadioButton, "bcStopRadioButton", 2, QRect(346, 108, 82, 20) },
        { &bcVolDownRadioButton, "bcVolDownRadioButton", 6, QRect(432, 108, 96, 20) },
        { &bcPauseRadioButton, "bcPauseRadioButton", 3, QRect(346, 137, 82, 20) },
        { &bcVolUpRadioButton, "bcVolUpRadioButton", 7, QRect(432, 137, 76, 20) },
        { &bcRepeatRadioButton, "bcRepeatRadioButton", 4, QRect(346, 166, 82, 20) },
        { &bcMuteRadioButton, "bcMuteRadioButton", 8, QRect(432, 166, 76, 20) },
    };
    // The group makes the radios exclusive and reports the clicked id; it takes no ownership of
    // them.
    m_actionGroup = new QButtonGroup(this);
    for (const RadioPlace &place : places) {
        auto *radio = new QRadioButton(commandKeyActionCaption(place.action));
        radio->setObjectName(QString::fromLatin1(place.name));
        setTextSize(radio, 12);
        tab->place(radio, place.rect);
        m_actionGroup->addButton(radio, place.action);
        *place.radio = radio;
    }

    QWidget::setTabOrder(bcCodeDisplayListbox, bcAddButton);
    QWidget::setTabOrder(bcAddButton, bcRemoveButton);
    QWidget::setTabOrder(bcRemoveButton, bcClearButton);
    QWidget::setTabOrder(bcClearButton, bcCodeTextField);
    QWidget::setTabOrder(bcCodeTextField, bcPlayRadioButton);
}

void SetupBox::connectHandlers()
{
    connect(TabPanel1, &TabPanel::currentChanged, this, &SetupBox::TabPanel1_Change);
    connect(prjFolderButton, &QPushButton::clicked, this, &SetupBox::prjFolderButton_Action);
    connect(playlistFolderButton, &QPushButton::clicked, this, &SetupBox::playlistFolderButton_Action);
    connect(contentFolderButton, &QPushButton::clicked, this, &SetupBox::contentFolderButton_Action);
    connect(okPushButton, &QPushButton::clicked, this, &SetupBox::okPushButton_Action);
    connect(cancelPushButton, &QPushButton::clicked, this, &SetupBox::cancelPushButton_Action);
    connect(
        bcCodeDisplayListbox, &ListBox::itemSelectionChanged, this, &SetupBox::bcCodeDisplayListbox_Change);
    connect(bcCodeTextField, &QLineEdit::returnPressed, this, &SetupBox::bcCodeTextField_KeyDown);
    // The filter catches mouse presses on the code field, for which QLineEdit has no signal.
    bcCodeTextField->installEventFilter(this);
    connect(bcAddButton, &QPushButton::clicked, this, &SetupBox::bcAddButton_Action);
    connect(bcRemoveButton, &QPushButton::clicked, this, &SetupBox::bcRemoveButton_Action);
    connect(bcClearButton, &QPushButton::clicked, this, &SetupBox::bcClearButton_Action);
    // clicked: the operator's own choice of a radio, never one that the program sets.
    connect(m_actionGroup, &QButtonGroup::idClicked, this, &SetupBox::actionRadio_MouseDown);
}

bool SetupBox::eventFilter(QObject *watched, QEvent *event)
{
    // A press on the enabled field runs the handler and is then passed on unchanged, so the field
    // still gets its click.
    if (watched == bcCodeTextField && event->type() == QEvent::MouseButtonPress
        && bcCodeTextField->isEnabled())
        bcCodeTextField_MouseDown();
    return QDialog::eventFilter(watched, event);
}

QRadioButton *SetupBox::actionRadio(int action) const
{
    // Null for an id the group does not hold.
    return qobject_cast<QRadioButton *>(m_actionGroup->button(action));
}

void SetupBox::uncheckActionRadios()
{
    uncheckAll(m_actionGroup);
}

// ---- the command-key editor ----

void SetupBox::bcKayONOFF(bool on)
{
    // Turns every action radio on or off and always clears the pending keyOFF; turning the radios
    // off also unchecks them.
    for (int action = 1; action <= kCommandKeyActions; ++action)
        actionRadio(action)->setEnabled(on);
    *(m_context.keyOFF ? m_context.keyOFF : &m_keyOFF) = false;
    if (!on)
        uncheckActionRadios();
}

void SetupBox::addCommandKey()
{
    // The pending action lives in the context's variables when they are given, else in the box's
    // own members.
    bool &keyOFF = m_context.keyOFF ? *m_context.keyOFF : m_keyOFF;
    const QString &keyNo = m_context.keyNo ? *m_context.keyNo : m_keyNo;
    QList<CommandKey> keys = commandKeyRows(bcCodeDisplayListbox);
    const CommandKeyAddOutcome outcome = marlow2::addCommandKey(keys, bcCodeTextField->text(), keyOFF, keyNo);
    // On failure the core says what to clear and whether to reopen the radios; the display list is
    // left untouched.
    if (!outcome.added) {
        Dialogs::instance().message(this, outcome.message);
        if (outcome.clearCodeField)
            bcCodeTextField->clear();
        if (outcome.enableRadios)
            bcKayONOFF(true);
        return;
    }
    // On success the core has appended the new key to keys, so its last entry is the one to show.
    const CommandKey &key = keys.constLast();
    const int before = bcCodeDisplayListbox->listIndex();
    bcCodeDisplayListbox->addRow({ key.code, key.action });
    bcCodeTextField->clear();
    bcCodeDisplayListbox->setListIndex(before + 1); // its selection change is handled at once
    bcKayONOFF(false);
    // Must follow bcKayONOFF(false), which clears keyOFF. The selection change raised by
    // setListIndex runs before both, so the radios end disabled and unchecked whatever that
    // handler set.
    keyOFF = true;
}

// ---- handlers ----

void SetupBox::Event_Open()
{
    prjFolderTextField->setText(m_context.prjFolder);
    playlistFolderTextField->setText(m_context.playlistFolder);
    // A non-empty chosen content folder wins over the context's default; an empty or absent one
    // shows the default.
    const QString chosen = m_context.contentFolderStr ? *m_context.contentFolderStr : QString();
    contentFolderTextField->setText(chosen.isEmpty() ? m_context.contentFolder : chosen);
    bcCodeDisplayListbox_Open();
}

void SetupBox::TabPanel1_Change()
{
    // Any tab change puts the focus in the code field.
    bcCodeTextField->setFocus(Qt::TabFocusReason);
}

void SetupBox::contentFolderButton_Action()
{
    Dialogs::FileRequest request;
    request.folder = contentFolderTextField->text();
    const QString folder = Dialogs::instance().chooseFolder(this, request);
    // An empty answer leaves the field as it was.
    if (!folder.isEmpty())
        contentFolderTextField->setText(folder);
}

void SetupBox::prjFolderButton_Action()
{
    // Views the context's folder, which is what the disabled field shows.
    viewFolder(m_context.prjFolder);
}

void SetupBox::playlistFolderButton_Action()
{
    viewFolder(m_context.playlistFolder);
}

void SetupBox::okPushButton_Action()
{
    if (m_context.contentFolderStr)
        *m_context.contentFolderStr = contentFolderTextField->text();
    // Only OK writes back: the content folder when the context holds a string for it, and the
    // whole display list into the store list when there is one.
    if (ListBox *store = m_context.bcCodeStoreListbox)
        showCommandKeys(store, commandKeyRows(bcCodeDisplayListbox));
    done(Accepted);
}

void SetupBox::cancelPushButton_Action()
{
    done(Rejected);
}

void SetupBox::bcCodeDisplayListbox_Open()
{
    // Copies the store list's keys into the display list; edits stay there until OK.
    showCommandKeys(bcCodeDisplayListbox, commandKeyRows(m_context.bcCodeStoreListbox));
}

void SetupBox::bcCodeDisplayListbox_Change()
{
    // Without a selection the radios go off. With one they come on, the code field is emptied, and
    // the radio of the row's action is checked, or none for a number that is not positive.
    const int row = bcCodeDisplayListbox->listIndex();
    if (row < 0) {
        bcKayONOFF(false);
        return;
    }
    bcKayONOFF(true);
    bcCodeTextField->clear();
    const int action = commandKeyActionNumber(bcCodeDisplayListbox->cell(row, CommandKeyColumn::Action));
    if (action > 0)
        actionRadio(action)->setChecked(true);
    else
        uncheckActionRadios();
}

void SetupBox::bcCodeTextField_MouseDown()
{
    // A click into the code field starts a new key: the radios come on with none checked, and
    // bcKayONOFF clears keyOFF.
    bcKayONOFF(true);
    uncheckActionRadios();
}

void SetupBox::bcCodeTextField_KeyDown()
{
    addCommandKey();
}

void SetupBox::bcAddButton_Action()
{
    addCommandKey();
}

void SetupBox::bcRemoveButton_Action()
{
    const int row = bcCodeDisplayListbox->listIndex();
    if (bcCodeDisplayListbox->rowCount() > 0 && row >= 0) {
        // No row is selected afterwards (the view would select a neighbour by itself);
        // the selection change is handled as any other.
        {
            const QSignalBlocker blocker(bcCodeDisplayListbox);
            bcCodeDisplayListbox->removeRow(row);
            bcCodeDisplayListbox->setListIndex(-1);
        }
        // Run by hand, because the blocker held back the selection signal.
        bcCodeDisplayListbox_Change();
    }
}

void SetupBox::bcClearButton_Action()
{
    if (bcCodeDisplayListbox->rowCount() == 0)
        return;
    const bool hadSelection = bcCodeDisplayListbox->listIndex() >= 0;
    bcCodeDisplayListbox->deleteAllRows();
    // Emptying the list raises no selection change, so the handler is run by hand when a row had
    // been selected.
    if (hadSelection)
        bcCodeDisplayListbox_Change();
}

void SetupBox::actionRadio_MouseDown(int action)
{
    const int row = bcCodeDisplayListbox->listIndex();
    // With a row selected and no code typed, a click changes that row's action in the display
    // list; e.g. Pause on a selected row writes 3 into its hidden action column.
    if (row >= 0 && bcCodeTextField->text().isEmpty()) {
        bcCodeDisplayListbox->setCell(row, CommandKeyColumn::Action, QString::number(action));
        return;
    }
    *(m_context.keyNo ? m_context.keyNo : &m_keyNo) = QString::number(action);
    *(m_context.keyOFF ? m_context.keyOFF : &m_keyOFF) = true;
}

} // namespace marlow2
