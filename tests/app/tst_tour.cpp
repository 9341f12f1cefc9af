// A tour of the whole program on the guarded home (guardedhome.h), once for each series:
// every menu command, every toolbar button and every button of every page and Tools tab is
// pressed once by a click, each file dialog answered with a file or folder on the home, each
// box that opens closed by Escape, and the tour ends with File ▸ Quit. The guard fails the
// tour at any request that the GUI thread makes of the home while it does so.

#include "app/app.h"
#include "app/choosebox.h"
#include "app/menubar1.h"
#include "app/pages.h"
#include "app/toolbar1.h"
#include "app/window1.h"
#include "core/folders.h"
#include "schedule/schedulepage.h"
#include "guitestmain.h"
#include "hangwatchdog.h"
#include "ui/listbox.h"
#include "ui/mediumwait.h"
#include "ui/pagepanel.h"
#include "ui/scripteddialogs.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QImage>
#include <QMimeData>
#include <QUrl>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

using namespace marlow2;

namespace {

// Answers every file dialog with a place on the home: a save gets a new name in the folder
// offered (or the work folder), an open the last file saved of its type (none: cancelled), a
// folder a new folder under the media folder. A question whose buttons hold "Don't Save" gets
// it, so that the tour's end quits; every other message gets its Escape button.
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
            const QString folder = request.folder.isEmpty() ? folders::workFolder() : request.folder;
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
        connect(&m_timer, &QTimer::timeout, this, [] {
            // The wait for a medium ends by itself once the home answers: a loaded machine
            // shows it, and an Escape there would cancel the command the tour pressed.
            QWidget *box = QApplication::activeModalWidget();
            if (box && !QApplication::activePopupWidget() && box->objectName() != QLatin1String(kMediumWaitBoxName))
                QTest::keyClick(box, Qt::Key_Escape);
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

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
        QWidget *tracks = w->trackListbox->viewport();
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tracks, &enter);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tracks, &drop);
        QTRY_COMPARE(w->trackListbox->rowCount(), 2);

        // The playlist saved, and played by a daily task of the schedule, so that the
        // schedule's own commands have a task to save.
        app.runCommand(QStringLiteral("SaveAsPlaylist"));
        settle();
        SchedulePage *schedule = w->schedulePage();
        w->setMainPage(MainPage::Schedule);
        settle();
        app.runCommand(QStringLiteral("AddOpenPlaylist"));
        settle();
        QCOMPARE(schedule->openPlayListBox->rowCount(), 1);
        QTest::mouseClick(schedule->dailyRadioButton, Qt::LeftButton);
        QTest::mouseClick(schedule->openPlayListBox->viewport(), Qt::LeftButton, {},
            schedule->openPlayListBox->visualItemRect(schedule->openPlayListBox->row(0)).center());
        schedule->hText->setText(QStringLiteral("8"));
        QTest::mouseClick(schedule->addPushButton, Qt::LeftButton);
        settle();
        QCOMPARE(schedule->schListbox()->rowCount(), 1);

        // The menus' commands on each page, each once: the saves first, while there is
        // something to save, the new documents last; Quit at the end.
        MenuBar1 *menus = app.menuBar1();
        QStringList pressed;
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
                if (clickMenuItem(menus, menu, item))
                    pressed.append(item->objectName());
                settle();
            }
        }
        QVERIFY(!pressed.isEmpty());

        // The toolbar's buttons.
        for (int i = 0; i < w->Toolbar1->count(); ++i) {
            QAction *item = w->Toolbar1->item(i);
            QWidget *button = item ? w->Toolbar1->widgetForAction(item) : nullptr;
            if (!button || !button->isVisible() || !item->isEnabled())
                continue;
            QTest::mouseClick(button, Qt::LeftButton);
            settle();
            pressed.append(item->objectName().isEmpty() ? item->text() : item->objectName());
        }

        // Every page's buttons, and every Tools tab's.
        for (int page : { MainPage::Playlist, MainPage::Schedule, MainPage::Tools, MainPage::PlayerFiles,
                 MainPage::Deploy }) {
            w->setMainPage(page);
            settle();
            const int tabs = page == MainPage::Tools ? w->TabPanel2->count() : 1;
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
                    const QString label = button->objectName().isEmpty() ? button->text() : button->objectName();
                    QTest::mouseClick(button, Qt::LeftButton);
                    settle();
                    pressed.append(label);
                }
            }
        }

        QStringList boxes;
        for (const ScriptedDialogs::Shown &shown : dialogs.shown())
            boxes.append(shown.kind == ScriptedDialogs::Shown::File ? QStringLiteral("[file] ") + shown.title : shown.text);
        qInfo("%lld pressed: %s", qlonglong(pressed.size()), qPrintable(pressed.join(QStringLiteral(", "))));
        qInfo("%lld boxes: %s", qlonglong(boxes.size()), qPrintable(boxes.join(QStringLiteral(" | "))));

        // File ▸ Quit, every save question answered Don't Save.
        QVERIFY(clickMenuItem(menus, menus->menu(QStringLiteral("FileMenu")), menus->item(QStringLiteral("FileQuit"))));
        QTRY_VERIFY_WITH_TIMEOUT(app.quitRequested(), 60000);
    }
};

MARLOW2_GUI_TEST_MAIN(TestTour)
#include "tst_tour.moc"
