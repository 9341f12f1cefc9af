// The framework layer: edge anchoring, page panels, the list box, the dialogs service
// and its scripted fake, pictures.

#include "core/visiblename.h"
#include "core/threadstart.h"
#include "guitestmain.h"
#include "listtexts.h"
#include "ui/anchors.h"
#include "ui/dialogs.h"
#include "ui/filechooser.h"
#include "ui/listbox.h"
#include "ui/pagepanel.h"
#include "ui/pictures.h"
#include "ui/scripteddialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

using namespace marlow2;

class TestFramework : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // First of all, while no picture has been read in this process: our pictures are read
    // as the format their extension names, without loading every image plug-in (and the
    // libraries they need) to ask each whether it can read the file.
    void picturesLoadOnlyThePlugInTheyNeed()
    {
        QVERIFY(!Pictures::get(QStringLiteral("Newpll")).isNull());
        QVERIFY(!Pictures::get(QStringLiteral("marlowLogo100.png")).isNull());
        QVERIFY(!Pictures::get(QStringLiteral("macBG.jpg")).isNull());
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray loaded = maps.readAll();
        QVERIFY(loaded.contains("imageformats/libqjpeg"));
        for (const char *other : { "imageformats/libqsvg", "imageformats/libqgif", "imageformats/libqico" })
            QVERIFY2(!loaded.contains(other), other);
        Pictures::clear();
    }

    void anchoring_data()
    {
        QTest::addColumn<int>("locks");
        QTest::addColumn<QRect>("grown");
        // A 100 x 50 control at (20, 30) in a 400 x 300 container grown to 500 x 350.
        QTest::newRow("top-left") << int(LockTopLeft) << QRect(20, 30, 100, 50);
        QTest::newRow("all four") << int(LockAll) << QRect(20, 30, 200, 100);
        QTest::newRow("right only") << int(LockRight) << QRect(120, 30, 100, 50);
        QTest::newRow("right, bottom") << int(LockRight | LockBottom) << QRect(120, 80, 100, 50);
        QTest::newRow("left, right, bottom")
            << int(LockLeft | LockRight | LockBottom) << QRect(20, 80, 200, 50);
        QTest::newRow("top, bottom") << int(LockTop | LockBottom) << QRect(20, 30, 100, 100);
    }

    void anchoring()
    {
        QFETCH(int, locks);
        QFETCH(QRect, grown);
        QWidget container;
        container.resize(400, 300);
        Anchors *anchors = Anchors::attach(&container, QSize(400, 300));
        auto *child = new QWidget;
        anchors->add(child, QRect(20, 30, 100, 50), Locks(locks));
        container.show();
        container.resize(500, 350);
        QTRY_COMPARE(child->geometry(), grown);
        // Shrinking far below the design and growing back restores the layout exactly.
        container.resize(50, 40);
        QTRY_COMPARE(container.size(), QSize(50, 40));
        container.resize(400, 300);
        QTRY_COMPARE(child->geometry(), QRect(20, 30, 100, 50));
    }

    void anchoringInWindowCoordinatesAndNested()
    {
        // A group at (8, 10) in a 900 x 600 window, locked on all sides, with a button
        // placed by window coordinates and locked to the group's bottom-right corner.
        QWidget window;
        Anchors *top = Anchors::attach(&window, QSize(900, 600));
        auto *group = new QWidget;
        top->place(group, QRect(8, 10, 884, 566), LockAll);
        Anchors *inner = Anchors::attach(group, QSize(884, 566), QPoint(8, 10));
        auto *button = new QWidget;
        inner->place(button, QRect(717, 272, 70, 20), LockRight | LockBottom);
        QCOMPARE(button->geometry(), QRect(709, 262, 70, 20));
        // The window gets its size before it is shown: the group is hidden, yet its
        // children follow at once.
        window.resize(1000, 650);
        top->relayout();
        QCOMPARE(group->geometry(), QRect(8, 10, 984, 616));
        QCOMPARE(button->geometry(), QRect(809, 312, 70, 20));
        // Code moves the button; later resizes start from where the code put it.
        button->move(100, 100);
        window.resize(1100, 650);
        top->relayout();
        QCOMPARE(button->geometry(), QRect(200, 100, 70, 20));
    }

    void hiddenPagesFollowThePanel()
    {
        QWidget window;
        Anchors *top = Anchors::attach(&window, QSize(900, 600));
        auto *panel = new PagePanel(3, QRect(6, 8, 889, 568));
        top->place(panel, QRect(6, 8, 889, 568), LockAll);
        auto *onHiddenPage = new QWidget;
        Anchors::of(panel->page(2))->place(onHiddenPage, QRect(800, 500, 50, 20), LockRight | LockBottom);
        QCOMPARE(onHiddenPage->geometry(), QRect(794, 492, 50, 20));
        window.resize(1000, 600);
        window.show();
        QTRY_COMPARE(panel->width(), 989);
        QVERIFY(!panel->page(2)->isVisible());
        QCOMPARE(onHiddenPage->geometry(), QRect(894, 492, 50, 20));

        QSignalSpy changed(panel, &PagePanel::currentChanged);
        panel->setCurrentIndex(2);
        panel->setCurrentIndex(2);
        QCOMPARE(changed.size(), 1);
        QVERIFY(panel->page(2)->isVisible());
        QVERIFY(!panel->page(0)->isVisible());
    }

    void resizingHooks()
    {
        QWidget container;
        Anchors *anchors = Anchors::attach(&container, QSize(300, 200));
        anchors->setResizedDelay(20);
        QSignalSpy resizing(anchors, &Anchors::resizing);
        QSignalSpy resized(anchors, &Anchors::resized);
        container.resize(300, 200);
        container.show();
        for (int w = 310; w <= 350; w += 10) {
            container.resize(w, 200);
            QCoreApplication::processEvents();
        }
        QCOMPARE(resizing.size(), 5);
        QVERIFY(resized.wait(1000));
        QCOMPARE(resized.size(), 1);
    }

    void listBoxCells()
    {
        ListBox list(3);
        QSignalSpy rows(&list, &ListBox::rowCountChanged);
        QCOMPARE(list.addRow({ "a", "1", "x" }), 0);
        QCOMPARE(list.addRow({ "b" }), 1);
        QCOMPARE(list.insertRow(0, { "first" }), 0);
        QCOMPARE(list.insertRow(99, { "last" }), 3);
        QCOMPARE(list.rowCount(), 4);
        QCOMPARE(rows.size(), 4);
        QCOMPARE(list.cell(1, 2), QStringLiteral("x"));
        QCOMPARE(list.cell(2, 1), QString());
        // Out of range: reads are empty, writes are ignored.
        QCOMPARE(list.cell(4, 0), QString());
        QCOMPARE(list.cell(0, 3), QString());
        QCOMPARE(list.cell(-1, 0), QString());
        list.setCell(9, 0, QStringLiteral("ignored"));
        list.setCell(0, 5, QStringLiteral("ignored"));
        list.removeRow(7);
        QCOMPARE(list.rowCount(), 4);
        // A hidden column keeps its cells.
        list.setColumnHidden(2, true);
        list.setCell(1, 2, QStringLiteral("hidden"));
        QCOMPARE(list.cell(1, 2), QStringLiteral("hidden"));
        list.setCellTag(1, 0, 42);
        QCOMPARE(list.cellTag(1, 0).toInt(), 42);
        QVERIFY(!list.cellTag(3, 0).isValid());
        list.removeRow(0);
        QCOMPARE(list.rowCells(0), (QStringList { "a", "1", "hidden" }));
        QCOMPARE(list.cellTag(0, 0).toInt(), 42);
        list.deleteAllRows();
        QCOMPARE(list.rowCount(), 0);
        QCOMPARE(rows.size(), 6);
    }

    // A cell of megabytes (a name from a server's listing, a project or a log) is laid out
    // cut, with an ellipsis, in every list, whatever its look: laid out whole at each paint
    // it held the window for seconds. The cell keeps its whole text.
    void listBoxLaysOutLongTextsCut_data()
    {
        QTest::addColumn<bool>("rowLook");
        QTest::newRow("a list as made") << false;
        QTest::newRow("rows of a set height, grid lines") << true;
    }
    void listBoxLaysOutLongTextsCut()
    {
        QFETCH(bool, rowLook);
        ListBox list(2);
        if (rowLook)
            setRowLook(&list, 18, GridLines::RowsAndColumns);
        const QString name = QStringLiteral("start") + QString(8 << 20, u'n');
        list.addRow({ name, QStringLiteral("12 KB") });
        QCOMPARE(list.cell(0, 0), name);
        const QString shown = test::laidOutText(&list, 0, 0);
        QCOMPARE(shown.size(), kMaxShownText);
        QVERIFY(shown.endsWith(QChar(0x2026)));
        QVERIFY(name.startsWith(shown.chopped(1)));
        QCOMPARE(test::laidOutText(&list, 0, 1), QStringLiteral("12 KB"));
        list.resize(400, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.grab(); // painted
    }

    void listBoxSelection()
    {
        ListBox list(1);
        for (int i = 0; i < 5; ++i)
            list.addRow({ QString::number(i) });
        QCOMPARE(list.listIndex(), -1);
        list.setMultipleSelection(true);
        list.setSelected(3, true);
        list.setSelected(1, true);
        QCOMPARE(list.listIndex(), 1); // the lowest selected row
        QVERIFY(list.selected(3));
        QVERIFY(!list.selected(2));
        QVERIFY(!list.selected(9));
        list.setListIndex(4);
        QCOMPARE(list.listIndex(), 4);
        QVERIFY(!list.selected(1));
        list.setListIndex(-1);
        QCOMPARE(list.listIndex(), -1);
        list.removeRow(0);
        QVERIFY(!list.isHierarchical());
    }

    void listBoxColumnWidths()
    {
        ListBox list(6);
        list.setColumnWidths(QStringLiteral("8%,17%,35%,15%,25%"));
        list.resize(600, 200);
        list.show();
        QTRY_VERIFY(list.viewport()->width() > 0);
        const int w = list.viewport()->width();
        QCOMPARE(list.columnWidth(0), int(w * 0.08));
        QCOMPARE(list.columnWidth(2), int(w * 0.35));
        QCOMPARE(list.columnWidth(5), 0); // beyond the list of widths: no room left
        list.setColumnWidths(QStringLiteral("40,*,*"));
        QCOMPARE(list.columnWidth(0), 40);
        QCOMPARE(list.columnWidth(1), (w - 40) / 2);
        QCOMPARE(list.columnWidth(3), 0);
    }

    void scriptedDialogs()
    {
        ScriptedDialogs dialogs;
        QCOMPARE(&Dialogs::instance(), &dialogs);
        dialogs.setNextAnswer(2);
        QCOMPARE(Dialogs::instance().saveDontSaveCancel(
                     nullptr, QStringLiteral("Save \"a\" ?"), QStringLiteral("If not, it is lost.")),
            2);
        // Unscripted: the way out (Cancel); a two-button prompt without a way out takes
        // its last button.
        QCOMPARE(Dialogs::instance().saveDontSaveCancel(nullptr, QStringLiteral("again"), QString()), 3);
        QCOMPARE(Dialogs::instance().saveDontSave(nullptr, QStringLiteral("deploy"), QString()), 2);
        dialogs.setNextAnswer(1);
        QVERIFY(Dialogs::instance().question(nullptr, QStringLiteral("Proceed?")));
        Dialogs::instance().message(nullptr, QStringLiteral("Done."));
        QCOMPARE(dialogs.texts(), (QStringList { "Save \"a\" ?", "again", "deploy", "Proceed?", "Done." }));
        QCOMPARE(dialogs.shown().first().informative, QStringLiteral("If not, it is lost."));
        QCOMPARE(dialogs.shown().first().title, QStringLiteral("Marlow 2"));
        QCOMPARE(dialogs.shown().first().buttons, (QStringList { "Save", "Don't Save", "Cancel" }));
        QCOMPARE(dialogs.pendingAnswers(), 0);

        dialogs.setNextFileName(QStringLiteral("/tmp/a.pll"));
        Dialogs::FileRequest request;
        request.title = QStringLiteral("Open Play List");
        request.filter = QStringLiteral("Play List Files (*.pll *.PLL)");
        QCOMPARE(Dialogs::instance().openFile(nullptr, request), QStringLiteral("/tmp/a.pll"));
        QCOMPARE(Dialogs::instance().saveFile(nullptr, request), QString()); // cancelled
        QString chosen = QStringLiteral("unset");
        dialogs.setNextFileName(QStringLiteral("/tmp/b.prj"));
        Dialogs::instance().chooseFileSheet(
            nullptr, Dialogs::FileMode::Save, request, [&](const QString &path) { chosen = path; });
        QCOMPARE(chosen, QStringLiteral("unset")); // a sheet answers later
        QTRY_COMPARE(chosen, QStringLiteral("/tmp/b.prj"));
        QCOMPARE(dialogs.fileDialogTitles().size(), 3);
    }

    void realMessageBoxShowsPlainText()
    {
        QString text, informative;
        int format = -1, informativeFormat = -1;
        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
            const auto *info = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
            QVERIFY(label && info);
            text = label->text();
            informative = info->text();
            format = label->textFormat();
            informativeFormat = info->textFormat();
            box->buttons().constLast()->click(); // "Don't Save"
        });
        const int answer = Dialogs::instance().saveDontSave(
            nullptr, QStringLiteral("<b>not bold</b>"), QStringLiteral("<i>from a file</i>"));
        QCOMPARE(answer, 2);
        QCOMPARE(text, QStringLiteral("<b>not bold</b>"));
        QCOMPARE(informative, QStringLiteral("<i>from a file</i>"));
        QCOMPARE(format, int(Qt::PlainText));
        QCOMPARE(informativeFormat, int(Qt::PlainText));
    }

    // The real save dialog adds the file type's extension to every typed name that does not
    // end with it, whatever dots the name holds.
    // Each typed entry is followed by Return; "<dir>" stands for the test's folder, in which
    // the dialog opens the folder start. A typed folder, "." or ".." moves the dialog there
    // and is no file name: the extension goes to the name typed after it. Where the caller
    // keeps documents as folders ("Doc" here), a typed name of such a folder chooses it.
    void saveDialogAddsTheExtension_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<bool>("documents");
        QTest::addColumn<QString>("saved");
        QTest::newRow("no extension") << "" << QStringList { "show" } << false << "show.pll";
        QTest::newRow("its extension") << "" << QStringList { "show.pll" } << false << "show.pll";
        QTest::newRow("its extension in capitals") << "" << QStringList { "SHOW.PLL" } << false << "SHOW.PLL";
        QTest::newRow("a dot in the name")
            << "" << QStringList { "Spring.Show" } << false << "Spring.Show.pll";
        QTest::newRow("another extension") << "" << QStringList { "show.txt" } << false << "show.txt.pll";
        QTest::newRow("up to the parent")
            << "Marlow2/PLL" << QStringList { "..", "show" } << false << "Marlow2/show.pll";
        QTest::newRow("a folder's name")
            << "Marlow2" << QStringList { "PLL", "show" } << false << "Marlow2/PLL/show.pll";
        QTest::newRow("a folder's path")
            << "Marlow2/PLL" << QStringList { "<dir>/Marlow2", "show" } << false << "Marlow2/show.pll";
        QTest::newRow("a document folder's name")
            << "Marlow2" << QStringList { "Doc" } << true << "Marlow2/Doc";
        QTest::newRow("a document folder's path")
            << "Marlow2/PLL" << QStringList { "<dir>/Marlow2/Doc" } << true << "Marlow2/Doc";
        QTest::newRow("a folder's name beside documents")
            << "Marlow2" << QStringList { "PLL", "show" } << true << "Marlow2/PLL/show.pll";
        QTest::newRow("the document folder itself")
            << "Marlow2/Doc" << QStringList { ".", "show" } << true << "Marlow2/Doc/show.pll";
    }
    void saveDialogAddsTheExtension()
    {
        QFETCH(QString, start);
        QFETCH(QStringList, typed);
        QFETCH(bool, documents);
        QFETCH(QString, saved);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Marlow2/PLL")));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Marlow2/Doc")));
        QTimer::singleShot(0, this, [&] {
            QPointer<FileChooser> dialog = qobject_cast<FileChooser *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QLineEdit *name = dialog->nameLine();
            // The operator types into the name field of the active dialog.
            dialog->activateWindow();
            const bool active = QTest::qWaitForWindowActive(dialog);
            // An entry taken for a file name ends the dialog before the next one.
            for (const QString &entry : std::as_const(typed)) {
                if (!active || !dialog || !dialog->isVisible())
                    break;
                name->setFocus();
                name->clear();
                QTest::keyClicks(name, QString(entry).replace(QStringLiteral("<dir>"), dir.path()));
                QTest::keyClick(name, Qt::Key_Return);
                // The chooser's answer comes from the file system, through the event loop.
                (void)QTest::qWaitFor([&] { return !dialog || !dialog->asking(); }, 10000);
            }
            if (dialog && dialog->isVisible())
                dialog->reject();
        });
        Dialogs::FileRequest request;
        request.folder = dir.filePath(start);
        request.filter = QStringLiteral("Play List Files (*.pll *.PLL)");
        if (documents)
            request.documentFolder
                = [](const QString &folder) { return QFileInfo(folder).fileName() == QLatin1String("Doc"); };
        QCOMPARE(Dialogs::instance().saveFile(nullptr, request), dir.filePath(saved));
    }

    void pictures()
    {
        const QPixmap logo = Pictures::get(QStringLiteral("marlowLogo100.png"));
        QCOMPARE(logo.size(), QSize(100, 100));
        QCOMPARE(Pictures::get(QStringLiteral("marlowLogo100.png")).cacheKey(), logo.cacheKey());
        QCOMPARE(Pictures::get(QStringLiteral("Newpll")).size(), QSize(16, 16)); // found without extension
        QCOMPARE(Pictures::get(QStringLiteral("macBG.jpg")).size(), QSize(550, 210));
        QVERIFY(Pictures::get(QStringLiteral("noSuchPicture.png")).isNull());
        QVERIFY(Pictures::icon(QStringLiteral("noSuchPicture")).isNull());
        QVERIFY(Pictures::get(QString()).isNull());
    }

    // Pictures read by a worker meanwhile are the pictures a read where they are needed
    // gives, whether the worker has read them, is reading them or has not begun them when
    // they are asked for; one that cannot be read stays absent and is tried again.
    void picturesReadMeanwhile()
    {
        const QStringList names { QStringLiteral("werra"), QStringLiteral("macBG.jpg"),
            QStringLiteral("Newpll"), QStringLiteral("noSuchPicture.png"), QStringLiteral("MRL2Logos"),
            QStringLiteral("triangle1.png") };
        QHash<QString, QImage> direct;
        for (const QString &name : names)
            direct.insert(name, Pictures::get(name).toImage());
        QVERIFY(direct.value(QStringLiteral("noSuchPicture.png")).isNull());
        QCOMPARE(direct.value(QStringLiteral("werra")).size(), QSize(198, 166));
        for (int round = 0; round < 3; ++round) {
            Pictures::clear();
            Pictures::readMeanwhile(names);
            // Asked for in the reverse order: the last ones before the worker reaches them.
            for (auto name = names.crbegin(); name != names.crend(); ++name) {
                const QImage image = Pictures::get(*name).toImage();
                QCOMPARE(image.size(), direct.value(*name).size());
                QCOMPARE(image.convertToFormat(QImage::Format_ARGB32),
                    direct.value(*name).convertToFormat(QImage::Format_ARGB32));
            }
            QVERIFY(Pictures::get(QStringLiteral("noSuchPicture.png")).isNull());
            marlow2::waitForWorkAside();
        }
        // Read by the worker to the end before they are asked for.
        Pictures::clear();
        Pictures::readMeanwhile(names);
        marlow2::waitForWorkAside();
        for (const QString &name : names)
            QCOMPARE(Pictures::get(name).toImage().convertToFormat(QImage::Format_ARGB32),
                direct.value(name).convertToFormat(QImage::Format_ARGB32));
        Pictures::clear();
    }
};

MARLOW2_GUI_TEST_MAIN(TestFramework)
#include "tst_framework.moc"
