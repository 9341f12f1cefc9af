// The Button and RS-232 tabs and the sleep-button dialog inside the playlist editor, tried
// as a new user would: push buttons, a direct-track code and sleep buttons go into the
// .pll and the .bcf and come back when the playlist is opened again.

#include "../common/guitestmain.h"
#include "../common/rendered.h"
#include "../common/typing.h"

#include "app/app.h"
#include "app/choosebox.h"
#include "app/window1.h"
#include "controls/bcffile.h"
#include "controls/buttontab.h"
#include "controls/controlcodes.h"
#include "controls/controlwidgets.h"
#include "controls/pushbuttons.h"
#include "controls/rs232tab.h"
#include "controls/sleepbuttonbox.h"
#include "playlist/playlistpage.h"
#include "playlist/playlistwidgets.h"
#include "playlistfile/playlistcodec.h"
#include "schedule/schedulepage.h"
#include "schedule/scheduletask.h"
#include "ui/listbox.h"
#include "ui/pagepanel.h"
#include "ui/scripteddialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

using namespace marlow2;

namespace {

QString makeFile(const QString &folder, const QString &name)
{
    const QString path = folder + QLatin1Char('/') + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(QByteArray(1000, 'x'));
    return path;
}

} // namespace

class TestControlsInEditor : public QObject
{
    Q_OBJECT
private:
    ScriptedDialogs *m_dialogs = nullptr;
    App *m_app = nullptr;
    Window1 *w = nullptr;
    PlaylistPage *p = nullptr;
    QTemporaryDir *m_media = nullptr;

    void start(bool kipra, bool nerka)
    {
        m_app = new App;
        w = m_app->window1();
        ChooseBox *box = m_app->chooseBox();
        box->kiprabol = kipra;
        box->nerkaBol = nerka;
        box->lurnabol = !kipra && !nerka;
        p = w->playlistPage();
    }

    void dropTracks(int count)
    {
        QList<QUrl> urls;
        for (int i = 1; i <= count; ++i)
            urls.append(QUrl::fromLocalFile(makeFile(m_media->path(), QStringLiteral("clip%1.mpg").arg(i))));
        p->trackListbox_DropObject(urls);
        QCOMPARE(p->trackListbox->rowCount(), count);
        Q_EMIT p->upDownList->mouseMove(); // unfold the settings panel
        Q_EMIT p->upDownList->mouseUp();
    }

    void selectTrack(int row)
    {
        p->trackListbox->clearSelection();
        p->trackListbox->setSelected(row, true);
    }

private Q_SLOTS:
    void init()
    {
        m_dialogs = new ScriptedDialogs;
        m_media = new QTemporaryDir;
    }

    void cleanup()
    {
        delete m_app;
        m_app = nullptr;
        delete m_media;
        delete m_dialogs;
    }

    void tabsFollowTheEditor();
    void playlistCarriesButtonsAndCodes();
    void typedCountKeepsTheFocusAndTheTracks_data();
    void typedCountKeepsTheFocusAndTheTracks();
    void renderTabs();
};

void TestControlsInEditor::tabsFollowTheEditor()
{
    start(true, false); // Kipra
    ButtonTab *b = w->controlCodes()->buttonTab();
    Rs232Tab *r = w->controlCodes()->rs232Tab();
    QVERIFY(b && r);
    QCOMPARE(b->buttonListbox->parentWidget(), p->TabPanel1->page(1));
    QCOMPARE(r->rs232Listbox->parentWidget(), p->TabPanel1->page(2));
    dropTracks(3);
    QVERIFY(!b->b8RdButton->isEnabled());
    selectTrack(1);
    QVERIFY(b->b8RdButton->isEnabled() && b->noneRdButton->isEnabled());
    QVERIFY(!b->b16RdButton->isEnabled() && !b->userDifRdButton->isEnabled());
    QVERIFY(r->rs232AddButton->isEnabled() && r->autoGenCheckBox->isEnabled());

    // Add and Remove with no track selected change nothing.
    p->trackListbox->setCell(0, 8, QStringLiteral("A,"));
    selectTrack(0);
    p->trackListbox->clearSelection();
    QVERIFY(!r->rs232AddButton->isEnabled());
    r->rs232TextField->setText(QStringLiteral("B"));
    r->rs232AddButton_Action();
    r->rs232Listbox->setListIndex(0);
    r->rs232RemoveButton_Action();
    QCOMPARE(p->trackListbox->cell(0, 8), QStringLiteral("A,"));
    QCOMPARE(p->trackListbox->cell(1, 8), QString());

    // Removing a track empties both lists; a new playlist resets the tabs.
    selectTrack(0);
    QCOMPARE(r->rs232Listbox->rowCount(), 1);
    p->deleteTrackProcessing();
    QCOMPARE(r->rs232Listbox->rowCount(), 0);
    QCOMPARE(b->buttonListbox->rowCount(), 0);
    m_dialogs->setNextAnswer(2); // Don't Save
    m_app->newPlaylistOpen();
    QVERIFY(!b->noneRdButton->isEnabled() && !b->noneRdButton->isChecked());
    QVERIFY(!r->autoGenCheckBox->isEnabled());
}

void TestControlsInEditor::playlistCarriesButtonsAndCodes()
{
    start(false, true); // Nerka: every count
    dropTracks(3);
    ButtonTab *b = w->controlCodes()->buttonTab();
    Rs232Tab *r = w->controlCodes()->rs232Tab();

    // Track 2 gets two push buttons: play track 3, and "Next Track".
    selectTrack(1);
    p->TabPanel1->setCurrentIndex(SettingsTab::Button);
    QTest::mouseClick(b->userDifRdButton, Qt::LeftButton);
    b->userDfTextField->selectAll();
    QTest::keyClicks(b->userDfTextField, QStringLiteral("2"));
    QCOMPARE(b->buttonListbox->rowCount(), 2);
    b->buttonListbox->setListIndex(0);
    QTest::mouseClick(b->playTrackRdButton, Qt::LeftButton);
    b->playTrackTextField->selectAll();
    QTest::keyClicks(b->playTrackTextField, QStringLiteral("3"));
    b->buttonListbox->setListIndex(1);
    QTest::mouseClick(b->playerModeRdButton, Qt::LeftButton);
    b->playerModeComboBox->setFocus();
    QCOMPARE(b->playerModeComboBox->currentText(), QStringLiteral("Stop")); // its default code A2
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(b->playerModeComboBox, Qt::Key_Down); // Stop ... Next Track
    QCOMPARE(p->trackListbox->cell(1, 9), QStringLiteral("2_3,A9,"));

    // And a direct-track code.
    p->TabPanel1->setCurrentIndex(SettingsTab::Rs232);
    r->rs232TextField->setFocus();
    QTest::keyClicks(r->rs232TextField, QStringLiteral("555"));
    QTest::keyClick(r->rs232TextField, Qt::Key_Return);
    QCOMPARE(p->trackListbox->cell(1, 8), QStringLiteral("555,"));
    QCOMPARE(p->trackListbox->rowCount(), 3); // Return did not press "Remove Track"

    // Sleep mode with 16 sleep buttons; button 1 jumps to track 2.
    QTest::mouseClick(p->sleepRadioButton, Qt::LeftButton);
    QTest::mouseClick(p->sleepDefPushButton, Qt::LeftButton);
    SleepButtonBox *box = w->controlCodes()->sleepButtonBox();
    QVERIFY(box);
    box->b16RadioButton->click();
    box->pushButtonListbox->setListIndex(0);
    box->jumpToPopupMenu->setFocus();
    QTest::keyClick(box->jumpToPopupMenu, Qt::Key_Down);
    box->okPushButton->click();
    QTRY_VERIFY(!w->controlCodes()->sleepButtonBox());

    const QString path = m_media->path() + QStringLiteral("/show.pll");
    m_dialogs->setNextFileName(path);
    m_app->PlaylistSave();
    QCOMPARE(p->storePlaylistListbox->cell(0, 5), QStringLiteral("Yes"));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const pll::DecodedPlaylist decoded = pll::decodePlaylist(file.readAll());
    QVERIFY(decoded.ok());
    QCOMPARE(decoded.data.tracks.at(1).buttons, QStringLiteral("2_3,A9,"));
    QCOMPARE(decoded.data.tracks.at(0).buttons, QString());
    QCOMPARE(decoded.data.sleepCount, QStringLiteral("16"));
    QCOMPARE(decoded.data.sleepButtons.mid(0, 2), (QList<int> { 2, 1 }));
    QStringList codes(3);
    QCOMPARE(openBcfFile(m_media->path() + QStringLiteral("/show.bcf"), codes), BcfReadStatus::Read);
    QCOMPARE(codes, (QStringList { QString(), QStringLiteral("555,"), QString() }));

    // Opened again, the track shows them.
    m_app->newPlaylistOpen();
    m_dialogs->setNextFileName(path);
    m_app->PlaylistOpen();
    QCOMPARE(p->trackListbox->cell(1, 8), QStringLiteral("555,"));
    selectTrack(1);
    QCOMPARE(r->rs232Listbox->rowCount(), 1);
    QCOMPARE(r->rs232Listbox->cell(0, 0), QStringLiteral("555"));
    QVERIFY(b->userDifRdButton->isChecked());
    QCOMPARE(b->userDfTextField->text(), QStringLiteral("2"));
    QCOMPARE(b->buttonListbox->cell(1, 1), QStringLiteral("A9"));

    // The playlist goes into a project (Add Playlist, and a daily task that plays it), and
    // the project is saved: its BARCODE.INI carries the code (playlist 0, track index 1)
    // and the command keys.
    m_dialogs->clear();
    m_dialogs->setNextFileName(path);
    m_app->addPlaylistFile();
    QCOMPARE(w->schedulePage()->projectPlaylists().size(), 1);
    w->schedulePage()->setTasks({ ScheduleTask { QStringLiteral("1"), QStringLiteral("Daily"),
        QStringLiteral("Day"), QStringLiteral("08 : 00 : 00"), QStringLiteral("show.pll"), QString() } });
    m_dialogs->setNextFileName(m_media->path() + QStringLiteral("/myshow.prj"));
    m_app->PRJSave();
    QVERIFY2(m_app->prjSavedBool, qPrintable(m_dialogs->texts().join(u'|')));
    QFile ini(m_media->path() + QStringLiteral("/myshow/BARCODE.INI"));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QByteArray bytes = ini.readAll();
    QVERIFY(bytes.startsWith(
        "### This document is generated by Marlow 2 ###\r\n\r\n[Barcode]\r\nBC1=555\r\nBC2=0001\r\n"));
    QVERIFY(bytes.contains("\r\n[555]\r\nplaylist=0\r\ntrack=1\r\n[0001]\r\nrs232key=1\r\naction=1\r\n"));
    QVERIFY(bytes.endsWith("[0008]\r\nrs232key=1\r\naction=8\r\n"));

    // Opening the project reads its BARCODE.INI back: the code store and the command keys.
    w->bcCodeStoreListbox()->deleteAllRows();
    w->controlsState().directTrackCodes.setRs232CountArray(0, 0);
    m_dialogs->setNextFileName(m_media->path() + QStringLiteral("/myshow/myshow.prj"));
    m_app->openPRJProcessing();
    QCOMPARE(w->bcCodeStoreListbox()->rowCount(), 8);
    QCOMPARE(w->controlsState().directTrackCodes.rs232CountArray(0), 2);
    QCOMPARE(w->controlsState().directTrackCodes.rs232Array(0, 1), QStringLiteral("555,"));
}

void TestControlsInEditor::typedCountKeepsTheFocusAndTheTracks_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("radio"); // the count radio on at the end of the typing
    QTest::addColumn<QString>("field"); // the count field's text then
    QTest::addColumn<int>("count");
    QTest::newRow("8 Return") << "8"
                              << "b8RdButton"
                              << "32" << 8;
    QTest::newRow("08 Return") << "08"
                               << "b8RdButton"
                               << "08" << 8;
    QTest::newRow("16 Return") << "16"
                               << "b16RdButton"
                               << "32" << 16;
}

// A new user picks a track in the list, chooses "User defined" and types a count that the
// tab shows with a radio of its own, then presses Return: the field keeps the focus while it
// is typed into, and neither that Return nor the next one removes a track.
void TestControlsInEditor::typedCountKeepsTheFocusAndTheTracks()
{
    QFETCH(QString, typed);
    QFETCH(QString, radio);
    QFETCH(QString, field);
    QFETCH(int, count);
    start(false, true); // Nerka: every count
    w->show();
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
    dropTracks(3);
    ButtonTab *b = w->controlCodes()->buttonTab();
    const QRect second = p->trackListbox->visualItemRect(p->trackListbox->row(1));
    QTest::mouseClick(p->trackListbox->viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(p->trackListbox->listIndex(), 1);
    QVERIFY(p->removeTrackButton->isDefault());
    p->TabPanel1->setCurrentIndex(SettingsTab::Button);
    QTest::mouseClick(b->userDifRdButton, Qt::LeftButton);
    QLineEdit *edit = b->userDfTextField;
    QTest::mouseClick(edit, Qt::LeftButton);
    test::typeOver(edit, typed);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(parseButtonSetting(p->trackListbox->cell(1, 9)).count, count); // at once

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(p->trackListbox->rowCount(), 3);
    auto *on = w->findChild<QRadioButton *>(radio);
    QVERIFY(on->isChecked());
    QVERIFY(!edit->isEnabled());
    QCOMPARE(edit->text(), field);
    QCOMPARE(p->trackListbox->cell(1, 9), defaultButtonSetting(count));
    // The focus went to the radio that shows the count, not to the track list.
    QCOMPARE(QApplication::focusWidget(), on);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(p->trackListbox->rowCount(), 3);
    QCOMPARE(p->trackListbox->cell(1, 9), defaultButtonSetting(count));
}

void TestControlsInEditor::renderTabs()
{
    start(false, false);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    dropTracks(4);
    p->trackListbox->setCell(1, 8, QStringLiteral("111,112,"));
    p->trackListbox->setCell(1, 9, defaultButtonSetting(8));
    selectTrack(1);
    ButtonTab *b = w->controlCodes()->buttonTab();
    Rs232Tab *r = w->controlCodes()->rs232Tab();
    QVERIFY(b && r);
    b->buttonListbox->setListIndex(4);
    p->TabPanel1->setCurrentIndex(SettingsTab::Button);
    MARLOW2_VERIFY_RENDERED(w, "controls-button-tab.png", p->trackListbox, b->buttonListbox);
    p->TabPanel1->setCurrentIndex(SettingsTab::Rs232);
    QCOMPARE(r->rs232Listbox->rowCount(), 2);
    MARLOW2_VERIFY_RENDERED(w, "controls-rs232-tab.png", r->rs232Listbox, r->rs232TextField);
}

MARLOW2_GUI_TEST_MAIN(TestControlsInEditor)
#include "tst_controlsineditor.moc"
