#pragma once

// The fixture of the tests that drive the Deploy page: a new program for each test with
// scripted dialogs and a temporary folder, its window shown for a series, and what those
// tests do on it as the operator does.

#include "app/app.h"
#include "app/choosebox.h"
#include "app/toolbar1.h"
#include "app/window1.h"
#include "deploy/deploypage.h"
#include "playerconfig/virizutab.h"
#include "playlist/playlistpage.h"
#include "ui/scripteddialogs.h"

#include <QDir>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <memory>

namespace deploytest {

enum Series { Kipra, Lurna, Nerka, Rokta };

// What the page says of a run that stopped before it wrote any of the four files of a
// playlist of one clip, a.mpg.
inline QString noneOfTheClipsFilesDeployed()
{
    return QStringLiteral("Total 0 files were deployed.\n"
                          "These files were not deployed:\n"
                          "DEFAULT.PRJ - not written\n"
                          "BARCODE.INI - not written\n"
                          "SHOP.PLL - not written\n"
                          "a.mpg - not written");
}

class PageFixture
{
protected:
    std::unique_ptr<marlow2::ScriptedDialogs> dialogs;
    std::unique_ptr<marlow2::App> app;
    std::unique_ptr<QTemporaryDir> tmp;
    marlow2::Window1 *w = nullptr;
    marlow2::DeployPage *page = nullptr;

    // For the test class's init() and cleanup().
    void setUpTest()
    {
        dialogs = std::make_unique<marlow2::ScriptedDialogs>();
        tmp = std::make_unique<QTemporaryDir>();
    }
    void tearDownTest()
    {
        app.reset();
        dialogs.reset();
        tmp.reset();
        // The next test saves its project under the same name in a fresh work folder.
        QDir(QDir::homePath() + QStringLiteral("/Documents")).removeRecursively();
    }

    // The program started for series, its window shown.
    void start(Series series)
    {
        app = std::make_unique<marlow2::App>();
        w = app->window1();
        marlow2::ChooseBox *box = app->chooseBox();
        box->kiprabol = series == Kipra;
        box->lurnabol = series == Lurna;
        box->nerkaBol = series == Nerka;
        box->roktaBol = series == Rokta;
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->Win1Activate();
        page = w->deployPage();
        QVERIFY(page);
    }

    // The Deploy item, as the operator clicks it; returns once the deploy list is built (its
    // media are checked off the GUI thread).
    void deployItem()
    {
        w->toolbar()->deployItem()->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!page->isBuilding(), 20000);
    }

    // The editor's playlist of the given tracks, with the sync settings applied when asked
    // (VIRIZU.INI is then written after the media), saved as Shop.pll and built into the
    // deploy list by the Deploy item.
    void deployTracks(const QStringList &tracks, bool virizu = false)
    {
        QList<QUrl> urls;
        for (const QString &track : tracks)
            urls << QUrl::fromLocalFile(track);
        w->playlistPage()->trackListbox_DropObject(urls);
        QTRY_COMPARE(w->trackListbox()->rowCount(), int(tracks.size()));
        if (virizu) {
            w->toolbar()->toolsItem()->trigger();
            w->setToolsTab(marlow2::ToolsTab::VirizuTool);
            QTest::mouseClick(w->virizuTab()->virizuApplyButton, Qt::LeftButton);
            w->toolbar()->editPlaylistItem()->trigger();
        }
        dialogs->setNextAnswer(1);
        dialogs->setNextFileName(tmp->path() + QStringLiteral("/Shop.pll"));
        deployItem();
    }

    // Chooses folder through a target button (the card's when none is given) and answers
    // the size question (1 confirms it); returns as the run begins, the messages recorded
    // before it forgotten.
    void startDeployTo(const QString &folder, QToolButton *target = nullptr, int answer = 1)
    {
        dialogs->clear();
        dialogs->setNextFileName(folder);
        dialogs->setNextAnswer(answer);
        QTest::mouseClick(target ? target : page->toCFSDButton, Qt::LeftButton);
    }
};

} // namespace deploytest
