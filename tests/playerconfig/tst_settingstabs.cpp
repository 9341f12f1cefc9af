/*
 * Runs the settings tabs' apply, cancel and re-edit functions against a queue that only records
 * what it is asked, then compares the recorded calls in order. The USB update tab and the sync tab
 * are each checked this way. The expected lists fix the order: files are appended first, then the
 * lists are counted, then the deploy list's heading is set.
 */
#include "playerconfig/settingstabs.h"
#include "testmain.h"

using namespace marlow2;

namespace {

// Records what a tab asks of the deploy and upload lists.
class RecordingQueue : public IniFileQueue
{
public:
    // One entry per call, in call order: a tag naming the call, then the file name if the call has
    // one.
    QStringList calls;
    void appendToDeployList(const QString &name) override { calls << QStringLiteral("deploy+ ") + name; }
    void appendToUploadList(const QString &name) override { calls << QStringLiteral("upload+ ") + name; }
    void Cancel_ini_item(const QString &name) override { calls << QStringLiteral("cancel ") + name; }
    void AllListboxListCount() override { calls << QStringLiteral("count"); }
    void setDeployListHeading() override { calls << QStringLiteral("heading"); }
};

} // namespace

class TestSettingsTabs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void usbUpdateTab()
    {
        RecordingQueue q;
        applyUSBupdateSettings(q, true);
        // With the box on, GETLOG.INI is queued before UPDATE.INI; with it off, only UPDATE.INI is
        // queued.
        QCOMPARE(q.calls, (QStringList { "deploy+ GETLOG.INI", "deploy+ UPDATE.INI", "count", "heading" }));
        q.calls.clear();
        applyUSBupdateSettings(q, false);
        QCOMPARE(q.calls, (QStringList { "deploy+ UPDATE.INI", "count", "heading" }));

        q.calls.clear();
        cancelUSBupdateSettings(q);
        QCOMPARE(q.calls, (QStringList { "cancel GETLOG.INI", "cancel UPDATE.INI" }));

        q.calls.clear();
        // With false, re-edit returns false and touches no list; with true, it withdraws both
        // files and counts again, but sets no heading.
        QVERIFY(!reEditUSBupdateFile(false, q));
        QVERIFY(q.calls.isEmpty());
        QVERIFY(reEditUSBupdateFile(true, q));
        QCOMPARE(q.calls, (QStringList { "cancel GETLOG.INI", "cancel UPDATE.INI", "count" }));
    }

    void syncTab()
    {
        RecordingQueue q;
        SyncSettings settings;
        settings.txtSyncContentPath = QStringLiteral("media");
        settings.txtSyncDatalogPath.clear();
        applyVIrizuSettings(q, settings);
        // The sync tab queues VIRIZU.INI in the upload list before the deploy list.
        QCOMPARE(q.calls, (QStringList { "upload+ VIRIZU.INI", "deploy+ VIRIZU.INI", "count", "heading" }));
        // Apply rewrites the paths in the settings in place: "media" gets a slash at each end and
        // becomes "/media/", and an empty path becomes "/".
        QCOMPARE(settings.txtSyncContentPath, QStringLiteral("/media/"));
        QCOMPARE(settings.txtSyncDatalogPath, QStringLiteral("/"));

        q.calls.clear();
        cancelVIrizuSettings(q);
        QCOMPARE(q.calls, QStringList { "cancel VIRIZU.INI" });

        q.calls.clear();
        QVERIFY(!reEditVIrizuFile(false, q));
        QVERIFY(q.calls.isEmpty());
        QVERIFY(reEditVIrizuFile(true, q));
        QCOMPARE(q.calls, (QStringList { "cancel VIRIZU.INI", "count" }));
    }
};

MARLOW2_TEST_MAIN(TestSettingsTabs)
#include "tst_settingstabs.moc"
