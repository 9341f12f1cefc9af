// The player-file page without a server: its layout and anchoring, the splitter, the
// upload list (drops per mode, a dropped item that cannot be sent, the REBOOT row, Remove,
// Clear All), the connect dialog's fields and rules, the login setup's checks and the
// create-directory dialog.

#include "app/app.h"
#include "app/toolbar1.h"
#include "app/window1.h"
#include "deploy/deploycolumns.h"
#include "deploy/deploypage.h"
#include "guitestmain.h"
#include "listtexts.h"
#include "playerfiles/connectwin.h"
#include "playerfiles/ftpcontroller.h"
#include "playerfiles/loginsetupbox.h"
#include "playerfiles/newdirwin.h"
#include "playerfiles/playerfilespage.h"
#include "playerfiles/remotefilelist.h"
#include "playerfiles/uploadrun.h"
#include "testmount.h"
#include "ui/listbox.h"
#include "ui/octetfield.h"
#include "ui/scripteddialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrl>

#include <sys/stat.h>

using namespace marlow2;
using test::columnTexts;

namespace {

QString makeFile(const QString &folder, const QString &name, int bytes)
{
    QFile f(folder + QLatin1Char('/') + name);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray(bytes, 'x'));
    return f.fileName();
}

// A user's drop of files from a file manager on viewport: the drag enters it, then drops.
// False when the drag is refused.
bool dropUrls(QWidget *viewport, const QList<QUrl> &urls)
{
    QMimeData mime;
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    return true;
}

QRect inWindow(Window1 *w, QWidget *control)
{
    return QRect(control->mapTo(w->frame(), QPoint(0, 0)), control->size());
}

} // namespace

class TestPlayerFilesPage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void layoutAtStartAndWhenWidened()
    {
        App app;
        Window1 *w = app.window1();
        w->show();
        w->setMainPage(MainPage::PlayerFiles);
        PlayerFilesPage *page = w->playerFilesPage();
        QCOMPARE(page->ftpHeadingText->text(), QStringLiteral("Player:"));
        QCOMPARE(page->playerPortStaticText->text(), QStringLiteral("Player Port:"));
        QCOMPARE(page->rebootOrClearAllButton->text(), QStringLiteral("Reboot Now"));
        QVERIFY(page->loginSetButton->isHidden());
        QVERIFY(!page->autoRebootCheckBox->isHidden());
        QVERIFY(!page->autoRebootCheckBox->isChecked());
        QVERIFY(!page->UploadButton->isEnabled());
        QVERIFY(!page->removeItemButton->isEnabled());
        QCOMPARE(w->playerFilesPage()->FileList, page->FileList);
        QCOMPARE(w->playerFilesPage()->UploadButton, page->UploadButton);
        // The window opens 1000 wide: right-locked controls 100 further right, stretched
        // ones 100 wider; the upload list alone takes a change of height.
        QCOMPARE(inWindow(w, page->UploadButton), QRect(697, 546, 88, 20));
        QCOMPARE(inWindow(w, page->disconnectFTPButton), QRect(899, 69, 86, 20));
        QCOMPARE(inWindow(w, page->FileList), QRect(15, 99, 970, 214));
        // The widening is a live resize: the splitter went onto the remote list's bottom
        // edge and the upload list one pixel under it.
        QCOMPARE(inWindow(w, page->horizSplit), QRect(15, 313, 970, 10));
        QCOMPARE(inWindow(w, w->localPortListbox()), QRect(15, 324, 970, 212));
        w->resize(w->width(), w->height() + 50);
        QCOMPARE(inWindow(w, page->FileList).height(), 214);
        QCOMPARE(inWindow(w, w->localPortListbox()).height(), 262);
        QCOMPARE(inWindow(w, page->UploadButton).top(), 596);
    }

    void splitterDragLimits()
    {
        App app;
        Window1 *w = app.window1();
        w->show();
        w->resize(1000, 600);
        PlayerFilesPage *page = w->playerFilesPage();
        page->horizSplit->dragTo(0);
        QCOMPARE(inWindow(w, page->horizSplit).top(), 119);
        QCOMPARE(page->FileList->height(), 20);
        QCOMPARE(inWindow(w, w->localPortListbox()).top(), 130);
        page->horizSplit->dragTo(2000);
        QCOMPARE(inWindow(w, page->horizSplit).top(), 507);
        QCOMPARE(inWindow(w, w->localPortListbox()).top(), 518);
        QCOMPARE(w->localPortListbox()->height(), 19);
        page->horizSplit->dragTo(305); // the pointer 5 under the bar's top
        QCOMPARE(inWindow(w, page->horizSplit).top(), 300);
        QCOMPARE(inWindow(w, page->FileList).bottom() + 1, 300);
        QCOMPARE(inWindow(w, w->localPortListbox()).top(), 311);
        QCOMPARE(inWindow(w, w->localPortListbox()).bottom() + 1, 600 - 63);
    }

    void uploadListDropsPerMode()
    {
        ScriptedDialogs dialogs;
        QTemporaryDir dir;
        App app;
        Window1 *w = app.window1();
        w->show();
        w->setMainPage(MainPage::PlayerFiles);
        PlayerFilesPage *page = w->playerFilesPage();
        ListBox *upload = w->localPortListbox();
        const QString clip = makeFile(dir.path(), QStringLiteral("CLIP.MPG"), 2048);
        const QString blank = makeFile(dir.path(), QStringLiteral("my clip.mpg"), 1);
        const QString longName = makeFile(dir.path(), QStringLiteral("123456789012345678.901"), 1);
        QDir(dir.path()).mkdir(QStringLiteral("a folder"));

        // Player mode: a drop is ignored, silently.
        page->localPortListbox_DropObject({ clip });
        QTRY_VERIFY_WITH_TIMEOUT(!page->dropChecking(), 20000); // looked at off the GUI thread
        QCOMPARE(upload->rowCount(), 0);

        w->ftp()->viRizuFTPSetting();
        QCOMPARE(columnTexts(upload), QStringList { QStringLiteral("REBOOT") });
        QVERIFY(page->UploadButton->isEnabled());

        // A real drop from a file manager.
        QVERIFY(dropUrls(upload->viewport(),
            { QUrl::fromLocalFile(clip), QUrl::fromLocalFile(blank), QUrl::fromLocalFile(longName),
                QUrl::fromLocalFile(dir.path() + QStringLiteral("/a folder")), QUrl::fromLocalFile(clip) }));
        QTRY_VERIFY_WITH_TIMEOUT(!page->dropChecking(), 20000); // looked at off the GUI thread
        QCOMPARE(dialogs.texts(),
            (QStringList {
                QStringLiteral("The filename ( my clip.mpg ) cannot have spaces in the file name."),
                QStringLiteral(
                    "The filename ( 123456789012345678.901 ) must be in 16+3 character format.") }));
        QCOMPARE(columnTexts(upload),
            (QStringList { QStringLiteral("REBOOT"), QStringLiteral("CLIP.MPG"), QStringLiteral("a folder"),
                QStringLiteral("CLIP.MPG") }));
        QCOMPARE(upload->cell(1, 1), QStringLiteral("2 KB"));
        QCOMPARE(upload->cell(1, 3), clip);
        QCOMPARE(upload->cell(1, 4), QStringLiteral("2048"));
        QTRY_COMPARE(upload->row(1)->toolTip(0), clip);
        QVERIFY(upload->cell(2, 1).isEmpty());
        QCOMPARE(w->totalSizeLabel()->text().left(18), QStringLiteral("Total Files Size: "));

        // Remove is never offered for the REBOOT row.
        upload->setListIndex(0);
        QVERIFY(!page->removeItemButton->isEnabled());
        QVERIFY(page->UploadButton->isEnabled());
        upload->setListIndex(1);
        QVERIFY(page->removeItemButton->isEnabled());
        QTest::mouseClick(page->removeItemButton, Qt::LeftButton);
        QCOMPARE(upload->rowCount(), 3);

        // The hint shows in server mode only.
        QTest::mouseMove(upload->viewport(), QPoint(30, 30));
        QMouseEvent move(
            QEvent::MouseMove, QPointF(30, 30), QPointF(30, 30), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(upload->viewport(), &move);
        QVERIFY(page->localPorInfo->isVisible());
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(upload, &leave);
        QVERIFY(!page->localPorInfo->isVisible());

        // Clear All empties the list, REBOOT row included, and stays enabled.
        QCOMPARE(page->rebootOrClearAllButton->text(), QStringLiteral("Clear All"));
        QTest::mouseClick(page->rebootOrClearAllButton, Qt::LeftButton);
        QCOMPARE(upload->rowCount(), 0);
        QCOMPARE(w->totalSizeLabel()->text(), QStringLiteral("Total Files Size: 0 bytes"));
        QVERIFY(!page->UploadButton->isEnabled());
        QVERIFY(page->rebootOrClearAllButton->isEnabled());

        // A dropped file named reboot, in any letter case, is the REBOOT row: no second one
        // is added, neither by the drop nor by the deploy page's FTP server target, and it
        // cannot be removed.
        const QString reboot = makeFile(dir.path(), QStringLiteral("reboot"), 5);
        page->localPortListbox_DropObject({ reboot });
        QTRY_VERIFY_WITH_TIMEOUT(!page->dropChecking(), 20000); // looked at off the GUI thread
        QCOMPARE(columnTexts(upload), QStringList { QStringLiteral("reboot") });
        upload->setListIndex(0);
        QVERIFY(!page->removeItemButton->isEnabled());
        w->deployPage()->toVIRizuButton_Action();
        QCOMPARE(columnTexts(upload), QStringList { QStringLiteral("reboot") });
        w->setMainPage(MainPage::PlayerFiles);
        QTest::mouseClick(page->rebootOrClearAllButton, Qt::LeftButton);

        // A drop whose every file is refused still leaves the REBOOT row; back in player
        // mode that row goes.
        page->localPortListbox_DropObject({ blank });
        QTRY_VERIFY_WITH_TIMEOUT(!page->dropChecking(), 20000); // looked at off the GUI thread
        QCOMPARE(columnTexts(upload), QStringList { QStringLiteral("REBOOT") });
        w->ftp()->zkRemotePlayerSetting();
        QCOMPARE(upload->rowCount(), 0);
        QVERIFY(!page->loginSetButton->isHidden());
    }

    // A dropped item that cannot be sent (a file the system will not open, one gone, a pipe, a
    // link to a folder) is looked at as a file of the deploy list is: its row says why, in the
    // words of the list's rows, and carries the name and the reason the upload's report
    // gives; nothing is asked of the operator. A file that opens is a row as ever.
    void droppedItemThatCannotBeSentSaysWhy()
    {
        ScriptedDialogs dialogs;
        QTemporaryDir dir;
        // A file this user may not read lies on a share that refuses to open it, which root
        // cannot pass as it passes a file's mode.
        test::TestMount share(dir.path() + QStringLiteral("/backing"), dir.path() + QStringLiteral("/share"));
        if (!share.mounted())
            QSKIP(share.reason().constData());
        const auto ruleOff = qScopeGuard([&share] { share.setRule({}); });
        makeFile(share.backing(), QStringLiteral("CLIP.MPG"), 64);
        share.setRule([](const test::TestMount::Request &request) {
            return request.op == test::TestMount::Op::Open && request.name() == "CLIP.MPG" ? -EACCES : 0;
        });
        const QString good = makeFile(dir.path(), QStringLiteral("GOOD.MPG"), 2048);
        const QString pipe = dir.path() + QStringLiteral("/PIPE.MPG");
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        const QString linked = dir.path() + QStringLiteral("/LINKED");
        QVERIFY(QFile::link(dir.path() + QStringLiteral("/folder"), linked));

        App app;
        Window1 *w = app.window1();
        w->show();
        w->setMainPage(MainPage::PlayerFiles);
        PlayerFilesPage *page = w->playerFilesPage();
        ListBox *upload = w->localPortListbox();
        w->ftp()->viRizuFTPSetting();

        QVERIFY(dropUrls(upload->viewport(),
            { QUrl::fromLocalFile(share.path() + QStringLiteral("/CLIP.MPG")),
                QUrl::fromLocalFile(dir.path() + QStringLiteral("/GONE.MPG")), QUrl::fromLocalFile(pipe),
                QUrl::fromLocalFile(linked), QUrl::fromLocalFile(good) }));
        QTRY_VERIFY_WITH_TIMEOUT(!page->dropChecking(), 20000); // looked at off the GUI thread

        QCOMPARE(columnTexts(upload).join(u'\n'),
            QStringList(
                { "REBOOT", "CLIP.MPG - file could not be read: Permission denied", "GONE.MPG - file missing",
                    "PIPE.MPG - file is a pipe", "LINKED - file is a folder", "GOOD.MPG" })
                .join(u'\n'));
        const QStringList reasons { "file could not be read: Permission denied", "file missing",
            "file is a pipe", "file is a folder" };
        const QStringList names { "CLIP.MPG", "GONE.MPG", "PIPE.MPG", "LINKED" };
        for (int row = 1; row <= 4; ++row) {
            QCOMPARE(upload->cell(row, DeployListColumn::SizeText), QString()); // nothing to count
            QCOMPARE(upload->cell(row, DeployListColumn::Path), QString()); // nothing to send
            QCOMPARE(upload->cellTag(row, DeployListColumn::Name).toString(), names.at(row - 1));
            QCOMPARE(upload->cellTag(row, DeployListColumn::Path).toString(), reasons.at(row - 1));
        }
        QCOMPARE(upload->cell(5, DeployListColumn::SizeText), QStringLiteral("2 KB"));
        QCOMPARE(upload->cell(5, DeployListColumn::Path), good);
        QCOMPARE(dialogs.texts(), QStringList());
    }

    // Each upload writes the generated rows' files afresh into the staging folder and
    // sends them from there; the rows keep their cells.
    void generatedFilesWrittenAfresh()
    {
        ScriptedDialogs dialogs;
        QTemporaryDir staging;
        App app;
        Window1 *w = app.window1();
        w->show();
        QVERIFY(w->playerFilesPage());
        ListBox *upload = w->localPortListbox();
        upload->addRow({ QStringLiteral("DEFAULT.PRJ"), {}, {}, QStringLiteral("/old/DEFAULT.PRJ") });
        upload->addRow({ QStringLiteral(" schedule.ini ") });
        upload->addRow({ QStringLiteral("MY.PLL") });
        upload->addRow({ QStringLiteral("MY.LIST.PLL") });
        upload->addRow({ QStringLiteral("OTHER.PLL"), {}, {}, QStringLiteral("/m/other.pll") });
        makeFile(staging.path(), QStringLiteral("SCHEDULE.INI"), 3); // left by an earlier upload

        // The Upload press's work in the staging folder, as its task does it.
        const auto stage = [w](const QString &folder) {
            return UploadRun::stageInto(UploadRun::gather(w, w->transferState()), folder);
        };
        // No deployment built yet: the editor's playlist stands in for a playlist row.
        UploadRun::Staged staged = stage(staging.path());
        QCOMPARE(staged.failure, QString());
        QCOMPARE(staged.files,
            (QStringList { staging.path() + QStringLiteral("/DEFAULT.PRJ"),
                staging.path() + QStringLiteral("/SCHEDULE.INI"), staging.path() + QStringLiteral("/MY.PLL"),
                QString(), QString() }));
        QVERIFY(QFileInfo(staged.files[1]).size() != 3);
        QVERIFY(QFileInfo(staged.files[2]).isFile());
        QCOMPARE(upload->cell(0, 3), QStringLiteral("/old/DEFAULT.PRJ"));
        for (int row = 1; row < 4; ++row)
            QCOMPARE(upload->cell(row, 3), QString());

        // Without a DEFAULT.PRJ row above it a playlist row is neither written nor sent.
        upload->removeRow(0);
        QFile::remove(staging.path() + QStringLiteral("/MY.PLL"));
        staged = stage(staging.path());
        QCOMPARE(staged.failure, QString());
        QCOMPARE(staged.files.value(1), QString());
        QVERIFY(!QFile::exists(staging.path() + QStringLiteral("/MY.PLL")));
        QCOMPARE(staged.rows.at(1).reason,
            QStringLiteral("it is written only with the DEFAULT.PRJ row above it"));

        // A generated file that cannot be written stops the upload, naming it.
        staged = stage(QStringLiteral("/dev/null/staging"));
        QCOMPARE(staged.failure,
            QStringLiteral("The file ( SCHEDULE.INI ) could not be written, so nothing was sent."));
    }

    void connectDialogFromDatalogTab()
    {
        ScriptedDialogs dialogs;
        App app;
        Window1 *w = app.window1();
        w->show();
        w->ftp()->viRizuFTPSetting();
        w->setMainPage(MainPage::Tools);
        w->setToolsTab(ToolsTab::DatalogReader);
        w->shellHooks().openConnectWin(); // the datalog tab's button, not connected
        ConnectWin *c = w->playerFilesPage()->openConnectWin();
        QVERIFY(c && c->isVisible());
        // From the datalog tab: player mode forced, "FTP Server" disabled.
        QVERIFY(!w->transferState().ftpModeBool);
        QVERIFY(c->zkRpRdButton->isChecked());
        QVERIFY(!c->zkFtpRdButton->isEnabled());
        QCOMPARE(c->PortField->text(), QStringLiteral("21"));
        QCOMPARE(c->hostTextField->text(), QStringLiteral("ftp://"));
        QVERIFY(!c->hostTextField->isEnabled());
        QVERIFY(c->ConnectFtpButton->isEnabled());

        // The Connect rule follows the field changed last; a user name leaves it alone.
        QTest::keyClicks(c->ftpIPText1, QStringLiteral("127"));
        QVERIFY(c->ConnectFtpButton->isEnabled());
        QTest::keyClicks(c->PassField, QStringLiteral("x"));
        QTest::keyClick(c->PassField, Qt::Key_Backspace);
        QVERIFY(!c->ConnectFtpButton->isEnabled());
        QTest::keyClicks(c->UserField, QStringLiteral("op"));
        QVERIFY(!c->ConnectFtpButton->isEnabled());
        QTest::keyClicks(c->ftpIPText2, QStringLiteral("0"));
        QVERIFY(c->ConnectFtpButton->isEnabled());
        QCOMPARE(w->networkState().tempIP1, QStringLiteral("127"));
        QCOMPARE(w->transferState().UnameStr, QStringLiteral("op"));

        // Escape is Cancel: back to the datalog tab with "Tools" pushed; values kept.
        QTest::keyClick(c, Qt::Key_Escape);
        QVERIFY(!w->playerFilesPage()->openConnectWin());
        QCOMPARE(w->MainPage(), 2);
        QVERIFY(w->toolbar()->toolsItem()->isChecked());

        // From the deploy page's FTP-server target: server mode, Connect disabled.
        w->setMainPage(MainPage::PlayerFiles);
        w->playerFilesPage()->openConnectWinFor(true);
        c = w->playerFilesPage()->openConnectWin();
        QVERIFY(c);
        QVERIFY(w->transferState().ftpModeBool);
        QVERIFY(c->zkFtpRdButton->isChecked());
        QVERIFY(!c->ConnectFtpButton->isEnabled());
        QCOMPARE(c->ftpIPText1->text(), QStringLiteral("127"));
        QCOMPARE(c->UserField->text(), QStringLiteral("op"));
        QVERIFY(c->PassField->text().isEmpty());
        QVERIFY(w->transferState().PwordStr.isEmpty());
        QTest::mouseClick(c->CancelFtpButton, Qt::LeftButton);
        QCOMPARE(w->MainPage(), 4);
        QVERIFY(w->toolbar()->deployItem()->isChecked());
        QVERIFY(w->transferState().ftpModeBool); // a mode switch made in the dialog stays
    }

    // An address typed with leading zeros in its octets reaches the player those octets
    // name in decimal, as the octet fields check them: "010" is 10, not the octal 8.
    void connectDialogOctetsAreDecimal()
    {
        QTcpServer player;
        QVERIFY(player.listen(QHostAddress(QStringLiteral("127.0.0.10")), 0));
        ScriptedDialogs dialogs;
        App app;
        Window1 *w = app.window1();
        w->show();
        w->setMainPage(MainPage::PlayerFiles);
        w->playerFilesPage()->openConnectWinFor(false);
        ConnectWin *c = w->playerFilesPage()->openConnectWin();
        QVERIFY(c && c->isVisible());
        QTest::keyClicks(c->ftpIPText1, QStringLiteral("127"));
        QTest::keyClicks(c->ftpIPText2, QStringLiteral("000"));
        QTest::keyClicks(c->ftpIPText3, QStringLiteral("00"));
        QTest::keyClicks(c->ftpIPText4, QStringLiteral("010"));
        c->PortField->setText(QString::number(player.serverPort()));
        QTest::keyClicks(c->UserField, QStringLiteral("op"));
        QTest::keyClicks(c->PassField, QStringLiteral("secret"));
        QVERIFY(c->ConnectFtpButton->isEnabled());
        QTest::mouseClick(c->ConnectFtpButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(player.hasPendingConnections(), 20000);
    }

    // The port is read as the number fields read theirs: blanks and a sign before the
    // digits, the digits up to the first other character, at most the largest 32-bit value.
    void connectDialogReadsThePort_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("port");
        QTest::newRow("plain") << "2121" << 2121;
        QTest::newRow("plus sign") << "+21" << 21;
        QTest::newRow("tab before") << "\t21" << 21;
        QTest::newRow("blank and zero before, letter after") << " 021x" << 21;
        QTest::newRow("beyond 65535") << "65536" << 65536;
        QTest::newRow("beyond 32 bits") << "99999999999" << 2147483647;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("letter first") << "x21" << 0;
    }

    void connectDialogReadsThePort()
    {
        QFETCH(QString, text);
        QFETCH(int, port);
        ScriptedDialogs dialogs;
        App app;
        Window1 *w = app.window1();
        w->show();
        w->setMainPage(3);
        w->playerFilesPage()->openConnectWinFor(false);
        ConnectWin *c = w->playerFilesPage()->openConnectWin();
        QVERIFY(c);
        c->PortField->setText(text);
        QCOMPARE(w->transferState().tempPort, port);
        QCOMPARE(c->ConnectFtpButton->isEnabled(), port > 0);
        QTest::mouseClick(c->CancelFtpButton, Qt::LeftButton);
    }

    // The current user name matches whatever its letter case; the passwords match exactly.
    void loginSetupChecks()
    {
        App app;
        Window1 *w = app.window1();
        w->show();
        w->transferState().UnameStr = QStringLiteral("admin");
        w->transferState().PwordStr = QStringLiteral("Secret");
        w->playerFilesPage()->loginSetButton_Action();
        LoginSetupBox *box = w->playerFilesPage()->loginSetupBox();
        QVERIFY(box);
        QCOMPARE(box->windowTitle(), QStringLiteral("Login Setup - Marlow 2"));
        QTest::keyClicks(box->CurrentUsernameTextField, QStringLiteral("ADMIN"));
        QVERIFY(box->NewUsernameTextField->isEnabled());
        QTest::keyClicks(box->CurrentUsernameTextField, QStringLiteral("x"));
        QVERIFY(!box->NewUsernameTextField->isEnabled());
        QCOMPARE(box->CurrentUsernameTextField->text(), QStringLiteral("ADMINx"));
        QTest::keyClick(box->CurrentUsernameTextField, Qt::Key_Backspace);
        QVERIFY(box->NewUsernameTextField->isEnabled());
        QTest::keyClicks(box->CurrentPasswordTextField, QStringLiteral("secret"));
        QVERIFY(!box->NewPasswordTextField->isEnabled());
        QTest::keyClick(box->CurrentPasswordTextField, Qt::Key_Backspace);
        QTest::keyClicks(box->CurrentPasswordTextField, QStringLiteral("T"));
        box->CurrentPasswordTextField->selectAll();
        QTest::keyClicks(box->CurrentPasswordTextField, QStringLiteral("Secret"));
        QVERIFY(box->NewPasswordTextField->isEnabled());
        QTest::keyClicks(box->NewUsernameTextField, QStringLiteral("op"));
        QTest::keyClicks(box->NewPasswordTextField, QStringLiteral("Pass "));
        QTest::keyClicks(box->ConfirmedTextField, QStringLiteral("pass "));
        QVERIFY(!box->ChangeButton->isEnabled()); // letter case counts
        box->ConfirmedTextField->clear();
        QTest::keyClicks(box->ConfirmedTextField, QStringLiteral("Pass "));
        QVERIFY(box->ChangeButton->isEnabled());
        QCOMPARE(w->transferState().newUnameStr, QStringLiteral("op"));
        QCOMPARE(w->transferState().newPwordStr, QStringLiteral("Pass "));
        QTest::keyClicks(box->NewPasswordTextField, QStringLiteral("x"));
        QVERIFY(!box->ChangeButton->isEnabled());
        QTest::mouseClick(box->CancelSetupButton, Qt::LeftButton);
        QVERIFY(!w->playerFilesPage()->loginSetupBox());
        QCOMPARE(w->transferState().newUnameStr, QStringLiteral("op"));
    }

    void createDirectoryDialog()
    {
        ScriptedDialogs dialogs;
        App app;
        Window1 *w = app.window1();
        w->show();
        newDIRwin *d = w->playerFilesPage()->showNewDirWin();
        QCOMPARE(d->windowTitle(), QStringLiteral("Create directory - Marlow 2"));
        QVERIFY(!d->OKPushButton->isEnabled());
        QTest::keyClicks(d->dirTextField, QStringLiteral(" "));
        QVERIFY(d->OKPushButton->isEnabled());
        QTest::keyClick(d->dirTextField, Qt::Key_Backspace);
        QVERIFY(!d->OKPushButton->isEnabled());
        QCOMPARE(w->playerFilesPage()->showNewDirWin(), d); // the same one comes forward
        d->dirTextField->setText(QStringLiteral("a\nb"));
        QTest::keyClick(d->dirTextField, Qt::Key_Return);
        QCOMPARE(dialogs.lastText(), QStringLiteral("The name of the directory cannot hold line breaks."));
        QVERIFY(d->isVisible());
        QTest::keyClick(d, Qt::Key_Escape);
        QVERIFY(!w->playerFilesPage()->newDirWin());
    }
};

MARLOW2_GUI_TEST_MAIN(TestPlayerFilesPage)
#include "tst_playerfilespage.moc"
