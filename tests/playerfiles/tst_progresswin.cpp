// The progress window: its transfer line, showing again after Cancel, and the two kinds
// of Cancel (export or import, FTP work).

#include "app/app.h"
#include "app/window1.h"
#include "playerfiles/ftpcontroller.h"
#include "core/visiblename.h"
#include "guitestmain.h"
#include "playerfiles/progresswin.h"
#include "playerfiles/ftpsocket.h"
#include "playerfiles/playerfilespage.h"
#include "datalog/datalogpage.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

using namespace marlow2;

// Drives the progress window through the main window's FTP controller, which keeps one ProgressWin
// in transferState().myProgress. ShowProgress makes that window the first time and shows the same
// one after that. Transfer and Update fill its labels, CloseProgress hides it and empties them,
// and dropProgress lets it go. Cancel, from Escape or the Abort button, has two outcomes. While
// exportBool is set it only calls the copy-cancel callback. Otherwise it ends the FTP work and
// puts the page back in order.
class TestProgressWin : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void transferLineAndReuse()
    {
        App app;
        Window1 *w = app.window1();
        w->show();
        QVERIFY(!w->transferState().myProgress);
        w->ftp()->ShowProgress();
        ProgressWin *p = w->transferState().myProgress;
        QVERIFY(p);
        QVERIFY(p->isVisible());
        QCOMPARE(p->windowTitle(), QStringLiteral("Progressing - Marlow 2"));
        QCOMPARE(p->size(), QSize(253, 123));
        w->ftp()->ShowProgress();
        // A second ShowProgress must give back the same window, not a new one.
        QCOMPARE(w->transferState().myProgress.data(), p);

        // With a total of 0 only the running count is shown: 5000 bytes is 4.88 KB, shown as 4 KB.
        p->Transfer(5000, 0);
        QCOMPARE(p->TransferDetails->text(), QStringLiteral("4 KB transferred"));
        p->Transfer(2048, 2048);
        QCOMPARE(p->TransferDetails->text(), QStringLiteral("2 KB of 2 KB"));
        p->Update(QStringLiteral("Download <b>File</b>"), QStringLiteral("clip.mp4"));
        // Tags in the task must show as literal text, so server text cannot be drawn as markup.
        QCOMPARE(p->TaskField->textFormat(), Qt::PlainText);
        // a server's name of megabytes shows cut, with an ellipsis
        const QString name = QStringLiteral("CWD /") + QString(4 << 20, u'n');
        p->Update(QStringLiteral("Listing ") + name, name);
        // Each label keeps kMaxShownText - 1 characters plus one ellipsis, so neither is longer
        // than kMaxShownText.
        QCOMPARE(p->ProgressField->text(), name.left(kMaxShownText - 1) + QChar(0x2026));
        QCOMPARE(p->TaskField->text(), QString(QStringLiteral("Listing ") + name).left(kMaxShownText - 1) + QChar(0x2026));

        w->ftp()->CloseProgress();
        QVERIFY(!p->isVisible());
        QVERIFY(p->TaskField->text().isEmpty());
        QVERIFY(p->TransferDetails->text().isEmpty());
        // Progress arriving after a close shows the same window again.
        p->Transfer(10, 20);
        QVERIFY(p->isVisible());
        QCOMPARE(w->transferState().myProgress.data(), p);

        w->ftp()->dropProgress();
        QVERIFY(!w->transferState().myProgress);
    }

    void cancelDuringExportOnlyAsksToStop()
    {
        App app;
        Window1 *w = app.window1();
        w->show();
        // With exportBool set, Cancel goes to the copy-cancel callback and not to the FTP abort.
        w->bundleState().exportBool = true;
        w->ftp()->ShowProgress();
        ProgressWin *p = w->transferState().myProgress;
        int copyCancels = 0;
        p->setCopyCancel([&copyCancels] { ++copyCancels; });
        p->Update(QStringLiteral("Export File... 1 of 3"), QStringLiteral("a.mp4"));
        QTest::keyClick(p, Qt::Key_Escape);
        QCOMPARE(copyCancels, 1);
        QVERIFY(!p->isVisible());
        // Hiding keeps the task text until the next Update, which shows the window again with
        // Cancel enabled.
        QCOMPARE(p->TaskField->text(), QStringLiteral("Export File... 1 of 3"));
        p->Update(QStringLiteral("Export File... 2 of 3"), QStringLiteral("b.mp4"));
        QVERIFY(p->isVisible());
        QVERIFY(p->AbortButton->isEnabled());
    }

    void cancelOfFtpWork()
    {
        App app;
        Window1 *w = app.window1();
        w->show();
        w->buildToolsTabs(); // before its label is replaced by the stand-in
        QPushButton upload;
        upload.setEnabled(false);
        QLabel opening;
        opening.show();
        // The page's widgets are pointed at local ones so the test can watch what Cancel does.
        // They are set back to null before these locals are destroyed.
        w->playerFilesPage()->UploadButton = &upload;
        w->datalogPage()->openingStaticText = &opening;
        // A nonzero queue id shows whether Cancel resets it to 0.
        w->transferState().QueueID = 3;
        w->ftp()->ShowProgress();
        ProgressWin *p = w->transferState().myProgress;
        QTest::mouseClick(p->AbortButton, Qt::LeftButton);
        QCOMPARE(w->transferState().QueueID, 0);
        QVERIFY(upload.isEnabled());
        QVERIFY(opening.isHidden());
        QVERIFY(!w->bundleState().cancelCopy);
        QVERIFY(!w->transferState().mySocket->IsConnected());
        // Not logged in yet: the window was closed at once, ready with Cancel enabled.
        QVERIFY(!p->isVisible());
        QVERIFY(p->AbortButton->isEnabled());
        w->playerFilesPage()->UploadButton = nullptr;
        w->datalogPage()->openingStaticText = nullptr;
    }
};

MARLOW2_GUI_TEST_MAIN(TestProgressWin)
#include "tst_progresswin.moc"
