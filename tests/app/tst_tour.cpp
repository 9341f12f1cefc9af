// A tour of the whole program on the guarded home (guardedhome.h), once for each series:
// every menu command, every toolbar button and every button of every page and Tools tab is
// pressed once by a click, each file dialog answered with a file or folder on the home, each
// box that opens closed by Escape, and the tour ends with File ▸ Quit. Each press shows what
// it does, as the tour knows it (effects()): the box or window it opens, by its title or
// text, the file it writes, the page it shows, the state it leaves its controls in. The
// guard fails the tour at any request that the GUI thread makes of the home while it does so.

#include "app/app.h"
#include "app/choosebox.h"
#include "app/menubar1.h"
#include "app/pages.h"
#include "app/toolbar1.h"
#include "app/window1.h"
#include "core/folders.h"
#include "guitestmain.h"
#include "hangwatchdog.h"
#include "network/devicemessages.h"
#include "schedule/schedulepage.h"
#include "ui/listbox.h"
#include "ui/mediumwait.h"
#include "ui/pagepanel.h"
#include "ui/scripteddialogs.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUdpSocket>
#include <QUrl>

#include <algorithm>

using namespace marlow2;

namespace {

// Answers every file dialog with a place on the home: a save gets a new name in the folder
// offered when it lies in the home (else in the work folder), an open the last file saved of
// its type (none: cancelled), a folder a new folder under the media folder. A question whose
// buttons hold "Don't Save" gets it, so that the tour's end quits; every other message gets
// its Escape button.
class TourDialogs : public ScriptedDialogs
{
public:
    int showMessage(QWidget *parent, const MessageRequest &request) override
    {
        const int dontSave = int(request.buttons.indexOf(QStringLiteral("Don't Save")));
        if (dontSave >= 0)
            setNextAnswer(dontSave + 1);
        return ScriptedDialogs::showMessage(parent, request);
    }

    QString chooseFile(QWidget *parent, FileMode mode, const FileRequest &request) override
    {
        ScriptedDialogs::chooseFile(parent, mode, request);
        const QStringList extensions = extensionsOf(request.filter);
        switch (mode) {
        case FileMode::Save: {
            // Within the home only: an export offers the root of the file system, which the
            // tours of the other series (other programs, at the same time) would share.
            const bool inHome = request.folder.startsWith(QDir::homePath() + u'/');
            const QString folder = inHome ? request.folder : folders::workFolder();
            QString name = QStringLiteral("tour%1").arg(++m_count);
            if (!request.documentFolder && !extensions.isEmpty())
                name += extensions.first();
            const QString path = folder + u'/' + name;
            m_saved.prepend(path);
            return path;
        }
        case FileMode::Open:
            for (const QString &path : std::as_const(m_saved)) {
                for (const QString &extension : extensions) {
                    if (path.endsWith(extension, Qt::CaseInsensitive))
                        return path;
                }
            }
            return {};
        case FileMode::Folder: {
            const QString path = test::GuardedHome::active()
                ? test::GuardedHome::mediaFolder() + QStringLiteral("/target%1").arg(++m_count)
                : QDir::homePath() + QStringLiteral("/target%1").arg(++m_count);
            test::TestSide side; // the operator made it beforehand
            QDir().mkpath(path);
            return path;
        }
        }
        return {};
    }

private:
    // ".pll" and ".PLL" of "Play List Files (*.pll *.PLL)".
    static QStringList extensionsOf(const QString &filter)
    {
        QStringList found;
        static const QRegularExpression pattern(QStringLiteral("\\*(\\.[A-Za-z0-9]+)"));
        for (auto it = pattern.globalMatch(filter); it.hasNext();)
            found.append(it.next().captured(1));
        return found;
    }

    int m_count = 0;
    QStringList m_saved;
};

// Closes each box that the program opens modally by Escape, as the operator would, so that
// the tour goes on.
class BoxCloser : public QObject
{
public:
    BoxCloser()
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // The wait for a medium ends by itself once the home answers: a loaded machine
            // shows it, and an Escape there would cancel the command the tour pressed.
            QWidget *box = QApplication::activeModalWidget();
            if (box && !QApplication::activePopupWidget()
                && box->objectName() != QLatin1String(kMediumWaitBoxName)) {
                if (box != m_last)
                    m_closed.append(box->windowTitle());
                m_last = box;
                QTest::keyClick(box, Qt::Key_Escape);
            }
        });
        m_timer.start();
    }

    // The titles of the boxes closed so far, each once.
    const QStringList &closed() const { return m_closed; }

private:
    QTimer m_timer;
    QStringList m_closed;
    QPointer<QWidget> m_last;
};

// What the operator sees of the program and what it left on the home, to be compared before
// and after a press: what the press did.
struct Look
{
    qsizetype dialogs = 0; // the dialogs service's boxes so far
    qsizetype closed = 0; // the boxes BoxCloser closed so far
    QStringList windows; // the titles of the windows shown
    QHash<QString, std::pair<qint64, qint64>> files; // below the home: size and modification time
    QString page; // the main page, and the Tools tab shown on it
    QString title; // the main window's
    QHash<QString, QString> controls; // the state of each named control of the main window
    int discoveries = 0; // the discovery requests sent so far
};

// Where the program sends its discovery requests, and how many came.
class DiscoveryListener
{
public:
    DiscoveryListener()
    {
        if (m_socket.bind(QHostAddress::LocalHost))
            qputenv("MARLOW2_DISCOVERY_TARGET", "127.0.0.1:" + QByteArray::number(m_socket.localPort()));
    }
    int requests()
    {
        while (m_socket.hasPendingDatagrams()) {
            QByteArray payload(int(qMax<qint64>(m_socket.pendingDatagramSize(), 0)), '\0');
            m_socket.readDatagram(payload.data(), payload.size());
            m_requests += network::isDiscoveryRequest(payload) ? 1 : 0;
        }
        return m_requests;
    }

private:
    QUdpSocket m_socket;
    int m_requests = 0;
};

// What each press of the tour does, by the name of what is pressed, where a series does
// otherwise by "series/name": each entry is a change the press makes ("what: which", * for
// any text), or, after "=", the state of a control that the press leaves (a radio button
// already on stays on).
const QHash<QString, QStringList> &effects()
{
    static const QHash<QString, QStringList> table {
        // The menus.
        { "SavePlaylist", { "wrote: Documents/Marlow2/PLL/*.pll", "title: *.pll - Marlow 2" } },
        { "SaveAsPlaylist", { "file dialog: Save Play List", "wrote: Documents/Marlow2/PLL/*.pll" } },
        { "ExportPlaylist", { "file dialog: Export *.pll As", "box: Export finished: 4 files written." } },
        { "ExportSchedule",
            { "box: Do you want to save the changes you made in the schedule playlist \"newprj.prj\" ?" } },
        { "ImportPlaylist",
            { "file dialog: Select a playlist file to import.",
                "box: The playlist ( *.pll ) is in the playlist folder already." } },
        { "ImportSchedule", { "file dialog: Select a schedule file to import." } },
        { "OpenPlaylist", { "file dialog: Open Play List", "=trackListbox: 2 rows" } },
        { "ToolsUSBUpdate", { "page: 2 USB Update" } },
        { "ToolsVIRIZUTool", { "page: 2 VIRIZU Tool" } },
        { "ToolsDatalogReader", { "page: 2 Datalog Reader" } },
        { "ToolsIPLocator", { "page: 2 IP Locator" } },
        { "ToolsZKRemote", { "page: 2 ZK Remote" } },
        { "ToolsOption", { "closed: Options - Marlow 2" } },
        { "AboutMarlow2", { "closed: About" } },
        { "AddNewPlaylist", { "title: newpll*.pll - Marlow 2", "trackListbox: 0 rows" } },
        { "SavePRJFile", { "file dialog: Save", "wrote: Documents/Marlow2/PRJ/*/SCHEDULE.INI" } },
        { "SaveAsPRJFile", { "file dialog: Save", "wrote: Documents/Marlow2/PRJ/*/SCHEDULE.INI" } },
        { "OpenPRJFile", { "file dialog: Open" } },
        { "AddOpenPlaylist", { "file dialog: Add Play List", "openPlayListBox: 2 rows" } },
        { "NewPRJFile", { "title: newprj.prj - Marlow 2", "schListbox: 0 rows" } },
        // The toolbar.
        { "editPlaylistItem", { "page: 0" } },
        { "scheduleItem", { "page: 1" } },
        { "toolsItem", { "page: 2 *" } },
        { "deployItem", { "page: 4" } },
        // The Playlist page.
        { "startTrackRadioButton", { "=startTrackRadioButton: on" } },
        { "repeatCheckBox", { "repeatCheckBox: on" } },
        { "sleepRadioButton", { "sleepRadioButton: on", "startTrackRadioButton: off" } },
        { "autoFilePreviewCheckBox", { "autoFilePreviewCheckBox: off" } },
        // The Schedule page.
        { "displayONRadioButton", { "displayONRadioButton: on" } },
        { "playlistFileRadioButton", { "=playlistFileRadioButton: on" } },
        { "displayOFFRadioButton", { "displayOFFRadioButton: on" } },
        { "UpDownArrows1/0", { "hText: *" } },
        { "UpDownArrows1/1", { "hText: *" } },
        { "weeklyRadioButton", { "weeklyRadioButton: on", "DateSelected: *" } },
        { "dailyRadioButton", { "dailyRadioButton: on", "DateSelected: \"Day\"" } },
        { "onceRadioButton", { "onceRadioButton: on", "DateSelected: *" } },
        { "monthlyRadioButton", { "monthlyRadioButton: on", "DateSelected: *" } },
        { "todayPushButton", { "DateSelected: *" } },
        { "addPushButton", { "schListbox: 2 rows" } },
        // The Tools tabs.
        { "RadioButton1", { "RadioButton1: on" } },
        { "RadioButton2", { "RadioButton2: on" } },
        { "RadioButton3", { "RadioButton3: on" } },
        { "RadioButton4", { "RadioButton4: on" } },
        { "RadioButton5", { "=RadioButton5: on" } },
        { "RadioButton6", { "RadioButton6: on" } },
        { "getDatalogCheckBox", { "getDatalogCheckBox: off" } },
        { "usbApplyButton", { "deployFileListbox: 1 rows" } },
        { "virizuApplyButton", { "deployFileListbox: 2 rows", "localPortListbox: 1 rows" } },
        { "OpenFileBtn", { "file dialog: Open Datalog File" } },
        { "dataButton", { "=PagePanel2: page 0" } },
        { "netFolderBtn", { "closed: Files Control - Marlow 2" } },
        { "FolderBtn", { "file dialog: Open Datalog Folder" } },
        { "discoverButton", { "discovery request sent" } },
        { "chrReturnCheckBox", { "chrReturnCheckBox: off" } },
        { "chrRadioButton", { "=chrRadioButton: on" } },
        { "hexRadioButton", { "hexRadioButton: on" } },
        { "connectButton", { "box: IP Address or Remote Port cannot be blank!" } },
        // The Player Files and Deploy pages.
        { "disconnectFTPButton", { "page: 4" } },
        { "toCFSDButton",
            { "file dialog: ",
                "box: Deploy this playlist files require 0 bytes of space.\nDo you want to proceed ?" } },
        { "kipra/toCFSDButton", { "file dialog: ", "box: No contents to deploy." } },
        { "toUSBDirveButton",
            { "file dialog: ",
                "box: Deploy this playlist files require 0 bytes of space.\nDo you want to proceed ?" } },
        { "kipra/toUSBDirveButton", { "file dialog: ", "box: No contents to deploy." } },
        { "toZKPlayButton", { "closed: Files Control - Marlow 2" } },
        { "toVIRizuButton", { "closed: Files Control - Marlow 2", "localPortListbox: * rows" } },
    };
    return table;
}

// Whether every effect expected shows: among the changes found, or (after "=") in the state
// of the controls now.
bool shows(const QStringList &expected, const QStringList &found, const Look &now)
{
    for (const QString &effect : expected) {
        const bool state = effect.startsWith(u'=');
        QStringList parts = (state ? effect.mid(1) : effect).split(u'*');
        for (QString &part : parts)
            part = QRegularExpression::escape(part);
        const QRegularExpression pattern(
            QRegularExpression::anchoredPattern(parts.join(QStringLiteral(".*"))),
            QRegularExpression::DotMatchesEverythingOption);
        QStringList among = found;
        if (state) {
            among.clear();
            for (auto it = now.controls.cbegin(); it != now.controls.cend(); ++it)
                among << it.key() + QStringLiteral(": ") + it.value();
        }
        if (among.indexOf(pattern) < 0)
            return false;
    }
    return true;
}

// The name a press is known by: the control's object name, else its text, else its place
// among its parent's buttons.
QString labelOf(const QObject *item)
{
    if (!item->objectName().isEmpty())
        return item->objectName();
    if (const auto *action = qobject_cast<const QAction *>(item); action && !action->text().isEmpty())
        return action->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(item); button && !button->text().isEmpty())
        return button->text();
    const QObject *parent = item->parent();
    const QList<QAbstractButton *> siblings = parent
        ? parent->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly)
        : QList<QAbstractButton *>();
    return (parent ? parent->objectName() : QString()) + u'/'
        + QString::number(
            siblings.indexOf(const_cast<QAbstractButton *>(qobject_cast<const QAbstractButton *>(item))));
}

Look lookAt(
    const Window1 *w, const ScriptedDialogs &dialogs, const BoxCloser &closer, DiscoveryListener &discovery)
{
    Look look;
    look.discoveries = discovery.requests();
    look.dialogs = dialogs.shown().size();
    look.closed = closer.closed().size();
    for (const QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window != w && !window->windowTitle().isEmpty())
            look.windows << window->windowTitle();
    }
    const QString home = QDir::homePath();
    for (QDirIterator it(home, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
         it.hasNext();) {
        const QFileInfo file = it.nextFileInfo();
        look.files.insert(
            file.filePath().mid(home.size() + 1), { file.size(), file.lastModified().toMSecsSinceEpoch() });
    }
    look.page = QString::number(w->MainPage());
    if (w->MainPage() == MainPage::Tools)
        look.page += QStringLiteral(" ") + w->toolsPanel()->tabBar()->tabText(w->toolsPanel()->currentIndex());
    look.title = w->windowTitle();
    for (const QAbstractButton *button : w->findChildren<QAbstractButton *>()) {
        if (button->isCheckable() && !button->objectName().isEmpty())
            look.controls.insert(
                button->objectName(), button->isChecked() ? QStringLiteral("on") : QStringLiteral("off"));
    }
    for (const QLineEdit *line : w->findChildren<QLineEdit *>()) {
        if (!line->objectName().isEmpty())
            look.controls.insert(line->objectName(), QStringLiteral("\"") + line->text() + u'"');
    }
    for (const ListBox *list : w->findChildren<ListBox *>()) {
        if (!list->objectName().isEmpty())
            look.controls.insert(list->objectName(), QStringLiteral("%1 rows").arg(list->rowCount()));
    }
    for (const PagePanel *panel : w->findChildren<PagePanel *>()) {
        if (!panel->objectName().isEmpty())
            look.controls.insert(panel->objectName(), QStringLiteral("page %1").arg(panel->currentIndex()));
    }
    for (const QLabel *label : w->findChildren<QLabel *>()) {
        if (!label->objectName().isEmpty())
            look.controls.insert(label->objectName(),
                label->isVisibleTo(w) ? QStringLiteral("shown") : QStringLiteral("hidden"));
    }
    return look;
}

// What changed from before to now, each as "what: which".
QStringList changes(
    const Look &before, const Look &now, const ScriptedDialogs &dialogs, const BoxCloser &closer)
{
    QStringList found;
    for (qsizetype i = before.dialogs; i < dialogs.shown().size(); ++i) {
        const ScriptedDialogs::Shown &shown = dialogs.shown().at(i);
        found << (shown.kind == ScriptedDialogs::Shown::File ? QStringLiteral("file dialog: ") + shown.title
                                                             : QStringLiteral("box: ") + shown.text);
    }
    for (qsizetype i = before.closed; i < closer.closed().size(); ++i)
        found << QStringLiteral("closed: ") + closer.closed().at(i);
    for (const QString &title : now.windows) {
        if (!before.windows.contains(title))
            found << QStringLiteral("window: ") + title;
    }
    for (auto it = now.files.cbegin(); it != now.files.cend(); ++it) {
        if (before.files.value(it.key(), { -1, -1 }) != it.value())
            found << QStringLiteral("wrote: ") + it.key();
    }
    for (auto it = before.files.cbegin(); it != before.files.cend(); ++it) {
        if (!now.files.contains(it.key()))
            found << QStringLiteral("removed: ") + it.key();
    }
    if (now.page != before.page)
        found << QStringLiteral("page: ") + now.page;
    if (now.title != before.title)
        found << QStringLiteral("title: ") + now.title;
    if (now.discoveries > before.discoveries)
        found << QStringLiteral("discovery request sent");
    for (auto it = now.controls.cbegin(); it != now.controls.cend(); ++it) {
        if (before.controls.value(it.key()) != it.value())
            found << it.key() + QStringLiteral(": ") + it.value();
    }
    return found;
}

// Opens menu from the menu bar with the mouse and clicks item when the menu shows it enabled;
// closes the menu by Escape when it does not. True when the item was clicked.
bool clickMenuItem(MenuBar1 *bar, QMenu *menu, QAction *item)
{
    if (!menu->menuAction()->isEnabled())
        return false;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); })) {
        qInfo("menu %s not shown for %s", qPrintable(menu->objectName()), qPrintable(item->objectName()));
        return false;
    }
    if (!item->isEnabled()) {
        QTest::keyClick(menu, Qt::Key_Escape);
        return false;
    }
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
    return true;
}

// Lets what a press started come to its end: the event loop turns until the program has
// no box open for a while.
void settle()
{
    QElapsedTimer clock;
    clock.start();
    for (int quiet = 0; quiet < 5;) {
        QTest::qWait(20);
        quiet = QApplication::activeModalWidget() || QApplication::activePopupWidget() ? 0 : quiet + 1;
    }
    if (clock.elapsed() > 1000)
        qInfo("settled after %lld ms", qlonglong(clock.elapsed()));
}

// Where a click presses button: a radio button or a check box takes a click on its mark and
// its text only, which may end well before the middle of its width.
QPoint clickPoint(QAbstractButton *button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    if (qobject_cast<QRadioButton *>(button))
        return button->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, button).center();
    if (qobject_cast<QCheckBox *>(button))
        return button->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, button).center();
    return button->rect().center();
}

// The buttons a click reaches on the page or tab shown now.
QList<QAbstractButton *> pressableButtons(QWidget *page)
{
    QList<QAbstractButton *> buttons;
    for (QAbstractButton *button : page->findChildren<QAbstractButton *>()) {
        if (button->isVisible() && button->isEnabled() && !qobject_cast<QTabWidget *>(button->parentWidget()))
            buttons.append(button);
    }
    return buttons;
}

} // namespace

class TestTour : public QObject
{
    Q_OBJECT
    QString m_movie, m_picture;

private Q_SLOTS:
    void initTestCase()
    {
        const QString media = test::GuardedHome::active() ? test::GuardedHome::mediaFolder() : QDir::homePath();
        m_movie = media + QStringLiteral("/tour1.mpg");
        m_picture = media + QStringLiteral("/tour2.jpg");
        QFile movie(m_movie);
        QVERIFY(movie.open(QIODevice::WriteOnly));
        movie.write(QByteArray(4096, 'm'));
        movie.close();
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(m_picture, "JPG"));
    }

    // One series a test function, which CTest runs as a program of its own (PARTS).
    void kipra() { tour(QStringLiteral("kipraButton")); }
    void lurna() { tour(QStringLiteral("lurnaButton")); }
    void nerka() { tour(QStringLiteral("nerkaButton")); }
    void rokta() { tour(QStringLiteral("roktaButton")); }

private:
    void tour(const QString &seriesButton)
    {
        MARLOW2_NEEDS_GUARDED_HOME();
        const test::HangWatchdog watchdog(std::chrono::seconds(150), "the tour");
        TourDialogs dialogs;
        DiscoveryListener discovery;
        App app;
        // Started from the event loop, as from a desktop's launcher, so that the guard sees
        // the start-up too.
        bool started = false;
        QTimer::singleShot(0, &app, [&] {
            app.start();
            started = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(started, 30000);
        BoxCloser closer;
        QTest::mouseClick(app.chooseBox()->findChild<QPushButton *>(seriesButton), Qt::LeftButton);
        settle();
        Window1 *w = app.window1();
        QVERIFY(w->isVisible());

        // Two tracks from the media folder dropped on the track list, as from a file manager.
        QMimeData mime;
        mime.setUrls({ QUrl::fromLocalFile(m_movie), QUrl::fromLocalFile(m_picture) });
        QWidget *tracks = w->trackListbox()->viewport();
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tracks, &enter);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tracks, &drop);
        QTRY_COMPARE(w->trackListbox()->rowCount(), 2);

        // The playlist saved, and played by a daily task of the schedule, so that the
        // schedule's own commands have a task to save.
        app.runCommand(QStringLiteral("SaveAsPlaylist"));
        QTRY_VERIFY_WITH_TIMEOUT(w->windowTitle().startsWith(QLatin1String("tour")), 30000);
        settle();
        SchedulePage *schedule = w->schedulePage();
        w->setMainPage(MainPage::Schedule);
        settle();
        app.runCommand(QStringLiteral("AddOpenPlaylist"));
        QTRY_COMPARE_WITH_TIMEOUT(schedule->openPlayListBox->rowCount(), 1, 30000);
        settle();
        QTest::mouseClick(schedule->dailyRadioButton, Qt::LeftButton);
        QTest::mouseClick(schedule->openPlayListBox->viewport(), Qt::LeftButton, {},
            schedule->openPlayListBox->visualItemRect(schedule->openPlayListBox->row(0)).center());
        schedule->hText->setText(QStringLiteral("8"));
        QTest::mouseClick(schedule->addPushButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(schedule->schListbox()->rowCount(), 1, 30000);
        settle();

        // The menus' commands on each page, each once: the saves first, while there is
        // something to save, the new documents last; Quit at the end.
        MenuBar1 *menus = app.menuBar1();
        QStringList pressed;
        // Each press is followed until what it does shows (effects()), then until it has come
        // to its end.
        const QString series = seriesButton.chopped(int(qstrlen("Button")));
        QStringList unknown; // presses of no known effect
        Look before;
        const auto aim = [&] { before = lookAt(w, dialogs, closer, discovery); };
        const auto did = [&](const QString &label) {
            pressed.append(label);
            const QStringList expected = effects().value(series + u'/' + label, effects().value(label));
            QStringList found;
            const auto shown = [&] {
                const Look now = lookAt(w, dialogs, closer, discovery);
                found = changes(before, now, dialogs, closer);
                return shows(expected, found, now);
            };
            if (expected.isEmpty())
                unknown << label;
            else if (!QTest::qWaitFor(shown, 30000))
                QFAIL(qPrintable(
                    QStringLiteral("%1 did not show %2; it showed %3")
                        .arg(label, expected.join(QStringLiteral(", ")), found.join(QStringLiteral(", ")))));
            settle();
        };
        auto rank = [](const QString &name) {
            return name.contains(QLatin1String("Save")) ? 0 : name.startsWith(QLatin1String("New")) || name.startsWith(QLatin1String("AddNew")) ? 2 : 1;
        };
        for (int page : { MainPage::Playlist, MainPage::Schedule, MainPage::Tools, MainPage::PlayerFiles,
                 MainPage::Deploy }) {
            w->setMainPage(page);
            settle();
            QList<std::pair<QMenu *, QAction *>> items;
            for (const QString &menuName : menus->menuNames()) {
                QMenu *menu = menus->menu(menuName);
                for (QAction *item : menu->actions()) {
                    if (!item->isSeparator() && item->objectName() != QLatin1String("FileQuit")
                        && !pressed.contains(item->objectName()))
                        items.append({ menu, item });
                }
            }
            std::stable_sort(items.begin(), items.end(), [&](const auto &a, const auto &b) {
                return rank(a.second->objectName()) < rank(b.second->objectName());
            });
            for (const auto &[menu, item] : items) {
                if (w->MainPage() != page) {
                    w->setMainPage(page);
                    settle();
                }
                aim();
                if (clickMenuItem(menus, menu, item))
                    did(labelOf(item));
                if (QTest::currentTestFailed())
                    return;
                settle();
            }
        }
        QVERIFY(!pressed.isEmpty());

        // The toolbar's buttons.
        for (int i = 0; i < w->toolbar()->count(); ++i) {
            QAction *item = w->toolbar()->item(i);
            QWidget *button = item ? w->toolbar()->widgetForAction(item) : nullptr;
            if (!button || !button->isVisible() || !item->isEnabled() || item->isSeparator())
                continue;
            aim();
            QTest::mouseClick(button, Qt::LeftButton);
            did(labelOf(item));
            if (QTest::currentTestFailed())
                return;
        }

        // Every page's buttons, and every Tools tab's.
        for (int page : { MainPage::Playlist, MainPage::Schedule, MainPage::Tools, MainPage::PlayerFiles,
                 MainPage::Deploy }) {
            w->setMainPage(page);
            settle();
            const int tabs = page == MainPage::Tools ? w->toolsPanel()->count() : 1;
            for (int tab = 0; tab < tabs; ++tab) {
                if (page == MainPage::Tools) {
                    w->setToolsTab(tab);
                    settle();
                }
                QWidget *shown = page == MainPage::Tools ? w->toolsTab(tab) : w->page(page);
                const QList<QAbstractButton *> buttons = pressableButtons(shown);
                QList<QPointer<QAbstractButton>> guarded(buttons.cbegin(), buttons.cend());
                for (const QPointer<QAbstractButton> &button : guarded) {
                    if (!button || !button->isVisible() || !button->isEnabled() || w->MainPage() != page)
                        continue;
                    const QString label = labelOf(button);
                    // The arrows step the time field that has the keyboard; Today shows what
                    // it does once another day is picked.
                    if (label.startsWith(QLatin1String("UpDownArrows1/"))) {
                        w->activateWindow();
                        QVERIFY(QTest::qWaitForWindowActive(w));
                        QTest::mouseClick(schedule->hText, Qt::LeftButton);
                        QTRY_VERIFY(schedule->hText->hasFocus());
                    }
                    if (label == QLatin1String("todayPushButton"))
                        schedule->gtCalendar1_DateSelected(
                            QDateTime(QDate::currentDate().addDays(40), QTime(12, 0)));
                    aim();
                    QTest::mouseClick(button, Qt::LeftButton, {}, clickPoint(button));
                    did(label);
                    if (QTest::currentTestFailed())
                        return;
                }
            }
        }

        QStringList boxes;
        for (const ScriptedDialogs::Shown &shown : dialogs.shown())
            boxes.append(shown.kind == ScriptedDialogs::Shown::File ? QStringLiteral("[file] ") + shown.title : shown.text);
        qInfo("%lld pressed: %s", qlonglong(pressed.size()), qPrintable(pressed.join(QStringLiteral(", "))));
        qInfo("%lld boxes: %s", qlonglong(boxes.size()), qPrintable(boxes.join(QStringLiteral(" | "))));
        QCOMPARE(unknown, QStringList());

        // File ▸ Quit, every save question answered Don't Save: the options are written, the
        // windows close and the program quits.
        const QString options = folders::optionsFilePath();
        QFile::remove(options);
        QVERIFY(clickMenuItem(menus, menus->menu(QStringLiteral("FileMenu")), menus->item(QStringLiteral("FileQuit"))));
        QTRY_VERIFY_WITH_TIMEOUT(app.quitRequested(), 60000);
        QVERIFY(QFileInfo(options).size() > 0);
        QVERIFY(!w->isVisible());
    }
};

MARLOW2_GUI_TEST_MAIN(TestTour)
#include "tst_tour.moc"
