// Numbers typed into the window's fields and a save chosen with its key while the field
// still has the focus: the save takes the value of the field's all-zero rule, and the field
// shows that value, as it does when the typing ends with Return or Tab.

#include "app/app.h"
#include "app/choosebox.h"
#include "app/toolbar1.h"
#include "app/window1.h"
#include "controls/buttontab.h"
#include "controls/controlcodes.h"
#include "controls/rs232tab.h"
#include "controls/sleepbuttonbox.h"
#include "guitestmain.h"
#include "playerconfig/virizutab.h"
#include "playlist/playlistpage.h"
#include "playlist/playlistwidgets.h"
#include "playlistfile/playlistcodec.h"
#include "project/options.h"
#include "typing.h"
#include "ui/listbox.h"
#include "ui/pagepanel.h"
#include "ui/scripteddialogs.h"
#include "media/mediapage.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

using namespace marlow2;

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class TestTypedNumbers : public QObject
{
    Q_OBJECT
private:
    ScriptedDialogs *m_dialogs = nullptr;
    QTemporaryDir *m_dir = nullptr;
    App *m_app = nullptr;
    Window1 *w = nullptr;
    PlaylistPage *p = nullptr;

    // The main window of the Nerka series (every count), active, with three tracks and the
    // second one picked in the list, the settings panel unfolded.
    void start()
    {
        m_app = new App;
        w = m_app->window1();
        ChooseBox *box = m_app->chooseBox();
        box->nerkaBol = true;
        w->show();
        QApplication::setActiveWindow(w);
        QVERIFY(QTest::qWaitForWindowActive(w));
        w->Win1Activate();
        p = w->playlistPage();
        QList<QUrl> urls;
        for (int i = 1; i <= 3; ++i) {
            const QString path = m_dir->filePath(QStringLiteral("clip%1.mpg").arg(i));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(1000, 'x'));
            urls.append(QUrl::fromLocalFile(path));
        }
        p->trackListbox_DropObject(urls);
        QCOMPARE(p->trackListbox->rowCount(), 3);
        // The clips are no movies: a preview of them would only open and fail meanwhile, and
        // offscreen a movie's video window takes the activation from a dialog opened later.
        if (w->mediaPage()->autoFilePreviewCheckBox()->isChecked())
            click(w->mediaPage()->autoFilePreviewCheckBox());
        Q_EMIT p->upDownList->mouseMove(); // unfold the settings panel
        Q_EMIT p->upDownList->mouseUp();
        const QRect second = p->trackListbox->visualItemRect(p->trackListbox->row(1));
        QTest::mouseClick(p->trackListbox->viewport(), Qt::LeftButton, {}, second.center());
        QCOMPARE(p->trackListbox->listIndex(), 1);
    }

    // Clicks a control as the operator does.
    static void click(QWidget *control)
    {
        QVERIFY(control->isEnabled());
        QTest::mouseClick(control, Qt::LeftButton);
    }

    // Shows the field and whatever it needs to take typing, as the operator would.
    void prepare(const QString &field, QLineEdit **edit)
    {
        ButtonTab *b = w->controlCodes()->buttonTab();
        Rs232Tab *r = w->controlCodes()->rs232Tab();
        if (field == u"trackTextField") {
            click(p->trackRadioButton);
        } else if (field == u"userDfTextField") {
            p->TabPanel1->setCurrentIndex(SettingsTab::Button);
            click(b->userDifRdButton);
        } else if (field == u"playTrackTextField") {
            p->TabPanel1->setCurrentIndex(SettingsTab::Button);
            click(b->b8RdButton);
            b->buttonListbox->setListIndex(0);
            click(b->playTrackRdButton);
        } else if (field == u"startTtextField" || field == u"endTtextField") {
            p->TabPanel1->setCurrentIndex(SettingsTab::Rs232);
            click(r->autoGenCheckBox);
        } else if (field == u"userTextField") {
            click(p->sleepRadioButton);
            click(p->sleepDefPushButton);
            SleepButtonBox *box = w->controlCodes()->sleepButtonBox();
            QVERIFY(box);
            QTRY_VERIFY(box->isActiveWindow());
            click(box->userDifRadioButton);
            *edit = box->userTextField;
            return;
        } else if (field.startsWith(u"txtSync")) {
            w->setMainPage(MainPage::Tools);
            w->setToolsTab(ToolsTab::VirizuTool);
        }
        *edit = w->findChild<QLineEdit *>(field);
    }

    // The value that the file the keys saved holds for the field ("" for a field that no
    // file holds).
    QString savedValue(const QString &field)
    {
        if (field.startsWith(u"txtSync")) {
            const OptionsReadResult read = readOptions();
            if (read.state != OptionsFileState::Read)
                return QStringLiteral("<no options file>");
            return field == u"txtSyncIntTime" ? read.options.txtSyncIntTime : read.options.txtSyncDatalogTime;
        }
        const pll::DecodedPlaylist decoded
            = pll::decodePlaylist(readFile(m_dir->filePath(QStringLiteral("typed.pll"))));
        if (!decoded.ok())
            return QStringLiteral("<no playlist>");
        const pll::TrackData &track = decoded.data.tracks.value(1);
        if (field == u"timesTextField")
            return track.playTime;
        if (field == u"trackTextField")
            return track.thenAction;
        if (field == u"startTrackTextField")
            return decoded.data.startTrack;
        if (field == u"userDfTextField" || field == u"playTrackTextField")
            return track.buttons;
        if (field == u"userTextField")
            return decoded.data.sleepCount;
        return QString();
    }

private Q_SLOTS:
    void init()
    {
        m_dialogs = new ScriptedDialogs;
        m_dir = new QTemporaryDir;
    }

    void cleanup()
    {
        delete m_app;
        m_app = nullptr;
        delete m_dir;
        delete m_dialogs;
    }

    void zeroSavedWithItsKeyShowsWhatWasSaved_data();
    void zeroSavedWithItsKeyShowsWhatWasSaved();
};

void TestTypedNumbers::zeroSavedWithItsKeyShowsWhatWasSaved_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("keys"); // pressed after the "0", each where the focus then is
    QTest::addColumn<QString>("shown"); // the field's text once the file is written
    QTest::addColumn<QString>("saved"); // what the file holds for it

    // The playlist (Ctrl+S: Save; the playlist has no file yet, so Save As names it).
    QTest::newRow("play time") << "timesTextField"
                               << "Ctrl+S"
                               << "1"
                               << "Time1";
    QTest::newRow("Then track") << "trackTextField"
                                << "Ctrl+S"
                                << "1"
                                << "1";
    QTest::newRow("start track") << "startTrackTextField"
                                 << "Ctrl+S"
                                 << "1"
                                 << "1";
    QTest::newRow("push-button count") << "userDfTextField"
                                       << "Ctrl+S"
                                       << "1"
                                       << "1_A1,";
    QTest::newRow("push-button play track") << "playTrackTextField"
                                            << "Ctrl+S"
                                            << "1"
                                            << "8_1,A2,A3,AB,A9,A7,A6,A8,";
    // The toolbar takes no focus: its Open Playlist asks to save the playlist first, and
    // the save takes the value the typing ended with.
    QTest::newRow("play time, toolbar Open Playlist") << "timesTextField"
                                                     << "toolbar"
                                                     << "1"
                                                     << "Time1";
    // The track range is no file's: its rule shows when the save ends the typing.
    QTest::newRow("RS-232 start track") << "startTtextField"
                                        << "Ctrl+S"
                                        << "1" << QString();
    QTest::newRow("RS-232 end track") << "endTtextField"
                                      << "Ctrl+S"
                                      << "2" << QString();
    // The sleep-button dialog is modal: Return ends the typing there and presses OK, and
    // the playlist is saved in the window afterwards.
    QTest::newRow("sleep-button count") << "userTextField"
                                        << "Return, Ctrl+S"
                                        << "1"
                                        << "1";
    // On the Tools page neither the playlist's nor the project's Save is on offer; what the
    // sync settings' fields hold is saved there by Quit (Ctrl+Q), into the options file.
    QTest::newRow("sync interval") << "txtSyncIntTime"
                                   << "Ctrl+Q"
                                   << "1"
                                   << "1";
    QTest::newRow("datalog interval") << "txtSyncDatalogTime"
                                      << "Ctrl+Q"
                                      << "1"
                                      << "1";
}

void TestTypedNumbers::zeroSavedWithItsKeyShowsWhatWasSaved()
{
    QFETCH(QString, field);
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    QFETCH(QString, saved);
    start();
    QLineEdit *edit = nullptr;
    prepare(field, &edit);
    QVERIFY(edit);
    QTest::mouseClick(edit, Qt::LeftButton);
    test::typeOver(edit, QStringLiteral("0")); // a typed zero waits for the end of the typing
    if (QTest::currentTestFailed())
        return;

    QString shownAtOk;
    if (SleepButtonBox *box = w->controlCodes()->sleepButtonBox())
        connect(box->okPushButton, &QPushButton::pressed, this, [&] { shownAtOk = edit->text(); });
    // The playlist has no file yet: Save asks for its name. Quit asks whether to save it.
    if (keys == u"Ctrl+Q")
        m_dialogs->setNextAnswer(2); // Don't Save
    else
        m_dialogs->setNextFileName(m_dir->filePath(QStringLiteral("typed.pll")));
    if (keys == u"toolbar") {
        m_dialogs->setNextAnswer(1); // Save; the open dialog that follows is cancelled
        QWidget *button = w->toolbar()->widgetForAction(w->toolbar()->openPlaylistItem());
        QVERIFY(button && button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), edit); // the toolbar takes no focus
        QCOMPARE(edit->text(), shown);
        QCOMPARE(savedValue(field), saved);
        QCOMPARE(p->trackListbox->rowCount(), 3);
        return;
    }
    const QKeySequence sequence(keys);
    for (int i = 0; i < sequence.count(); ++i) {
        QTRY_VERIFY(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), sequence[i].key(), sequence[i].keyboardModifiers());
        if (field == u"userTextField" && i == 0) { // OK closed the dialog
            QTRY_VERIFY(!w->controlCodes()->sleepButtonBox());
            QApplication::setActiveWindow(w);
            QVERIFY(QTest::qWaitForWindowActive(w));
        }
    }
    if (field == u"userTextField") {
        QCOMPARE(shownAtOk, shown);
    } else {
        if (keys != u"Ctrl+Q")
            QCOMPARE(QApplication::focusWidget(), edit); // a save by its key leaves the focus
        QCOMPARE(edit->text(), shown);
    }
    QCOMPARE(savedValue(field), saved);
    QCOMPARE(p->trackListbox->rowCount(), 3);
}

MARLOW2_GUI_TEST_MAIN(TestTypedNumbers)
#include "tst_typednumbers.moc"
