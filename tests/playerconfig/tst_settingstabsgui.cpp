#include "app/app.h"
#include "app/choosebox.h"
#include "app/window1.h"
#include "core/folders.h"
#include "core/safefile.h"
#include "core/secretstore.h"
#include "deploy/deploypage.h"
#include "deploy/generatedfiles.h"
#include "fullfilesystem.h"
#include "guitestmain.h"
#include "listtexts.h"
#include "playerconfig/settingstabs.h"
#include "playerconfig/usbupdatetab.h"
#include "playerconfig/virizutab.h"
#include "project/options.h"
#include "ui/keyringsecretstore.h"
#include "ui/listbox.h"
#include "ui/octetfield.h"
#include "ui/pagepanel.h"
#include "ui/scripteddialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <algorithm>
#include <iterator>
#include <optional>

#include <unistd.h>

using namespace marlow2;

namespace {

// The main window once the series is chosen (0 Kipra, 1 Lurna, 2 Nerka, 3 Rokta).
Window1 *chooseSeries(App &app, int series)
{
    ChooseBox *box = app.chooseBox();
    box->kiprabol = series == 0;
    box->lurnabol = series == 1;
    box->nerkaBol = series == 2;
    box->roktaBol = series == 3;
    Window1 *w = app.window1();
    w->show();
    QApplication::setActiveWindow(w);
    w->Win1Activate();
    return w;
}

// The two settings tabs in the main window (Nerka series) with the Tools page showing
// tab, queuing in the Deploy page's deploy and upload lists.
struct Tabs
{
    App app;
    Window1 *w;
    UsbUpdateTab *usb;
    VirizuTab *virizu;
    IniFileQueue *queue;

    explicit Tabs(int tab = 0)
        : w(chooseSeries(app, 2))
        , usb(w->usbUpdateTab())
        , virizu(w->virizuTab())
        , queue(w->iniFileQueue())
    {
        w->setMainPage(MainPage::Tools);
        w->setToolsTab(tab);
    }

    QStringList deployList() const { return test::columnTexts(w->deployFileListbox()); }
    QStringList uploadList() const { return test::columnTexts(w->localPortListbox()); }
};

// Writes the file of kind at path from the window's settings as the deployment and the
// export gather them.
bool writeFromWindow(Window1 *w, deploy::GeneratedKind kind, const QString &path)
{
    return deploy::writeGeneratedFile(kind, path, generatedSourcesOf(w, deploy::DeployMode::Playlist, w->bundleState().exportBool));
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The program's own keyring store, with no keyring behind it: while this lives, an
// application object installs the store (the tests' switch that keeps it out is lifted),
// and with no session bus its reads at start-up fail and it keeps to memory. A late
// keyring answer is then played through the store itself: the secret in its cache, and
// its loaded signal.
class KeyringWithoutKeyring
{
public:
    KeyringWithoutKeyring()
    {
        for (const char *name : kNames) {
            m_saved.append(
                qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt);
            qunsetenv(name);
        }
    }
    ~KeyringWithoutKeyring()
    {
        for (int i = 0; i < int(std::size(kNames)); ++i) {
            if (m_saved.at(i))
                qputenv(kNames[i], *m_saved.at(i));
        }
    }
    // Waits for the store of app to give up on the keyring.
    static void settle(App &app)
    {
        KeyringSecretStore *store = app.keyring();
        QVERIFY(store);
        QTRY_COMPARE_WITH_TIMEOUT(store->pendingJobs(), 0, 10000);
        QVERIFY(!store->keyringWorks());
    }
    static void answer(App &app, const QString &key, const QString &secret)
    {
        KeyringSecretStore *store = app.keyring();
        store->write(key, secret);
        Q_EMIT store->loaded(key);
    }

private:
    static constexpr const char *kNames[] = { "MARLOW2_NO_KEYRING", "DBUS_SESSION_BUS_ADDRESS", "DISPLAY" };
    QList<std::optional<QByteArray>> m_saved;
};

} // namespace

class TestSettingsTabsGui : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initialState()
    {
        Tabs t;
        const UsbUpdateTab &u = *t.usb;
        QVERIFY(!u.RadioButton1->isChecked() && u.RadioButton2->isChecked());
        QVERIFY(!u.RadioButton3->isChecked() && u.RadioButton4->isChecked());
        QVERIFY(u.RadioButton5->isChecked() && !u.RadioButton6->isChecked());
        QVERIFY(u.getDatalogCheckBox->isChecked());
        QVERIFY(u.usbApplyButton->isEnabled() && !u.usbCancelButton->isEnabled());

        const VirizuTab &v = *t.virizu;
        QCOMPARE(v.settings(), SyncSettings());
        QVERIFY(v.virizuApplyButton->isEnabled() && !v.virizuCancelButton->isEnabled());
        for (QWidget *hidden : std::initializer_list<QWidget *>{
                 v.txtSyncIncFile, v.txtSyncExcFile, v.txtSyncContentIP, v.txtSyncContentIP1, v.txtSyncContentIP2,
                 v.txtSyncContentIP3, v.txtSyncDatalogIP, v.txtSyncDatalogIP1, v.txtSyncDatalogIP2,
                 v.txtSyncDatalogIP3})
            QVERIFY(hidden->isHidden());
        QCOMPARE(v.txtSyncContentPassword->echoMode(), QLineEdit::Password);
        QCOMPARE(v.txtSyncDatalogUserPassword->echoMode(), QLineEdit::Password);
    }

    // Apply queues the files, Cancel withdraws them; the box decides whether GETLOG.INI goes.
    void usbApplyAndCancel()
    {
        Tabs t;
        QTest::mouseClick(t.usb->usbApplyButton, Qt::LeftButton);
        QCOMPARE(t.deployList(), (QStringList{"GETLOG.INI", "UPDATE.INI"}));
        QVERIFY(t.uploadList().isEmpty());
        QVERIFY(t.usb->applied() && t.usb->usbCancelButton->isEnabled());

        QTest::mouseClick(t.usb->usbCancelButton, Qt::LeftButton);
        QVERIFY(t.deployList().isEmpty());
        QVERIFY(!t.usb->applied() && !t.usb->usbCancelButton->isEnabled());

        // Turning the box off while not applied changes no list; Apply then queues UPDATE.INI.
        QTest::mouseClick(t.usb->getDatalogCheckBox, Qt::LeftButton);
        QVERIFY(!t.usb->getDatalogCheckBox->isChecked());
        QVERIFY(!t.usb->applied());
        QTest::mouseClick(t.usb->usbApplyButton, Qt::LeftButton);
        QCOMPARE(t.deployList(), QStringList{"UPDATE.INI"});
    }

    // Apply alone, with no other count or heading around it: the deploy list's heading
    // counts every row the list holds, those queued before included.
    void usbApplyAloneHeadsTheList_data()
    {
        QTest::addColumn<int>("earlier"); // rows queued before, not yet counted
        QTest::addColumn<bool>("datalog");
        QTest::addColumn<QString>("heading");
        QTest::newRow("datalog on") << 0 << true << QStringLiteral("File Name ( 2 )");
        QTest::newRow("datalog off") << 0 << false << QStringLiteral("File Name ( 1 )");
        QTest::newRow("after two rows") << 2 << true << QStringLiteral("File Name ( 4 )");
    }

    void usbApplyAloneHeadsTheList()
    {
        QFETCH(int, earlier);
        QFETCH(bool, datalog);
        QFETCH(QString, heading);
        Tabs t;
        for (int i = 0; i < earlier; ++i)
            t.queue->appendToDeployList(QStringLiteral("P%1.PLL").arg(i));
        if (!datalog)
            QTest::mouseClick(t.usb->getDatalogCheckBox, Qt::LeftButton, {},
                QPoint(6, t.usb->getDatalogCheckBox->height() / 2));
        QCOMPARE(t.usb->getDatalogCheckBox->isChecked(), datalog);
        QTest::mouseClick(t.usb->usbApplyButton, Qt::LeftButton);
        QCOMPARE(t.w->deployFileListbox()->rowCount(), earlier + (datalog ? 2 : 1));
        QCOMPARE(t.w->deployFileListbox()->heading(0), heading);
    }

    // The heading takes its count from the list it heads, whether or not the lists were
    // counted since they changed.
    void headingCountsTheListItHeads()
    {
        Tabs t;
        for (const char *name : { "A.PLL", "UPDATE.INI", "GETLOG.INI" })
            t.queue->appendToDeployList(QLatin1String(name));
        t.queue->setDeployListHeading();
        QCOMPARE(t.w->deployFileListbox()->heading(0), QStringLiteral("File Name ( 3 )"));
        t.queue->AllListboxListCount();
        t.w->deployFileListbox()->removeRow(0);
        t.queue->setDeployListHeading();
        QCOMPARE(t.w->deployFileListbox()->heading(0), QStringLiteral("File Name ( 2 )"));
    }

    void usbOperatorEditWithdraws_data()
    {
        QTest::addColumn<int>("control"); // 0..5 radio buttons 1..6, 6 the check box
        QTest::addColumn<bool>("withdraws");
        QTest::newRow("RadioButton1") << 0 << true;
        QTest::newRow("RadioButton2 (already on)") << 1 << false;
        QTest::newRow("RadioButton3") << 2 << true;
        QTest::newRow("RadioButton4 (already on)") << 3 << false;
        QTest::newRow("RadioButton5 (already on)") << 4 << false;
        QTest::newRow("RadioButton6") << 5 << true;
        QTest::newRow("getDatalogCheckBox") << 6 << true;
    }

    void usbOperatorEditWithdraws()
    {
        QFETCH(int, control);
        QFETCH(bool, withdraws);
        Tabs t;
        t.queue->appendToDeployList(QStringLiteral("DEFAULT.PRJ"));
        QTest::mouseClick(t.usb->usbApplyButton, Qt::LeftButton);
        QAbstractButton *buttons[] = {t.usb->RadioButton1, t.usb->RadioButton2, t.usb->RadioButton3,
                                      t.usb->RadioButton4, t.usb->RadioButton5, t.usb->RadioButton6,
                                      t.usb->getDatalogCheckBox};
        // Click on the button's mark: a short caption leaves the middle of a wide button blank.
        QTest::mouseClick(buttons[control], Qt::LeftButton, {}, QPoint(6, buttons[control]->height() / 2));
        if (withdraws) {
            QCOMPARE(t.deployList(), QStringList{"DEFAULT.PRJ"});
            QVERIFY(t.usb->usbApplyButton->isEnabled() && !t.usb->usbCancelButton->isEnabled());
        } else {
            QCOMPARE(t.deployList(), (QStringList{"DEFAULT.PRJ", "GETLOG.INI", "UPDATE.INI"}));
            QVERIFY(t.usb->applied());
        }
    }

    void virizuApplyNormalisesAndQueues()
    {
        Tabs t(1);
        VirizuTab &v = *t.virizu;
        v.txtSyncContentPath->setText(QStringLiteral("media"));
        v.txtSyncDatalogPath->setText(QString());
        QTest::mouseClick(v.virizuApplyButton, Qt::LeftButton);
        QCOMPARE(v.txtSyncContentPath->text(), QStringLiteral("/media/"));
        QCOMPARE(v.txtSyncDatalogPath->text(), QStringLiteral("/"));
        QCOMPARE(v.txtSyncContentPath->cursorPosition(), 7);
        QCOMPARE(t.uploadList(), QStringList{"VIRIZU.INI"});
        QCOMPARE(t.deployList(), QStringList{"VIRIZU.INI"});
        QVERIFY(v.applied() && v.virizuCancelButton->isEnabled());

        QTest::mouseClick(v.virizuCancelButton, Qt::LeftButton);
        QVERIFY(t.uploadList().isEmpty() && t.deployList().isEmpty());
        QVERIFY(!v.applied() && !v.virizuCancelButton->isEnabled());
    }

    // One character typed into any visible sync field, or into an octet field, withdraws
    // VIRIZU.INI from both lists.
    void virizuOperatorEditWithdraws_data()
    {
        QTest::addColumn<QString>("field");
        for (const char *name : {"txtSyncIntTime", "txtSyncContentIPName", "txtSyncContentPath",
                                 "txtSyncContentUserName", "txtSyncContentPassword", "txtSyncContentPortNo",
                                 "txtSyncDatalogTime", "txtSyncDatalogIPName", "txtSyncDatalogPath",
                                 "txtSyncDatalogUserName", "txtSyncDatalogUserPassword", "txtSyncDatalogPortNo",
                                 "txtSyncContentIP2", "txtSyncDatalogIP"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void virizuOperatorEditWithdraws()
    {
        QFETCH(QString, field);
        Tabs t(1);
        VirizuTab &v = *t.virizu;
        const QHash<QString, QLineEdit *> fields{
            {"txtSyncIntTime", v.txtSyncIntTime},
            {"txtSyncContentIPName", v.txtSyncContentIPName},
            {"txtSyncContentPath", v.txtSyncContentPath},
            {"txtSyncContentUserName", v.txtSyncContentUserName},
            {"txtSyncContentPassword", v.txtSyncContentPassword},
            {"txtSyncContentPortNo", v.txtSyncContentPortNo},
            {"txtSyncDatalogTime", v.txtSyncDatalogTime},
            {"txtSyncDatalogIPName", v.txtSyncDatalogIPName},
            {"txtSyncDatalogPath", v.txtSyncDatalogPath},
            {"txtSyncDatalogUserName", v.txtSyncDatalogUserName},
            {"txtSyncDatalogUserPassword", v.txtSyncDatalogUserPassword},
            {"txtSyncDatalogPortNo", v.txtSyncDatalogPortNo},
            {"txtSyncContentIP2", v.txtSyncContentIP2},
            {"txtSyncDatalogIP", v.txtSyncDatalogIP},
        };
        QLineEdit *edit = fields.value(field);
        QVERIFY(edit);
        edit->show(); // the octet fields are hidden in the layout
        t.queue->appendToUploadList(QStringLiteral("VIRIZU.INI"));
        QTest::mouseClick(v.virizuApplyButton, Qt::LeftButton);
        QCOMPARE(t.uploadList(), (QStringList{"VIRIZU.INI", "VIRIZU.INI"}));
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_1);
        // At most one row of each list goes.
        QCOMPARE(t.uploadList(), QStringList{"VIRIZU.INI"});
        QVERIFY(t.deployList().isEmpty());
        QVERIFY(v.virizuApplyButton->isEnabled() && !v.virizuCancelButton->isEnabled());

        // Typing while not applied changes no list.
        QTest::keyClick(edit, Qt::Key_2);
        QCOMPARE(t.uploadList(), QStringList{"VIRIZU.INI"});
    }

    void virizuInputRules()
    {
        Tabs t(1);
        VirizuTab &v = *t.virizu;
        // Interval rule as the operator edits (typing, deleting, pasting): emptied or all
        // zeros becomes 1 once the typing ends, above 44640 caps at once, leading zeros stay.
        v.txtSyncIntTime->setFocus();
        v.txtSyncIntTime->selectAll();
        QTest::keyClick(v.txtSyncIntTime, Qt::Key_Backspace);
        QCOMPARE(v.txtSyncIntTime->text(), QString());
        QTest::keyClick(v.txtSyncIntTime, Qt::Key_Return);
        QCOMPARE(v.txtSyncIntTime->text(), QStringLiteral("1"));
        v.txtSyncIntTime->selectAll();
        v.txtSyncIntTime->insert(QStringLiteral("00000"));
        QCOMPARE(v.txtSyncIntTime->text(), QStringLiteral("00000"));
        QTest::keyClick(v.txtSyncIntTime, Qt::Key_Return);
        QCOMPARE(v.txtSyncIntTime->text(), QStringLiteral("1"));
        v.txtSyncIntTime->selectAll();
        v.txtSyncIntTime->insert(QStringLiteral("00060"));
        QCOMPARE(v.txtSyncIntTime->text(), QStringLiteral("00060"));
        QTest::keyClick(v.txtSyncIntTime, Qt::Key_A);
        QCOMPARE(v.txtSyncIntTime->text(), QStringLiteral("00060"));
        v.txtSyncDatalogTime->setFocus();
        v.txtSyncDatalogTime->end(false);
        QTest::keyClicks(v.txtSyncDatalogTime, QStringLiteral("641"));
        QCOMPARE(v.txtSyncDatalogTime->text(), QStringLiteral("44640"));
        v.txtSyncDatalogTime->selectAll();
        v.txtSyncDatalogTime->insert(QStringLiteral("44640"));
        QCOMPARE(v.txtSyncDatalogTime->text(), QStringLiteral("44640"));
        // Ports: digits only, at most five.
        v.txtSyncContentPortNo->setFocus();
        v.txtSyncContentPortNo->selectAll();
        QTest::keyClicks(v.txtSyncContentPortNo, QStringLiteral("9x99999"));
        QCOMPARE(v.txtSyncContentPortNo->text(), QStringLiteral("99999"));
        v.txtSyncContentPortNo->selectAll();
        v.txtSyncContentPortNo->insert(QStringLiteral("123456")); // a paste beyond the mask
        QCOMPARE(v.txtSyncContentPortNo->text(), QStringLiteral("99999"));
        // Credentials: at most 63 characters; server names and paths unlimited.
        v.txtSyncContentUserName->setFocus();
        QTest::keyClicks(v.txtSyncContentUserName, QString(64, u'u'));
        QCOMPARE(v.txtSyncContentUserName->text().size(), 63);
        // A longer text the program set stays whole: typing adds nothing, deleting shortens.
        v.txtSyncContentPassword->setText(QString(70, u'p'));
        QCOMPARE(v.txtSyncContentPassword->text().size(), 70);
        v.txtSyncContentPassword->setFocus();
        v.txtSyncContentPassword->end(false);
        QTest::keyClick(v.txtSyncContentPassword, Qt::Key_Q);
        QCOMPARE(v.txtSyncContentPassword->text(), QString(70, u'p'));
        QTest::keyClick(v.txtSyncContentPassword, Qt::Key_Backspace);
        QCOMPARE(v.txtSyncContentPassword->text(), QString(69, u'p'));
        v.txtSyncDatalogIPName->setFocus();
        QTest::keyClicks(v.txtSyncDatalogIPName, QString(80, u'h'));
        QCOMPARE(v.txtSyncDatalogIPName->text().size(), 80);
    }

    // An interval typed key by key over the field's selected text keeps its zeros ("00060"
    // is written as typed); a field left at zeros or empty becomes "1" when the typing ends
    // (Tab), and is written as 1 also when the file is written before the typing ends.
    void virizuTypedIntervalKeepsItsZeros_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("ended");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("00060") << "txtSyncIntTime"
                               << "00060" << true << "00060"
                               << QByteArray("VIRIZU_INTERVAL_TIME_IN_MINUTE=00060\r\n");
        QTest::newRow("0") << "txtSyncIntTime"
                           << "0" << true << "1" << QByteArray("VIRIZU_INTERVAL_TIME_IN_MINUTE=1\r\n");
        QTest::newRow("emptied") << "txtSyncDatalogTime"
                                 << "" << true << "1"
                                 << QByteArray("VIRIZU_DATALOG_INTERVAL_TIME_IN_MINUTE=1\r\n");
        QTest::newRow("00 still typed")
            << "txtSyncDatalogTime"
            << "00" << false << "00" << QByteArray("VIRIZU_DATALOG_INTERVAL_TIME_IN_MINUTE=1\r\n");
        QTest::newRow("09") << "txtSyncDatalogTime"
                            << "09" << true << "09"
                            << QByteArray("VIRIZU_DATALOG_INTERVAL_TIME_IN_MINUTE=09\r\n");
    }

    void virizuTypedIntervalKeepsItsZeros()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(bool, ended);
        QFETCH(QString, shown);
        QFETCH(QByteArray, line);
        QTemporaryDir dir;
        Tabs t(1);
        QVERIFY(QTest::qWaitForWindowActive(t.w));
        auto *edit = t.w->findChild<QLineEdit *>(field);
        QVERIFY(edit);
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        edit->selectAll();
        if (typed.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        for (const QChar c : typed)
            QTest::keyClick(edit, c.toLatin1());
        QCOMPARE(edit->text(), typed);
        if (ended)
            QTest::keyClick(edit, Qt::Key_Tab);
        QCOMPARE(edit->text(), shown);
        const QString path = dir.path() + QStringLiteral("/VIRIZU.INI");
        QVERIFY(writeFromWindow(t.w, deploy::GeneratedKind::Virizu, path));
        QVERIFY(readFile(path).contains(line));
        Options options;
        t.virizu->writeOptions(options);
        QCOMPARE(
            options.*(field == u"txtSyncIntTime" ? &Options::txtSyncIntTime : &Options::txtSyncDatalogTime),
            QString::fromLatin1(line.mid(line.indexOf('=') + 1).trimmed()));
    }

    // An interval of 0 read from VIRIZU.INI is the file's, not the operator's typing: the
    // focus passing through the field (Tab in, Tab out) leaves it 0, and so does the next
    // save.
    void virizuIntervalReadStaysWhenTheFocusPasses_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("before"); // the field the Tab comes from
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("sync interval")
            << "txtSyncIntTime"
            << "txtSyncContentPath" << QByteArray("\r\nVIRIZU_INTERVAL_TIME_IN_MINUTE=0\r\n");
        QTest::newRow("datalog interval")
            << "txtSyncDatalogTime"
            << "txtSyncDatalogPath" << QByteArray("\r\nVIRIZU_DATALOG_INTERVAL_TIME_IN_MINUTE=0\r\n");
    }

    void virizuIntervalReadStaysWhenTheFocusPasses()
    {
        QFETCH(QString, field);
        QFETCH(QString, before);
        QFETCH(QByteArray, line);
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/VIRIZU.INI");
        SyncSettings stored;
        stored.txtSyncIntTime = QStringLiteral("0");
        stored.txtSyncDatalogTime = QStringLiteral("0");
        QVERIFY(saveVIrizuFile(path, stored));
        Tabs t(1);
        QVERIFY(QTest::qWaitForWindowActive(t.w));
        t.virizu->openVIRizuFile(path);
        auto *edit = t.w->findChild<QLineEdit *>(field);
        auto *from = t.w->findChild<QLineEdit *>(before);
        QCOMPARE(edit->text(), QStringLiteral("0"));
        from->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), from);
        QTest::keyClick(from, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), edit);
        QTest::keyClick(edit, Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != edit);
        QCOMPARE(edit->text(), QStringLiteral("0"));

        QVERIFY(writeFromWindow(t.w, deploy::GeneratedKind::Virizu, path));
        QVERIFY(readFile(path).contains(line));
        Options options;
        t.virizu->writeOptions(options);
        QCOMPARE(options.txtSyncIntTime, QStringLiteral("0"));
        QCOMPARE(options.txtSyncDatalogTime, QStringLiteral("0"));
    }

    // Values the program sets (opening a project's files, the options file, the path
    // normalisation of a save) withdraw nothing.
    void programSetValuesWithdrawNothing()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        ScriptedDialogs dialogs;
        Tabs t;
        SyncSettings stored;
        stored.txtSyncIntTime = QStringLiteral("0");
        stored.txtSyncContentIPName = QStringLiteral("content.example");
        QVERIFY(saveVIrizuFile(folder + QStringLiteral("VIRIZU.INI"), stored));
        UsbUpdateSettings usbStored;
        usbStored.RadioButton1 = true;
        usbStored.getDatalogCheckBox = false;
        QVERIFY(saveUSBupdateFile(folder + QStringLiteral("UPDATE.INI"), usbStored));

        QTest::mouseClick(t.usb->usbApplyButton, Qt::LeftButton);
        t.w->setToolsTab(ToolsTab::VirizuTool);
        QTest::mouseClick(t.virizu->virizuApplyButton, Qt::LeftButton);
        const QStringList deploy = t.deployList();
        const QStringList upload = t.uploadList();

        t.usb->openUSBupdateFile(folder);
        t.virizu->openVIRizuFile(folder + QStringLiteral("VIRIZU.INI"));
        QCOMPARE(t.usb->settings(), usbStored);
        QCOMPARE(t.virizu->txtSyncContentIPName->text(), QStringLiteral("content.example"));
        // The interval rule is the operator's: a 0 read from a file stays 0.
        QCOMPARE(t.virizu->txtSyncIntTime->text(), QStringLiteral("0"));

        Options options;
        options.RadioButton3 = true;
        options.txtSyncContentUserName = QStringLiteral("user");
        t.usb->readOptions(options);
        t.virizu->readOptions(options);

        t.virizu->txtSyncDatalogPath->setText(QStringLiteral("logs"));
        dialogs.setNextFileName(folder + QStringLiteral("Show.prj"));
        t.app.runCommand(QStringLiteral("SavePRJFile"));
        QVERIFY(t.app.prjSavedBool);
        QCOMPARE(t.virizu->txtSyncDatalogPath->text(), QStringLiteral("/logs/"));

        QCOMPARE(t.deployList(), deploy);
        QCOMPARE(t.uploadList(), upload);
        QVERIFY(t.usb->applied() && t.virizu->applied());
    }

    // The tabs' values, written as the deployment gathers them, read back; the project's
    // Save reports each settings file it could not write.
    void filesRoundTrip()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        UsbUpdateSettings usbValues;
        usbValues.RadioButton1 = true;
        usbValues.RadioButton5 = false;
        SyncSettings syncValues;
        syncValues.txtSyncContentIPName = QStringLiteral("10.0.0.2");
        syncValues.txtSyncContentPassword = QStringLiteral("pw INCLUDE_FILE=x");
        syncValues.txtSyncDatalogPortNo = QStringLiteral("21");
        // The typing limit of the credentials does not cut what a file holds.
        syncValues.txtSyncContentUserName = QString(70, u'n');
        syncValues.txtSyncDatalogUserPassword = QString(80, u'p');
        {
            Tabs t;
            t.usb->setSettings(usbValues);
            t.virizu->setSettings(syncValues);
            QVERIFY(writeFromWindow(t.w, deploy::GeneratedKind::Update, folder + QStringLiteral("UPDATE.INI")));
            QVERIFY(writeFromWindow(t.w, deploy::GeneratedKind::Getlog, folder + QStringLiteral("GETLOG.INI")));
            QVERIFY(writeFromWindow(t.w, deploy::GeneratedKind::Virizu, folder + QStringLiteral("VIRIZU.INI")));
        }
        QCOMPARE(readFile(folder + QStringLiteral("GETLOG.INI")), QByteArray("getlog\r\n"));
        QCOMPARE(readFile(folder + QStringLiteral("UPDATE.INI")), updateIniBytes(usbValues));
        QCOMPARE(readFile(folder + QStringLiteral("VIRIZU.INI")), virizuIniBytes(syncValues));
        {
            Tabs t;
            t.usb->getDatalogCheckBox->setChecked(false);
            t.usb->openUSBupdateFile(folder);
            t.virizu->openVIRizuFile(folder + QStringLiteral("VIRIZU.INI"));
            QCOMPARE(t.usb->settings(), usbValues);
            QCOMPARE(t.virizu->settings(), syncValues);
            QVERIFY(t.usb->RadioButton6->isChecked());

            // With the box off, saving removes GETLOG.INI.
            t.usb->getDatalogCheckBox->setChecked(false);
            QVERIFY(writeFromWindow(t.w, deploy::GeneratedKind::Getlog, folder + QStringLiteral("GETLOG.INI")));
            QVERIFY(!QFile::exists(folder + QStringLiteral("GETLOG.INI")));
        }
        {
            ScriptedDialogs dialogs;
            Tabs t;
            // The project's Save, a folder in the way of each settings file.
            dialogs.setNextFileName(folder + QStringLiteral("Show.prj"));
            t.app.runCommand(QStringLiteral("SavePRJFile"));
            QVERIFY(t.app.prjSavedBool);
            for (const char *name : { "UPDATE.INI", "GETLOG.INI", "VIRIZU.INI" }) {
                const QString saved = folder + QStringLiteral("Show/") + QLatin1String(name);
                QVERIFY(QFile::remove(saved));
                QVERIFY(QDir().mkpath(saved));
            }
            t.virizu->txtSyncContentPath->setText(QStringLiteral("media"));
            t.app.runCommand(QStringLiteral("SavePRJFile"));
            QVERIFY(!t.app.prjSavedBool);
            QCOMPARE(t.virizu->txtSyncContentPath->text(), QStringLiteral("media"));
            // A path that names no file fails without a message.
            QVERIFY(!writeFromWindow(t.w, deploy::GeneratedKind::Virizu, QString()));
            QCOMPARE(dialogs.texts(), (QStringList{"The update.ini could not be created - unknown reason.",
                                                   "The getlog.ini could not be created - unknown reason.",
                                                   "The VIrizu.ini could not be created - unknown reason."}));
        }
    }

    void optionsRoundTrip()
    {
        Options options;
        options.getDatalogCheckBox = false;
        options.RadioButton1 = true;
        options.RadioButton2 = false;
        options.RadioButton5 = false;
        options.RadioButton6 = true;
        options.txtSyncIntTime = QStringLiteral("15");
        options.txtSyncContentPassword = QString(64, u's');
        options.txtSyncDatalogPortNo = QStringLiteral("2121");
        Tabs t;
        t.usb->readOptions(options);
        t.virizu->readOptions(options);
        Options collected;
        t.usb->writeOptions(collected);
        t.virizu->writeOptions(collected);
        QCOMPARE(collected, options);
    }

    // ---- in the main window ----

    void seriesRules_data()
    {
        QTest::addColumn<int>("series"); // 0 Kipra, 1 Lurna, 2 Nerka, 3 Rokta
        QTest::addColumn<bool>("usbApply");
        QTest::addColumn<bool>("virizuApply");
        QTest::newRow("Kipra") << 0 << false << false;
        QTest::newRow("Lurna") << 1 << true << false;
        QTest::newRow("Nerka") << 2 << true << true;
        QTest::newRow("Rokta") << 3 << true << true;
    }

    void seriesRules()
    {
        QFETCH(int, series);
        QFETCH(bool, usbApply);
        QFETCH(bool, virizuApply);
        App app;
        Window1 *w = chooseSeries(app, series);
        UsbUpdateTab &u = *w->usbUpdateTab();
        VirizuTab &v = *w->virizuTab();
        QCOMPARE(u.usbApplyButton->isEnabled(), usbApply);
        QCOMPARE(v.virizuApplyButton->isEnabled(), virizuApply);
        QVERIFY(!u.usbCancelButton->isEnabled() && !v.virizuCancelButton->isEnabled());

        // The first edit finds nothing to withdraw and enables Apply; Apply then queues.
        w->setMainPage(MainPage::Tools);
        w->setToolsTab(ToolsTab::VirizuTool);
        v.txtSyncContentIPName->setFocus();
        QTest::keyClick(v.txtSyncContentIPName, Qt::Key_A);
        QVERIFY(v.virizuApplyButton->isEnabled() && !v.virizuCancelButton->isEnabled());
        QCOMPARE(w->localPortListbox()->rowCount(), 0);
        // Return on the tab clicks its Apply.
        QTest::keyClick(v.txtSyncContentIPName, Qt::Key_Return);
        QTRY_COMPARE(w->localPortListbox()->rowCount(), 1);
        QCOMPARE(w->localPortListbox()->cell(0, 0), QStringLiteral("VIRIZU.INI"));
        QVERIFY(v.applied());
    }

    // The tabs queue in the Deploy page's lists: each row named, with the INI picture and
    // its other cells empty, the deploy list's heading counting its rows; Cancel withdraws
    // from the same lists.
    void queuesInTheDeployPageLists()
    {
        Tabs t(0);
        t.w->deployFileListbox()->addRow({QStringLiteral("DEFAULT.PRJ")});
        QTest::mouseClick(t.usb->usbApplyButton, Qt::LeftButton);
        t.w->setToolsTab(ToolsTab::VirizuTool);
        QTest::mouseClick(t.virizu->virizuApplyButton, Qt::LeftButton);
        QCOMPARE(t.deployList(), (QStringList{"DEFAULT.PRJ", "GETLOG.INI", "UPDATE.INI", "VIRIZU.INI"}));
        QCOMPARE(t.uploadList(), QStringList{"VIRIZU.INI"});
        QCOMPARE(t.w->deployFileListbox()->heading(0), QStringLiteral("File Name ( 4 )"));
        for (int row : {1, 2, 3}) {
            QCOMPARE(t.w->deployFileListbox()->rowCells(row).mid(1), QStringList(4, QString()));
            QVERIFY(!t.w->deployFileListbox()->row(row)->icon(0).isNull());
        }
        QVERIFY(!t.w->localPortListbox()->row(0)->icon(0).isNull());

        QTest::mouseClick(t.virizu->virizuCancelButton, Qt::LeftButton);
        QCOMPARE(t.deployList(), (QStringList{"DEFAULT.PRJ", "GETLOG.INI", "UPDATE.INI"}));
        QVERIFY(t.uploadList().isEmpty());
        QCOMPARE(t.w->deployFileListbox()->heading(0), QStringLiteral("File Name ( 3 )"));
        t.w->setToolsTab(ToolsTab::UsbUpdate);
        QTest::mouseClick(t.usb->usbCancelButton, Qt::LeftButton);
        QCOMPARE(t.deployList(), QStringList{"DEFAULT.PRJ"});
    }

    // A project folder gets all three files from the window's methods; a new window opening
    // that folder shows the values again, and the applied states stay as they were.
    void projectFolderRoundTrip()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        UsbUpdateSettings usbValues;
        usbValues.RadioButton3 = true;
        SyncSettings syncValues;
        syncValues.txtSyncIntTime = QStringLiteral("15");
        syncValues.txtSyncDatalogIPName = QStringLiteral("logs.example");
        syncValues.txtSyncDatalogUserPassword = QStringLiteral("s3cret");
        {
            App app;
            Window1 *w = chooseSeries(app, 2);
            w->usbUpdateTab()->setSettings(usbValues);
            w->virizuTab()->setSettings(syncValues);
            QVERIFY(writeFromWindow(w, deploy::GeneratedKind::Update, folder + QStringLiteral("UPDATE.INI")));
            QVERIFY(writeFromWindow(w, deploy::GeneratedKind::Getlog, folder + QStringLiteral("GETLOG.INI")));
            QVERIFY(writeFromWindow(w, deploy::GeneratedKind::Virizu, folder + QStringLiteral("VIRIZU.INI")));
        }
        QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name),
                 (QStringList{"GETLOG.INI", "UPDATE.INI", "VIRIZU.INI"}));
        // VIRIZU.INI carries the passwords for the player: owner only.
        QCOMPARE(QFile::permissions(folder + QStringLiteral("VIRIZU.INI"))
                     & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
        {
            App app;
            Window1 *w = chooseSeries(app, 2);
            w->usbUpdateTab()->usbApplyButton->click();
            w->openUSBupdateFile(folder);
            w->openVIRizuFile(folder + QStringLiteral("VIRIZU.INI"));
            QCOMPARE(w->usbUpdateTab()->settings(), usbValues);
            QCOMPARE(w->virizuTab()->settings(), syncValues);
            QVERIFY(w->usbUpdateTab()->applied());
            QVERIFY(!w->virizuTab()->applied());
        }
    }

    // The tabs' values go into options.dat at close and come back at the next start; the
    // password does not (a text no temporary folder's name can hold: the file has paths).
    void optionsFile()
    {
        QFile::remove(folders::optionsFilePath());
        {
            App app;
            Window1 *w = app.window1();
            w->openDatFile(QStringLiteral("options.dat"));
            QCOMPARE(w->usbUpdateTab()->settings(), UsbUpdateSettings());
            QCOMPARE(w->virizuTab()->settings(), SyncSettings());
            w->usbUpdateTab()->RadioButton6->setChecked(true);
            w->usbUpdateTab()->getDatalogCheckBox->setChecked(false);
            w->virizuTab()->txtSyncContentPortNo->setText(QStringLiteral("2121"));
            w->virizuTab()->txtSyncContentPassword->setText(QStringLiteral("pw#7-secret"));
            w->saveDatFile(QStringLiteral("options.dat"));
        }
        const OptionsReadResult read = readOptions();
        QCOMPARE(read.state, OptionsFileState::Read);
        QVERIFY(!read.options.getDatalogCheckBox && !read.options.RadioButton5 && read.options.RadioButton6);
        QCOMPARE(read.options.txtSyncContentPortNo, QStringLiteral("2121"));
        QVERIFY(!readWholeFile(folders::optionsFilePath(), 1 << 20)->contains("pw#7-secret"));
        {
            App app;
            Window1 *w = app.window1();
            w->openDatFile(QStringLiteral("options.dat"));
            QVERIFY(w->usbUpdateTab()->RadioButton6->isChecked());
            QVERIFY(!w->usbUpdateTab()->getDatalogCheckBox->isChecked());
            QCOMPARE(w->virizuTab()->txtSyncContentPortNo->text(), QStringLiteral("2121"));
            QCOMPARE(w->virizuTab()->txtSyncContentPassword->text(), QStringLiteral("pw#7-secret"));
        }
    }

    // A settings file saved on a full disk: the operator is told which file and why, and the
    // file saved before stays as it was. The tabs' files are written by the project's Save,
    // after the project file and the files before them, which still find room.
    void fullDiskKeepsTheSettingsFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("tmpfs"); // a real full file system, else the seam
        QTest::addColumn<QString>("message");
        const QString options = QStringLiteral("The options could not be saved in options.dat.");
        const QString virizu = QStringLiteral("The VIrizu.ini could not be created - unknown reason.");
        QTest::newRow("options.dat") << "options.dat" << false << options;
        QTest::newRow("UPDATE.INI") << "UPDATE.INI" << false
                                    << "The update.ini could not be created - unknown reason.";
        QTest::newRow("GETLOG.INI") << "GETLOG.INI" << false
                                    << "The getlog.ini could not be created - unknown reason.";
        QTest::newRow("VIRIZU.INI") << "VIRIZU.INI" << false << virizu;
        QTest::newRow("options.dat, tmpfs") << "options.dat" << true << options;
        QTest::newRow("VIRIZU.INI, tmpfs") << "VIRIZU.INI" << true << virizu;
    }
    void fullDiskKeepsTheSettingsFiles()
    {
        QFETCH(QString, file);
        QFETCH(bool, tmpfs);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const bool options = file == QLatin1String("options.dat");
        const QString card = dir.filePath(QStringLiteral("card"));
        const QString folder = options ? folders::optionsFolder() : card + QStringLiteral("/Show");
        test::FullDisk full(tmpfs, options ? folder : card);
        if (!full.ready())
            QSKIP(full.reason().constData());
        const QString path = folder + u'/' + file;
        const auto removeOptions = qScopeGuard([&] {
            if (options)
                QFile::remove(path); // the next tests start without an options file
        });
        ScriptedDialogs dialogs;
        Tabs t;
        t.usb->getDatalogCheckBox->setChecked(true);
        const auto save = [&]() -> bool {
            if (options) {
                t.w->saveDatFile(file);
                return dialogs.texts().isEmpty();
            }
            if (!t.app.prjSavedBool)
                dialogs.setNextFileName(card + QStringLiteral("/Show.prj"));
            t.app.runCommand(QStringLiteral("SavePRJFile"));
            return t.app.prjSavedBool;
        };
        QVERIFY(save());
        const QByteArray before = readFile(path);
        QVERIFY(!before.isEmpty());
        const QStringList saved = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);

        // The files a project's Save writes before this one find room, and keep it: each
        // old one stays linked beside, so its replacement takes new room.
        qint64 room = 0;
        if (!options) {
            const QStringList order { QStringLiteral("Show.prj"), QStringLiteral("SCHEDULE.INI"),
                QStringLiteral("BARCODE.INI"), QStringLiteral("UPDATE.INI"), QStringLiteral("GETLOG.INI") };
            for (const QString &earlier : order.mid(0, order.indexOf(file) < 0 ? order.size() : order.indexOf(file))) {
                const QString old = folder + u'/' + earlier;
                QVERIFY2(QFile::exists(old), qPrintable(old));
                QVERIFY(::link(QFile::encodeName(old).constData(),
                            QFile::encodeName(card + QStringLiteral("/.kept-") + earlier).constData())
                    == 0);
                room += tmpfs ? 4096 : QFileInfo(old).size();
            }
        }

        // Changed settings, saved on a full disk.
        t.usb->RadioButton6->setChecked(true);
        t.virizu->txtSyncIntTime->setText(QStringLiteral("15"));
        QVERIFY(full.fill(room));
        QVERIFY(!save());
        full.release();
        // The file's own message first; the Save goes on with the files after it, which
        // find no room either.
        QVERIFY(!dialogs.texts().isEmpty());
        QCOMPARE(dialogs.texts().constFirst(), message);
        const auto shown = dialogs.shown();
        const auto own = std::find_if(shown.cbegin(), shown.cend(), [&](const auto &box) { return box.text == message; });
        QVERIFY(own != shown.cend());
        QCOMPARE(own->informative, QStringLiteral("No space left on device"));
        QCOMPARE(readFile(path), before);
        QStringList names = saved;
        if (tmpfs && options)
            names.prepend(QStringLiteral(".filler"));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), names);
    }

    // The keyring may answer after the operator has worked: its password goes into its own
    // field alone, and only while that field still shows its start-up value.
    void latePasswordChangesNothingElse()
    {
        SecretStore &store = SecretStore::instance();
        store.write(contentPasswordSecretKey(), QString());
        store.write(datalogPasswordSecretKey(), QString());
        Options stored;
        stored.RadioButton1 = true;
        stored.RadioButton2 = false;
        stored.autoFilePreviewCheckBox = false;
        stored.txtSyncIntTime = QStringLiteral("15");
        stored.txtSyncContentUserName = QStringLiteral("optionsUser");
        QVERIFY(writeOptions(folders::optionsFilePath(), stored));

        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        UsbUpdateSettings projectUsb;
        projectUsb.RadioButton3 = true;
        projectUsb.RadioButton5 = false;
        projectUsb.getDatalogCheckBox = false; // the folder holds no GETLOG.INI
        QVERIFY(saveUSBupdateFile(folder + QStringLiteral("UPDATE.INI"), projectUsb));
        SyncSettings projectSync;
        projectSync.txtSyncIntTime = QStringLiteral("30");
        projectSync.txtSyncContentIPName = QStringLiteral("content.example");
        projectSync.txtSyncDatalogUserPassword = QStringLiteral("fromProject");
        QVERIFY(saveVIrizuFile(folder + QStringLiteral("VIRIZU.INI"), projectSync));

        KeyringWithoutKeyring keyring;
        App app;
        KeyringWithoutKeyring::settle(app);
        Window1 *w = chooseSeries(app, 2);
        w->openDatFile(QStringLiteral("options.dat"));
        w->openUSBupdateFile(folder);
        w->openVIRizuFile(folder + QStringLiteral("VIRIZU.INI"));
        VirizuTab &v = *w->virizuTab();
        w->setMainPage(MainPage::Tools);
        w->setToolsTab(ToolsTab::VirizuTool);
        v.txtSyncDatalogPortNo->setFocus();
        v.txtSyncDatalogPortNo->selectAll();
        QTest::keyClicks(v.txtSyncDatalogPortNo, QStringLiteral("2121"));
        w->setMainPage(MainPage::Playlist);
        auto *preview = w->findChild<QCheckBox *>(QStringLiteral("autoFilePreviewCheckBox"));
        QVERIFY(preview && preview->isVisible());
        QTest::mouseClick(preview, Qt::LeftButton, {}, QPoint(6, preview->height() / 2));
        QVERIFY(preview->isChecked());

        const UsbUpdateSettings usbBefore = w->usbUpdateTab()->settings();
        SyncSettings syncExpected = v.settings();
        QCOMPARE(usbBefore, projectUsb);
        QCOMPARE(syncExpected.txtSyncIntTime, QStringLiteral("30"));

        KeyringWithoutKeyring::answer(app, contentPasswordSecretKey(), QStringLiteral("late content"));
        KeyringWithoutKeyring::answer(app, datalogPasswordSecretKey(), QStringLiteral("late datalog"));

        syncExpected.txtSyncContentPassword = QStringLiteral("late content");
        QCOMPARE(v.settings(), syncExpected);
        QCOMPARE(w->usbUpdateTab()->settings(), usbBefore);
        QVERIFY(preview->isChecked());
    }

    // The keyring may answer before the Tools page was ever shown: the sync tab, built
    // later, shows the password it brought.
    void latePasswordBeforeTheTabIsBuilt()
    {
        QVERIFY(writeOptions(folders::optionsFilePath(), Options()));
        KeyringWithoutKeyring keyring;
        App app;
        KeyringWithoutKeyring::settle(app);
        Window1 *w = chooseSeries(app, 2);
        w->openDatFile(QStringLiteral("options.dat"));
        QVERIFY(!w->toolsTabsBuilt());
        KeyringWithoutKeyring::answer(app, contentPasswordSecretKey(), QStringLiteral("early"));
        QVERIFY(!w->toolsTabsBuilt());
        QCOMPARE(w->virizuTab()->settings().txtSyncContentPassword, QStringLiteral("early"));
    }

    // Both tabs draw in the window; with MARLOW2_RENDER_DIR set their pictures are saved
    // there to look at.
    void render()
    {
        App app;
        Window1 *w = chooseSeries(app, 2);
        w->setMainPage(MainPage::Tools);
        const QString dir = qEnvironmentVariable("MARLOW2_RENDER_DIR");
        for (int tab : {0, 1}) {
            w->setToolsTab(tab);
            // The tab's own group is shown, inside the window, and draws something.
            QWidget *group = w->findChild<QWidget *>(tab == 0 ? QStringLiteral("GroupBox9")
                                                              : QStringLiteral("virizuGroupBox"));
            QVERIFY(group && group->isVisible());
            QVERIFY(w->rect().contains(QRect(group->mapTo(w, QPoint(0, 0)), group->size())));
            const QImage drawn = group->grab().toImage();
            QSet<QRgb> colours;
            for (int y = 0; y < drawn.height(); y += 2)
                for (int x = 0; x < drawn.width(); x += 2)
                    colours.insert(drawn.pixel(x, y));
            QVERIFY(colours.size() > 2); // background, frame and text at least
            const QPixmap picture = w->grab();
            if (!dir.isEmpty())
                QVERIFY(picture.save(dir + QStringLiteral("/settingstab%1.png").arg(tab)));
        }
    }
};

MARLOW2_GUI_TEST_MAIN(TestSettingsTabsGui)
#include "tst_settingstabsgui.moc"
