// The application shell: start-up, the series chooser, the main window frame, the menus
// and their enabling, the options file at start and close, the About box.

#include "app/aboutbox.h"
#include "app/app.h"
#include "app/choosebox.h"
#include "app/menubar1.h"
#include "app/window1.h"
#include "core/folders.h"
#include "core/mediumtask.h"
#include "datalog/datalogpage.h"
#include "deploy/deploypage.h"
#include "guitestmain.h"
#include "loophold.h"
#include "playerconfig/usbupdatetab.h"
#include "playerconfig/virizutab.h"
#include "playerfiles/playerfilespage.h"
#include "playlist/playlistpage.h"
#include "project/filestream.h"
#include "project/options.h"
#include "schedule/schedulepage.h"
#include "testmount.h"
#include "ui/mediumwait.h"
#include "ui/scripteddialogs.h"
#include "network/devicetools.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace marlow2;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The options file's records, through the serializer.
FileStream readRecords(const QString &path)
{
    FileStream fs;
    fs.parseData(QString::fromUtf8(readFile(path)));
    return fs;
}

} // namespace

class TestApp : public QObject
{
    Q_OBJECT
private:
    ScriptedDialogs *m_dialogs = nullptr;

private Q_SLOTS:
    void init()
    {
        m_dialogs = new ScriptedDialogs;
        QDir(folders::optionsFolder()).removeRecursively();
        QDir(folders::workFolder()).removeRecursively();
    }

    void cleanup()
    {
        QVERIFY(!App::instance());
        delete m_dialogs;
        m_dialogs = nullptr;
    }

    // A home whose Documents stop answering as the program starts (a home on a share): the
    // start-up's one wait for the home shows "Waiting for …" over the chooser, Escape ends it,
    // and the program goes on without the work folder and the options file, which is then
    // neither read nor written at Quit. The GUI thread never reaches the medium.
    void startUpOnAHomeThatDoesNotAnswer()
    {
        QByteArray why;
        if (!test::canMountFuse(&why))
            QSKIP(why.constData());
        QTemporaryDir backing;
        test::TestMount documents(backing.path(), folders::documentsFolder());
        QVERIFY2(documents.mounted(), documents.reason().constData());
        documents.setGuardTime(10000);
        documents.hold();
        {
            App app;
            bool started = false;
            QString waitText;
            QTimer escaper;
            QObject::connect(&escaper, &QTimer::timeout, [&] {
                for (QWidget *widget : QApplication::topLevelWidgets()) {
                    if (widget->objectName() == QLatin1String(kMediumWaitBoxName) && widget->isVisible()
                        && documents.heldCount() > 0) {
                        if (QLabel *label = widget->findChild<QLabel *>())
                            waitText = label->text();
                        QTest::keyClick(widget, Qt::Key_Escape);
                    }
                }
            });
            escaper.start(10);
            const test::LoopHold loopHold;
            QTimer::singleShot(0, &app, [&] {
                app.start();
                started = true;
            });
            QTRY_VERIFY_WITH_TIMEOUT(started, 20000);
            escaper.stop();
            qInfo("longest hold of the event loop: start-up %lld ms", loopHold.longestMs());
            QCOMPARE(waitText, QStringLiteral("Waiting for ") + folders::workFolder() + QStringLiteral(" \u2026"));
            QCOMPARE(m_dialogs->texts().value(0),
                QStringLiteral("The medium of ") + folders::workFolder() + QStringLiteral(" did not answer."));
            QVERIFY(!documents.overheld());
            QCOMPARE(documents.makerThreadRequests(), 0);
            Window1 *w = app.window1();
            QVERIFY(w->optionsUnreadable());
            QVERIFY(w->workFolderProblem().isEmpty());
            QTest::mouseClick(app.chooseBox()->kipraButton, Qt::LeftButton);
            QVERIFY(w->isVisible());
            documents.release();
            QVERIFY(w->close());
            QVERIFY(app.quitRequested());
        }
        QVERIFY(!QFile::exists(folders::optionsFilePath()));
        QCOMPARE(documents.makerThreadRequests(), 0);
    }

    void seriesChoice_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("flag");
        QTest::addColumn<QString>("headed");
        QTest::addColumn<QString>("playerText");
        QTest::addColumn<QString>("playerLabel");
        QTest::addColumn<int>("series");
        QTest::newRow("Kipra") << "kipraButton" << 0 << ""
                               << "Player : Kipra Series"
                               << "Player: Kipra" << int(PlayerSeries::Kipra);
        QTest::newRow("Lurna") << "lurnaButton" << 1 << ""
                               << "Player : Lurna Series"
                               << "Player: Lurna" << int(PlayerSeries::Lurna);
        QTest::newRow("Nerka") << "nerkaButton" << 2 << ""
                               << "Player : Nerka Series"
                               << "Player: Nerka" << int(PlayerSeries::Nerka);
        QTest::newRow("Rokta") << "roktaButton" << 3 << "ZKCMD"
                               << "Player : Rokta Series"
                               << "Player: Rokta" << int(PlayerSeries::Rokta);
    }

    void seriesChoice()
    {
        QFETCH(QString, button);
        QFETCH(int, flag);
        QFETCH(QString, headed);
        QFETCH(QString, playerText);
        QFETCH(QString, playerLabel);
        QFETCH(int, series);

        App app;
        Window1 *w = app.window1();
        QLabel label(QStringLiteral("Player: Rokta"));
        w->deviceTools()->playerLabel = &label;
        QList<int> rulesRun;
        w->addSeriesRule([&](PlayerSeries s) { rulesRun.append(int(s)); });
        app.start();
        ChooseBox *box = app.chooseBox();
        QVERIFY(box->isVisible());
        QCOMPARE(w->playerTextLabel()->text(), QStringLiteral("Player :"));
        QVERIFY(rulesRun.isEmpty());

        QTest::mouseClick(box->findChild<QPushButton *>(button), Qt::LeftButton);

        const QList<bool> flags { box->kiprabol, box->lurnabol, box->nerkaBol, box->roktaBol };
        QCOMPARE(flags.count(true), 1);
        QVERIFY(flags.at(flag));
        QCOMPARE(w->networkState().headed, headed);
        QCOMPARE(w->playerTextLabel()->text(), playerText);
        QCOMPARE(label.text(), playerLabel);
        QCOMPARE(rulesRun, QList<int> { series });
        QVERIFY(!box->isVisible());

        // The choice holds for the whole run.
        const QString other = button == QLatin1String("kipraButton") ? QStringLiteral("roktaButton")
                                                                     : QStringLiteral("kipraButton");
        box->findChild<QPushButton *>(other)->click();
        QCOMPARE((QList<bool> { box->kiprabol, box->lurnabol, box->nerkaBol, box->roktaBol }), flags);
        QCOMPARE(rulesRun.size(), 1);
        w->deviceTools()->playerLabel = nullptr;
    }

    void chooserHover()
    {
        App app;
        app.start();
        ChooseBox *box = app.chooseBox();
        auto move = [](QWidget *w) {
            QMouseEvent e(QEvent::MouseMove, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(w, &e);
        };
        QCOMPARE(box->canvasPicture(), QStringLiteral("marlowLogo100.png"));
        QVERIFY(!box->Canvas1->pixmap().isNull());
        move(box->kipraButton);
        QCOMPARE(box->canvasPicture(), QStringLiteral("Tarkel.png"));
        const qint64 shown = box->Canvas1->pixmap().cacheKey();
        move(box->kipraButton);
        QCOMPARE(box->Canvas1->pixmap().cacheKey(), shown);
        move(box->roktaButton);
        QCOMPARE(box->canvasPicture(), QStringLiteral("Rokta.png"));
        move(box); // the empty area of the chooser keeps the picture
        QCOMPARE(box->canvasPicture(), QStringLiteral("Rokta.png"));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(box, &leave);
        QCOMPARE(box->canvasPicture(), QStringLiteral("marlowLogo100.png"));
        box->lurnaButton->click();
    }

    // The chooser is painted before the main window is built behind it. Once every window
    // of the start-up has come up, the active window is the About box when it is shown at
    // start-up, else the chooser over the main window.
    void chooserPaintedFirst_data()
    {
        QTest::addColumn<bool>("aboutAtStart");
        QTest::newRow("About box at start-up") << true;
        QTest::newRow("no About box") << false;
    }
    void chooserPaintedFirst()
    {
        QFETCH(bool, aboutAtStart);
        if (!aboutAtStart) {
            Options options;
            options.showAbortBool = false;
            QVERIFY(writeOptions(folders::optionsFilePath(), options));
        }
        struct PaintWatch : QObject
        {
            App *app = nullptr;
            int chooserPaints = 0;
            bool mainWindowAtFirstPaint = true;
            bool menuBarAtFirstPaint = true;
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                if (event->type() == QEvent::Paint && qobject_cast<ChooseBox *>(watched)) {
                    if (chooserPaints++ == 0) {
                        mainWindowAtFirstPaint = app->hasWindow1();
                        menuBarAtFirstPaint = app->hasMenuBar1();
                    }
                }
                return false;
            }
        } watch;
        App app;
        watch.app = &app;
        qApp->installEventFilter(&watch);
        app.start();
        qApp->removeEventFilter(&watch);
        QVERIFY(watch.chooserPaints > 0);
        QVERIFY(!watch.mainWindowAtFirstPaint);
        // The menu bar belongs to the main window: it is made with it, after the chooser.
        QVERIFY(!watch.menuBarAtFirstPaint);
        QVERIFY(app.hasMenuBar1());
        QCOMPARE(app.window1()->menuBar(), app.menuBar1());
        QVERIFY(app.window1()->isVisible());
        QVERIFY(app.chooseBox()->isVisible());
        QCOMPARE(app.hasAboutBox() && app.aboutBox()->isVisible(), aboutAtStart);
        QWidget *expected = aboutAtStart ? static_cast<QWidget *>(app.aboutBox()) : app.chooseBox();
        QTRY_COMPARE(QApplication::activeWindow(), expected);
        // The state lasts: every activation the start-up asked for has been handled.
        QCoreApplication::processEvents();
        QCOMPARE(QApplication::activeWindow(), expected);
    }

    // The main window's first paint does not wait for the Deploy and player-file pages,
    // which it does not show: the start-up builds them just after it. When the start-up
    // ends the window is whole: both pages are wired in, their start-up step has run (a
    // staging folder an earlier run left behind is gone), and their controls stand where
    // they stand in a window built whole at the same size.
    void pagesOutOfSightFollowTheFirstPaint()
    {
        const QString leftOver = folders::tempFolder() + QStringLiteral("/left over");
        QVERIFY(QDir().mkpath(leftOver));
        struct PaintWatch : QObject
        {
            int paints = 0;
            bool deployAtFirstPaint = true;
            bool playerFilesAtFirstPaint = true;
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                auto *window = qobject_cast<Window1 *>(watched);
                if (window && event->type() == QEvent::Paint && paints++ == 0) {
                    deployAtFirstPaint = window->findChild<DeployPage *>() != nullptr;
                    playerFilesAtFirstPaint = window->findChild<PlayerFilesPage *>() != nullptr;
                }
                return false;
            }
        } watch;
        // Where each named control of the two pages stands, and whether it shows.
        using Layout = QMap<QString, std::pair<QRect, bool>>;
        auto layoutOf = [](Window1 *window) {
            Layout layout;
            for (const int mainPage : { MainPage::Deploy, MainPage::PlayerFiles }) {
                window->setMainPage(mainPage);
                for (QWidget *control : window->page(mainPage)->findChildren<QWidget *>()) {
                    const QString name = control->objectName();
                    if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")))
                        layout.insert(name, { control->geometry(), control->isVisibleTo(window) });
                }
            }
            return layout;
        };
        Layout started;
        QSize size;
        {
            App app;
            qApp->installEventFilter(&watch);
            app.start();
            qApp->removeEventFilter(&watch);
            QVERIFY(watch.paints > 0);
            QVERIFY(!watch.deployAtFirstPaint);
            QVERIFY(!watch.playerFilesAtFirstPaint);

            Window1 *w = app.window1();
            QVERIFY(w->findChild<DeployPage *>());
            QVERIFY(w->findChild<PlayerFilesPage *>());
            QVERIFY(w->shellHooks().deployProcessing);
            QVERIFY(w->shellHooks().openConnectWinFor);
            QVERIFY(w->playlistPage()->links().AllListboxListCount);
            QTRY_VERIFY(!QFileInfo::exists(leftOver)); // removed off the GUI thread
            size = w->size();
            started = layoutOf(w);
        }
        App whole;
        Window1 *reference = whole.window1();
        reference->resize(size);
        reference->show();
        QVERIFY(QTest::qWaitForWindowExposed(reference));
        const Layout expected = layoutOf(reference);
        QVERIFY(expected.size() > 20);
        QCOMPARE(started.keys(), expected.keys());
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            const auto &[geometry, shown] = started.value(it.key());
            QVERIFY2(geometry == it->first && shown == it->second,
                qPrintable(QStringLiteral("%1: at %2,%3 %4x%5%6, in a window built whole at %7,%8 %9x%10%11")
                               .arg(it.key())
                               .arg(geometry.x())
                               .arg(geometry.y())
                               .arg(geometry.width())
                               .arg(geometry.height())
                               .arg(shown ? QString() : QStringLiteral(" hidden"))
                               .arg(it->first.x())
                               .arg(it->first.y())
                               .arg(it->first.width())
                               .arg(it->first.height())
                               .arg(it->second ? QString() : QStringLiteral(" hidden"))));
        }
    }

    // The multimedia and printing libraries are not part of the start-up: the movie
    // preview and the chart's printing load them, with their modules, at their first use.
    void startsWithoutTheMultimediaAndPrintingLibraries()
    {
        App app;
        app.start();
        QVERIFY(app.window1()->isVisible());
        QVERIFY(app.chooseBox()->isVisible());
        QCoreApplication::processEvents();
        const QByteArray maps = readFile(QStringLiteral("/proc/self/maps"));
        QVERIFY(!maps.isEmpty());
        QVERIFY2(!maps.contains("libQt6Multimedia"), "the multimedia libraries were loaded");
        QVERIFY2(!maps.contains("libmarlow2_movie"), "the movie module was loaded");
        QVERIFY2(!maps.contains("libQt6PrintSupport"), "the printing library was loaded");
        QVERIFY2(!maps.contains("libmarlow2_print"), "the printing module was loaded");
    }

    void mainWindowAfterChoice()
    {
        App app;
        app.start();
        Window1 *w = app.window1();
        QVERIFY(w->isVisible());
        app.chooseBox()->nerkaButton->click();
        QCOMPARE(w->windowTitle(), QStringLiteral("newpll1.pll - Marlow 2"));
        QCOMPARE(w->width(), 1000);
        QCOMPARE(w->frame()->width(), 1000);
        QCOMPARE(w->frame()->minimumWidth(), 1000);
        QCOMPARE(w->frame()->minimumHeight(), 600);
        QCOMPARE(w->frame()->height(), 600);
        QCOMPARE(w->pagePanel()->count(), 5);
        QCOMPARE(w->MainPage(), 0);
        QCOMPARE(w->toolsPanel()->count(), 5);
        // The page panel follows the window's edges: 889 wide at 900, so 989 at 1000.
        QCOMPARE(w->pagePanel()->geometry(), QRect(6, 8, 989, 568));
        QCOMPARE(w->playerTextLabel()->geometry().topLeft(), QPoint(846, 581));
        // The untitled playlist's row exists from the start.
        QCOMPARE(w->storePlaylistListbox()->rowCount(), 1);
        QCOMPARE(w->storePlaylistListbox()->cell(0, 0), QStringLiteral("newpll1.pll"));
        QCOMPARE(app.pllHeader, QStringLiteral("newpll1.pll"));
        QCOMPARE(app.pn, 1);
        QStringList menus;
        for (QAction *a : w->menuBar()->actions())
            menus.append(a->text());
        QCOMPARE(menus, (QStringList { "&File", "&Playlist", "&Schedule", "&Tools", "&Help" }));
    }

    void chooserRefusesToCloseBeforeAChoice()
    {
        App app;
        app.start();
        ChooseBox *box = app.chooseBox();
        app.aboutBox()->hide();
        QVERIFY(!box->close());
        QVERIFY(box->isVisible());
        // No key chooses or dismisses: the buttons take no focus and none is the default.
        for (Qt::Key key : { Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space, Qt::Key_Tab,
                 Qt::Key_Backtab, Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down })
            QTest::keyClick(box, key);
        QVERIFY(box->isVisible());
        QVERIFY(!box->chosen());
        QVERIFY(!app.quitRequested());
        QVERIFY(!(box->windowFlags() & Qt::WindowCloseButtonHint));

        QTest::mouseClick(box->lurnaButton, Qt::LeftButton);
        QVERIFY(box->lurnabol);
        QVERIFY(!box->isVisible());
        QVERIFY(box->close());
        QVERIFY(!app.quitRequested()); // the main window is still open
    }

    void workFolderCreatedAndExistingFilesKept()
    {
        const QString existing = folders::prjFolder() + QStringLiteral("/Lobby.prj");
        writeFile(existing, QByteArray("QX-FILE-PROJECT\x01\x02", 17));
        writeFile(folders::workFolder() + QStringLiteral("/notes.txt"), "keep me");

        App app;
        app.start();
        Window1 *w = app.window1();
        for (const QString &f : { folders::prjFolder(), folders::contentsFolder(), folders::pllFolder() })
            QVERIFY2(QFileInfo(f).isDir(), qPrintable(f));
        QVERIFY(folders::workFolder().startsWith(QDir::homePath() + QStringLiteral("/Documents/")));
        QCOMPARE(readFile(existing), QByteArray("QX-FILE-PROJECT\x01\x02", 17));
        QCOMPARE(readFile(folders::workFolder() + QStringLiteral("/notes.txt")), QByteArray("keep me"));
        QCOMPARE(w->projectState().prjFolder, folders::prjFolder());
        QCOMPARE(w->projectState().contentFolder, folders::contentsFolder());
        QCOMPARE(w->projectState().playlistFolder, folders::pllFolder());
    }

    // A Documents folder or a work folder that cannot be written is named at start-up, in
    // the program's message box, before the operator meets it in a place or a save.
    void unusableWorkFolderSaidAtStartUp_data()
    {
        QTest::addColumn<QString>("readOnly"); // the folder mounted read-only
        QTest::addColumn<QString>("message");
        QTest::newRow("writable") << ""
                                  << "";
        QTest::newRow("Documents read-only") << "Documents"
                                             << "The folder ( %1/Documents/Marlow2 ) cannot be made.";
        QTest::newRow("work folder read-only") << "Documents/Marlow2"
                                               << "The folder ( %1/Documents/Marlow2 ) cannot be written.";
    }
    void unusableWorkFolderSaidAtStartUp()
    {
        QFETCH(QString, readOnly);
        QFETCH(QString, message);
        const QString home = QDir::homePath();
        const QByteArray mountPoint = QFile::encodeName(home + u'/' + readOnly);
        if (!readOnly.isEmpty()) {
            QVERIFY(QDir().mkpath(QString::fromUtf8(mountPoint)));
            if (::mount("marlow2-test", mountPoint.constData(), "tmpfs", 0, "size=64k") != 0)
                QSKIP(qPrintable(QStringLiteral("a tmpfs cannot be mounted here: ")
                    + QString::fromLocal8Bit(std::strerror(errno))));
            // A work folder with its sub-folders there; then nothing can be written in it.
            if (readOnly.endsWith(QLatin1String("Marlow2"))) {
                for (const char *sub : { "PRJ", "Contents", "PLL" })
                    QVERIFY(QDir().mkpath(QString::fromUtf8(mountPoint) + u'/' + QLatin1String(sub)));
            }
            QCOMPARE(::mount(nullptr, mountPoint.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
        }
        const auto unmount = qScopeGuard([&] {
            if (!readOnly.isEmpty())
                ::umount2(mountPoint.constData(), MNT_DETACH);
        });
        {
            App app;
            app.start();
            QCOMPARE(
                m_dialogs->texts(), message.isEmpty() ? QStringList() : QStringList { message.arg(home) });
        }
    }

    void commandBindings()
    {
        App app;
        const QStringList expected { "FileQuit", "AboutMarlow2", "OpenPRJFile", "SavePRJFile",
            "AddOpenPlaylist", "AddNewPlaylist", "SaveAsPlaylist", "SavePlaylist", "ToolsUSBUpdate",
            "ToolsVIRIZUTool", "ToolsDatalogReader", "ToolsIPLocator", "ToolsZKRemote", "ToolsOption",
            "OpenPlaylist", "NewPRJFile", "SaveAsPRJFile", "ExportPlaylist", "ExportSchedule",
            "ImportPlaylist", "ImportSchedule" };
        QCOMPARE(app.commandNames(), expected);
        // Every command has its item in the menu bar, and every item reaches its handler.
        const MenuBar1 *mb = app.menuBar1();
        QStringList items;
        for (const QString &name : mb->itemNames()) {
            if (!mb->item(name)->isSeparator())
                items.append(name);
        }
        QCOMPARE(items.size(), expected.size());
        for (const QString &name : items)
            QVERIFY2(expected.contains(name), qPrintable(name));
        QVERIFY(!app.runCommand(QStringLiteral("NoSuchCommand")));
    }

    void menuItems_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<bool>("icon");
        QTest::newRow("New") << "AddNewPlaylist"
                             << " New"
                             << "Ctrl+N" << true;
        QTest::newRow("Open") << "OpenPlaylist"
                              << " Open..."
                              << "Ctrl+O" << true;
        QTest::newRow("Save") << "SavePlaylist"
                              << " Save"
                              << "Ctrl+S" << true;
        QTest::newRow("Save As") << "SaveAsPlaylist"
                                 << " Save As..."
                                 << "" << true;
        QTest::newRow("project New") << "NewPRJFile"
                                     << " New"
                                     << "Ctrl+Shift+N" << true;
        QTest::newRow("project Open") << "OpenPRJFile"
                                      << " Open..."
                                      << "Ctrl+Shift+O" << true;
        QTest::newRow("Add Playlist") << "AddOpenPlaylist"
                                      << " Add Playlist..."
                                      << "Ctrl+A" << true;
        QTest::newRow("project Save") << "SavePRJFile"
                                      << " Save..."
                                      << "Ctrl+Shift+S" << true;
        QTest::newRow("project Save As") << "SaveAsPRJFile"
                                         << " Save As"
                                         << "" << true;
        QTest::newRow("USB Update") << "ToolsUSBUpdate"
                                    << " USB Update"
                                    << "" << true;
        QTest::newRow("VIRIZU Tool") << "ToolsVIRIZUTool"
                                     << " VIRIZU Tool"
                                     << "" << true;
        QTest::newRow("Datalog Reader") << "ToolsDatalogReader"
                                        << " Datalog Reader"
                                        << "" << true;
        QTest::newRow("IP Locator") << "ToolsIPLocator"
                                    << " IP Locator"
                                    << "" << true;
        QTest::newRow("ZK Remote") << "ToolsZKRemote"
                                   << " ZK Remote"
                                   << "" << true;
        QTest::newRow("Options") << "ToolsOption"
                                 << " Options..."
                                 << "Ctrl+D" << true;
        QTest::newRow("About") << "AboutMarlow2"
                               << "&About Marlow 2"
                               << "" << false;
    }

    void menuItems()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, shortcut);
        QFETCH(bool, icon);
        App app;
        QAction *a = app.menuBar1()->item(name);
        QVERIFY(a);
        QCOMPARE(a->text(), caption);
        QCOMPARE(a->shortcut(), QKeySequence(shortcut));
        QCOMPARE(!a->icon().isNull(), icon);
    }

    void menuEnablingWhileHidden()
    {
        App app;
        const MenuBar1 *mb = app.menuBar1();
        auto check = [&] {
            QVERIFY(!mb->isMenuEnabled(QStringLiteral("PlaylistMenu")));
            QVERIFY(!mb->isMenuEnabled(QStringLiteral("ScheduleMenu")));
            QVERIFY(!mb->isMenuEnabled(QStringLiteral("toolsMenu")));
            QVERIFY(mb->isMenuEnabled(QStringLiteral("HelpMenu")));
            QVERIFY(mb->isItemEnabled(QStringLiteral("AboutMarlow2")));
            // The items of a disabled menu are disabled too, so their shortcuts do nothing.
            for (const char *item :
                { "AddNewPlaylist", "OpenPlaylist", "NewPRJFile", "AddOpenPlaylist", "ToolsOption" })
                QVERIFY2(!mb->isItemEnabled(QString::fromUtf8(item)), item);
        };
        check(); // before the main window exists
        Window1 *w = app.window1();
        QVERIFY(!w->isVisible());
        w->trackListbox()->addRow({ QStringLiteral("1") });
        check(); // created, not shown yet
        w->show();
        QVERIFY(mb->isMenuEnabled(QStringLiteral("PlaylistMenu")));
        w->hide();
        check(); // hidden again
    }

    void menuEnablingByPage_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("tracks");
        QTest::addColumn<bool>("tasks");
        QTest::addColumn<bool>("playlistMenu");
        QTest::addColumn<bool>("scheduleMenu");
        QTest::addColumn<int>("controllerStyle");
        QTest::newRow("Edit Playlist, empty") << 0 << false << false << true << false << 2;
        QTest::newRow("Edit Playlist, tracks") << 0 << true << false << true << false << 2;
        QTest::newRow("Schedule, empty") << 1 << false << false << false << true << 0;
        QTest::newRow("Schedule, tasks") << 1 << false << true << false << true << 0;
        QTest::newRow("Tools") << 2 << true << true << false << false << 0;
        QTest::newRow("player files") << 3 << true << true << false << false << 0;
        QTest::newRow("Deploy") << 4 << true << true << false << false << 0;
    }

    void menuEnablingByPage()
    {
        QFETCH(int, page);
        QFETCH(bool, tracks);
        QFETCH(bool, tasks);
        QFETCH(bool, playlistMenu);
        QFETCH(bool, scheduleMenu);
        QFETCH(int, controllerStyle);

        App app;
        app.start();
        app.chooseBox()->kipraButton->click();
        Window1 *w = app.window1();
        // The rule follows its inputs as they change, without a menu being opened.
        if (tracks)
            w->trackListbox()->addRow({ QStringLiteral("1"), QStringLiteral("a.mp4") });
        if (tasks)
            w->schListbox()->addRow({ QStringLiteral("1") });
        w->setMainPage(page);
        const MenuBar1 *mb = app.menuBar1();
        QCOMPARE(mb->isMenuEnabled(QStringLiteral("PlaylistMenu")), playlistMenu);
        QCOMPARE(mb->isMenuEnabled(QStringLiteral("ScheduleMenu")), scheduleMenu);
        QVERIFY(mb->isMenuEnabled(QStringLiteral("toolsMenu")));
        QVERIFY(mb->isMenuEnabled(QStringLiteral("HelpMenu")));
        QCOMPARE(mb->isItemEnabled(QStringLiteral("AddNewPlaylist")), playlistMenu);
        QCOMPARE(mb->isItemEnabled(QStringLiteral("OpenPlaylist")), playlistMenu);
        QCOMPARE(mb->isItemEnabled(QStringLiteral("SavePlaylist")), playlistMenu && tracks);
        QCOMPARE(mb->isItemEnabled(QStringLiteral("SaveAsPlaylist")), playlistMenu && tracks);
        QCOMPARE(mb->isItemEnabled(QStringLiteral("NewPRJFile")), scheduleMenu);
        QCOMPARE(mb->isItemEnabled(QStringLiteral("AddOpenPlaylist")), scheduleMenu);
        QCOMPARE(mb->isItemEnabled(QStringLiteral("SavePRJFile")), scheduleMenu && tasks);
        QCOMPARE(mb->isItemEnabled(QStringLiteral("SaveAsPRJFile")), scheduleMenu && tasks);
        QVERIFY(mb->isItemEnabled(QStringLiteral("ToolsOption")));
        QCOMPARE(w->moviePlayerControllerStyle(), controllerStyle);

        // Emptying the lists takes the Save items away again.
        w->trackListbox()->deleteAllRows();
        w->schListbox()->removeRow(0);
        QVERIFY(!mb->isItemEnabled(QStringLiteral("SavePlaylist")));
        QVERIFY(!mb->isItemEnabled(QStringLiteral("SavePRJFile")));
    }

    void toolsMenuShowsItsTab()
    {
        App app;
        app.start();
        app.chooseBox()->roktaButton->click();
        Window1 *w = app.window1();
        w->deployState().passDeployBool = true;
        app.menuBar1()->item(QStringLiteral("ToolsIPLocator"))->trigger();
        QCOMPARE(w->MainPage(), 2);
        QCOMPARE(w->ToolsTab(), 3);
        QCOMPARE(w->findChild<QWidget *>(QStringLiteral("Canvas1"))->x(), 345);
        QVERIFY(!w->deployState().passDeployBool);
        QVERIFY(w->toolbar()->toolsItem()->isChecked());
        QVERIFY(!w->toolbar()->editPlaylistItem()->isChecked());
        // Options, too, means the deploy list has to be built again.
        w->deployState().passDeployBool = true;
        QVERIFY(app.runCommand(QStringLiteral("ToolsOption")));
        QVERIFY(!w->deployState().passDeployBool);
    }

    // The Schedule page and the Tools tabs are not built at start-up. Built later, by the
    // toolbar, they show the options read at start-up, the chosen series, the open event's
    // moves and the window's relayout as if they had been there from the start; a run that
    // never builds them writes their settings back as read.
    void pagesBuiltOnFirstNeed_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("usbApply");
        QTest::addColumn<bool>("virizuApply");
        QTest::addColumn<QString>("macOrId");
        QTest::addColumn<bool>("displayTasks");
        QTest::addColumn<QString>("playerLabel");
        QTest::newRow("Kipra") << "kipraButton" << false << false << "ID:" << false << "Player: Kipra";
        QTest::newRow("Nerka") << "nerkaButton" << true << true << "MAC:" << true << "Player: Nerka";
    }

    void pagesBuiltOnFirstNeed()
    {
        QFETCH(QString, button);
        QFETCH(bool, usbApply);
        QFETCH(bool, virizuApply);
        QFETCH(QString, macOrId);
        QFETCH(bool, displayTasks);
        QFETCH(QString, playerLabel);

        FileStream fs;
        fs.writeString(1, QStringLiteral("/srv/media"));
        fs.writeBoolean(4, true); // RadioButton1, off as laid out
        fs.writeString(10, QStringLiteral("45")); // txtSyncIntTime, "60" as laid out
        fs.writeInteger(22, 0);
        fs.writeBoolean(23, false);
        writeFile(folders::optionsFilePath(), fs.getData().toUtf8());

        {
            // A run that never shows them keeps their settings as read.
            App app;
            app.start();
            app.chooseBox()->findChild<QPushButton *>(button)->click();
            Window1 *w = app.window1();
            QVERIFY(!w->builtSchedulePage());
            QVERIFY(!w->toolsTabsBuilt());
            QVERIFY(w->close());
            QVERIFY(!w->toolsTabsBuilt());
            const FileStream back = readRecords(folders::optionsFilePath());
            QCOMPARE(back.readString(4), QStringLiteral("1"));
            QCOMPARE(back.readString(10), QStringLiteral("45"));
        }

        App app;
        app.start();
        Window1 *w = app.window1();
        QTest::mouseClick(app.chooseBox()->findChild<QPushButton *>(button), Qt::LeftButton);
        QVERIFY(!w->builtSchedulePage());
        QVERIFY(!w->toolsTabsBuilt());
        w->resize(1200, 800);

        QTest::mouseClick(w->toolbar()->widgetForAction(w->toolbar()->toolsItem()), Qt::LeftButton);
        QCOMPARE(w->MainPage(), 2);
        QVERIFY(w->toolsTabsBuilt());
        QVERIFY(w->usbUpdateTab()->RadioButton1->isChecked());
        QCOMPARE(w->virizuTab()->txtSyncIntTime->text(), QStringLiteral("45"));
        QCOMPARE(w->usbUpdateTab()->usbApplyButton->isEnabled(), usbApply);
        QCOMPARE(w->virizuTab()->virizuApplyButton->isEnabled(), virizuApply);
        DatalogPage *datalog = w->datalogPage();
        QCOMPARE(datalog->MACorIDtxt->text(), macOrId);
        QCOMPARE(datalog->FilterList->isEnabled(), macOrId == QLatin1String("MAC:"));
        QVERIFY(w->deviceTools()->playerLabel);
        QCOMPARE(w->deviceTools()->playerLabel->text(), playerLabel);
        // The open event's moves of the clock controls, and the relayout for the window's
        // size: the remote tab's groups centred on the tab panel as it is now.
        QCOMPARE(datalog->clockText->mapTo(w->frame(), QPoint(0, 0)).x(), 300);
        QCOMPARE(datalog->clockSlider->mapTo(w->frame(), QPoint(0, 0)).x(), 430);
        QCOMPARE(
            w->deviceTools()->setupGroupBox->mapTo(w->frame(), QPoint(0, 0)).x(), int(w->toolsPanel()->width() / 2.0 - 233.5));

        QTest::mouseClick(w->toolbar()->widgetForAction(w->toolbar()->scheduleItem()), Qt::LeftButton);
        QCOMPARE(w->MainPage(), 1);
        QVERIFY(w->builtSchedulePage());
        QCOMPARE(w->schedulePage()->displayONRadioButton->isEnabled(), displayTasks);
        QCOMPARE(w->schedulePage()->displayOFFRadioButton->isEnabled(), displayTasks);
        QCOMPARE(w->schListbox()->mapTo(w->frame(), QPoint(0, 0)).x(), int(w->pagePanel()->width() / 2.0 - 338.5));
    }

    void firstRunShowsAboutAndClosingWritesOptions()
    {
        {
            App app;
            app.start();
            Window1 *w = app.window1();
            QVERIFY(app.hasAboutBox());
            AboutBox *about = app.aboutBox();
            QVERIFY(about->isVisible());
            QVERIFY(about->showAbortCheckBox->isChecked());
            QCOMPARE(w->projectState().contentFolderStr, folders::contentsFolder());
            app.chooseBox()->kipraButton->click();
            QVERIFY(folders::ensurePrivateFolder(folders::tempFolder()));
            QVERIFY(folders::ensurePrivateFolder(folders::datalogFolder()));
            writeFile(folders::tempFolder() + QStringLiteral("/x.pll"), "x");

            // An untick made in the box shown at start-up is kept.
            about->showAbortCheckBox->click();
            about->okButton->click();
            QVERIFY(!about->isVisible());
            QVERIFY(!about->showAbortCheckBox->isChecked());

            QVERIFY(w->close());
            QVERIFY(app.quitRequested());
            QVERIFY(!QFileInfo::exists(folders::tempFolder()));
            QVERIFY(!QFileInfo::exists(folders::datalogFolder()));
        }
        const FileStream fs = readRecords(folders::optionsFilePath());
        QCOMPARE(fs.fieldCount(), 31);
        QCOMPARE(fs.readString(1), folders::contentsFolder());
        QCOMPARE(fs.readString(22), QStringLiteral("8"));
        QCOMPARE(fs.readString(23), QStringLiteral("0001,1"));
        QCOMPARE(fs.readString(30), QStringLiteral("0008,8"));
        QCOMPARE(fs.readString(31), QStringLiteral("0"));
        QCOMPARE(QFileInfo(folders::optionsFilePath()).permissions() & 0x0077, QFileDevice::Permissions());

        // The next start shows no About box; the Help menu still does, unticked.
        App app;
        app.start();
        QVERIFY(!app.chooseBox()->showAbortBool);
        QVERIFY(!app.hasAboutBox() || !app.aboutBox()->isVisible());
        app.chooseBox()->lurnaButton->click();
        app.menuBar1()->item(QStringLiteral("AboutMarlow2"))->trigger();
        QVERIFY(app.aboutBox()->isVisible());
        QVERIFY(!app.aboutBox()->showAbortCheckBox->isChecked());
        QVERIFY(m_dialogs->texts().isEmpty());
    }

    // The folders that killed programs left (a large movie's local copy in one) go as the
    // next program starts, off the GUI thread: with their medium held, the program starts
    // and takes its input all the same, and they go once the medium answers. The folder of
    // a program that still runs (its lock held) stays.
    void endedProgramsFoldersGoAtStartUp()
    {
        QByteArray why;
        if (!test::canMountFuse(&why))
            QSKIP(why.constData());
        QTemporaryDir backing;
        const QString parent = folders::tempParentFolder();
        test::TestMount mount(backing.path(), parent);
        QVERIFY2(mount.mounted(), mount.reason().constData());
        mount.setGuardTime(10000);
        const QString ended = parent + QStringLiteral("/4242-abcdef");
        const QString running = parent + QStringLiteral("/4343-abcdef");
        writeFile(ended + QStringLiteral("/lock"), QByteArray());
        writeFile(ended + QStringLiteral("/temp/movie.mov"), QByteArray(1 << 20, 'm'));
        writeFile(running + QStringLiteral("/lock"), QByteArray());
        writeFile(running + QStringLiteral("/temp/movie.mov"), "kept");
        const int lockFd = ::open(QFile::encodeName(running + QStringLiteral("/lock")).constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(lockFd >= 0);
        const auto cleanUp = qScopeGuard([&] {
            ::close(lockFd);
            mount.release();
            QDir(running).removeRecursively();
        });
        QCOMPARE(::flock(lockFd, LOCK_EX | LOCK_NB), 0);
        mount.hold();
        App app;
        app.start();
        QTest::mouseClick(app.chooseBox()->kipraButton, Qt::LeftButton);
        QVERIFY(app.window1()->isVisible());
        QVERIFY(!mount.overheld());
        QVERIFY(QFileInfo::exists(backing.filePath(QStringLiteral("4242-abcdef/temp/movie.mov"))));
        mount.release();
        // Its staged files and its lock go. (The folder itself may stay a while on a file
        // system that keeps a file removed while it was open, such as this test's: the next
        // tidying takes it.)
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(ended + QStringLiteral("/temp"))
                && !QFileInfo::exists(ended + QStringLiteral("/lock")),
            20000);
        QCOMPARE(readFile(running + QStringLiteral("/temp/movie.mov")), QByteArray("kept"));
    }

    void optionsReadAtStartUp()
    {
        // Command keys and the About flag come back from the file.
        FileStream fs;
        fs.writeString(1, QStringLiteral("/srv/média"));
        fs.writeInteger(22, 2);
        fs.writeString(23, QStringLiteral("0012,3,4"));
        fs.writeString(24, QStringLiteral("77"));
        fs.writeBoolean(25, false);
        writeFile(folders::optionsFilePath(), fs.getData().toUtf8());

        App app;
        app.start();
        Window1 *w = app.window1();
        QCOMPARE(w->projectState().contentFolderStr, QStringLiteral("/srv/média"));
        QCOMPARE(w->bcCodeStoreListbox()->rowCount(), 2);
        QCOMPARE(w->bcCodeStoreListbox()->rowCells(0), (QStringList { "0012", "3,4" }));
        QCOMPARE(w->bcCodeStoreListbox()->rowCells(1), (QStringList { "", "77" }));
        QVERIFY(!app.chooseBox()->showAbortBool);
        QVERIFY(!app.hasAboutBox() || !app.aboutBox()->isVisible());
        // Settings of controls that are not on a page are kept as read.
        QVERIFY(!w->options().autoFilePreviewCheckBox);
        app.chooseBox()->kipraButton->click();
        QVERIFY(w->close());
        const FileStream back = readRecords(folders::optionsFilePath());
        QCOMPARE(back.fieldCount(), 25);
        QCOMPARE(back.readString(1), QStringLiteral("/srv/média"));
        QCOMPARE(back.readString(2), QStringLiteral("0"));
        QCOMPARE(back.readString(23), QStringLiteral("0012,3,4"));
        QCOMPARE(back.readString(24), QStringLiteral(",77"));
        QCOMPARE(back.readString(25), QStringLiteral("0"));
    }

    // The options folder on a medium that stops answering (a home on a share that hangs) or
    // fails: Ctrl+Q still ends the program, the GUI thread never asking that medium anything,
    // and the operator learns that the options were not saved, and why.
    void quitWithTheOptionsFolderOnAHeldMedium_data()
    {
        QTest::addColumn<bool>("held"); // else every write there fails
        QTest::newRow("not answering") << true;
        QTest::newRow("failing") << false;
    }
    void quitWithTheOptionsFolderOnAHeldMedium()
    {
        QFETCH(bool, held);
        QByteArray why;
        if (!test::canMountFuse(&why))
            QSKIP(why.constData());
        QTemporaryDir backing;
        test::TestMount mount(backing.filePath(QStringLiteral("options")), folders::optionsFolder());
        QVERIFY2(mount.mounted(), mount.reason().constData());
        // A GUI thread held by the mount is let go after this long, and the test fails.
        mount.setGuardTime(10000);
        mount.setRule([&](const test::TestMount::Request &request) {
            const bool write = request.op == test::TestMount::Op::Create
                || request.op == test::TestMount::Op::Mkdir || request.op == test::TestMount::Op::Open;
            return !held && write ? -EROFS : 0;
        });
        int startUpRequests = 0;
        {
            App app;
            app.start();
            Window1 *w = app.window1();
            app.chooseBox()->kipraButton->click();
            // The About box of the first start is put away: the keys go to the main window.
            if (app.aboutBox()->isVisible())
                app.aboutBox()->okButton->click();
            w->activateWindow();
            QTRY_COMPARE(QApplication::activeWindow(), w);
            m_dialogs->clear();
            if (held)
                mount.hold();
            const test::LoopHold loopHold;
            // The start-up read the options there; the quit must not.
            startUpRequests = mount.makerThreadRequests();
            // The program's own bound on the wait for a medium that never answers; a failing
            // one answers, at once or late, within the tests' bound.
            const QByteArray endWait = qgetenv("MARLOW2_END_WAIT_MS");
            if (held)
                qputenv("MARLOW2_END_WAIT_MS", "1500");
            QTest::keyClick(w, Qt::Key_Q, Qt::ControlModifier);
            qputenv("MARLOW2_END_WAIT_MS", endWait);
            QVERIFY(app.quitRequested());
            QVERIFY2(!mount.overheld(), "the GUI thread waited on the options folder");
            QCOMPARE(m_dialogs->texts(), QStringList { "The options could not be saved in options.dat." });
            const QString reason = m_dialogs->shown().constFirst().informative;
            if (held)
                QCOMPARE(reason, QStringLiteral("The medium of ") + folders::optionsFolder()
                        + QStringLiteral(" did not answer."));
            else
                QVERIFY2(reason.contains(QLatin1String("Read-only file system")), qPrintable(reason));
            qInfo("longest hold of the event loop: %lld ms", loopHold.longestMs());
        }
        // The write answers at last; nothing of it ever came from the GUI thread.
        mount.release();
        QTRY_COMPARE_WITH_TIMEOUT(mediumThreadsRunning(), 0, 20000);
        QCOMPARE(mount.makerThreadRequests(), startUpRequests);
        QVERIFY(!mount.overheld());
        mount.setRule({});
    }

    void unreadableOptionsFileIsNotOverwritten()
    {
        // Larger than any options file: it cannot be read, so it must survive the run.
        const QByteArray big(2 * 1024 * 1024, 'x');
        writeFile(folders::optionsFilePath(), big);
        {
            App app;
            app.start();
            QCOMPARE(m_dialogs->texts(), QStringList { "There was an error loading the file." });
            QCOMPARE(m_dialogs->beeps(), 1);
            // Nothing was read: the About box comes up as without a file.
            QVERIFY(app.aboutBox()->isVisible());
            QCOMPARE(m_dialogs->shown().constFirst().informative,
                QString(folders::optionsFilePath() + QStringLiteral(" is too large.")));
            app.chooseBox()->nerkaButton->click();
            // At quit the operator learns that this run's settings were not saved.
            m_dialogs->clear();
            QVERIFY(app.window1()->close());
            QCOMPARE(m_dialogs->texts(),
                QStringList { "The settings of this run were not saved: the settings file could not be read "
                              "at start-up and is kept as it is." });
            QCOMPARE(m_dialogs->shown().constFirst().informative, folders::optionsFilePath());
        }
        QCOMPARE(readFile(folders::optionsFilePath()), big);
    }
};

MARLOW2_GUI_TEST_MAIN(TestApp)
#include "tst_app.moc"
