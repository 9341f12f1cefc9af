// The bundle rules without a window: the bundle folder of an export, which files an
// import may take from a bundle, and the summary.

#include "bundle/bundleplan.h"
#include "testmain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace marlow2;
using namespace marlow2::bundle;

namespace {

void writeFile(const QString &path, const QByteArray &bytes = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class TestBundlePlan : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void location_data();
    void location();
    void sourcesStayInsideTheBundle();
    void rowsAndTexts();
};

void TestBundlePlan::location_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("folder"); // empty: refused
    QTest::newRow("pll") << "/a/show.pll"
                         << ".pll"
                         << "/a/show";
    QTest::newRow("letter case") << "/a/Show.PLL"
                                 << ".pll"
                                 << "/a/Show";
    QTest::newRow("first only") << "/a/x.pll.pll"
                                << ".pll"
                                << "/a/x.pll";
    QTest::newRow("without suffix") << "/a/show"
                                    << ".pll"
                                    << "/a/show";
    QTest::newRow("prj") << "/a/expo.prj"
                         << ".prj"
                         << "/a/expo";
    // The suffix is taken from the file name only, never from a folder.
    QTest::newRow("folder named .prj") << "/a.prj/expo"
                                       << ".prj"
                                       << "/a.prj/expo";
    QTest::newRow("nothing left") << "/a/.pll"
                                  << ".pll"
                                  << "";
}

void TestBundlePlan::location()
{
    QFETCH(QString, chosen);
    QFETCH(QString, suffix);
    QFETCH(QString, folder);
    const std::optional<BundleLocation> found = projectLocation(chosen, suffix);
    QCOMPARE(found.has_value(), !folder.isEmpty());
    if (found) {
        QCOMPARE(found->folderPath, folder);
        QCOMPARE(found->filePath, folder + u'/' + QFileInfo(chosen).fileName());
    }
}

void TestBundlePlan::sourcesStayInsideTheBundle()
{
    QTemporaryDir root;
    const QString bundle = root.filePath(QStringLiteral("bundle"));
    const QString outside = root.filePath(QStringLiteral("home/secret.mp4"));
    writeFile(bundle + QStringLiteral("/a.mp4"));
    writeFile(bundle + QStringLiteral("/sub/b.mp4"));
    writeFile(outside);
    QVERIFY(QFile::link(outside, bundle + QStringLiteral("/link.mp4")));
    QDir().mkpath(bundle + QStringLiteral("/dir.mp4"));
    QCOMPARE(::mkfifo(QFile::encodeName(bundle + QStringLiteral("/pipe.mp4")).constData(), 0600), 0);

    struct Case
    {
        QString name, stored;
        bool taken;
        QString why;
    };
    const QList<Case> cases {
        { "a.mp4", "/elsewhere/a.mp4", true, {} }, // by name, wherever it was
        { "A.MP4", QString(), true, {} }, // letter case ignored
        { "b.mp4", bundle + "/sub/b.mp4", true, {} }, // stored path inside the bundle
        { "b.mp4", bundle + "/sub/../sub/b.mp4", true, {} },
        { "secret.mp4", outside, false, "lies outside the bundle" },
        { "secret.mp4", bundle + "/../home/secret.mp4", false, "lies outside the bundle" },
        { "link.mp4", QString(), false, "points outside the bundle" },
        { "dir.mp4", QString(), false, "/dir.mp4 ) is a folder" },
        { "pipe.mp4", QString(), false, "/pipe.mp4 ) is a pipe" },
        { "../home/secret.mp4", outside, false, "the name is not a plain file name" },
        { "..", QString(), false, "the name is not a plain file name" },
        { "gone.mp4", QString(), false, "is not in the bundle" },
    };
    for (const Case &c : cases) {
        QString why;
        const QString source = fileInBundle(bundle, c.name, c.stored, &why);
        QVERIFY2(source.isEmpty() != c.taken, qPrintable(c.name));
        if (c.taken)
            QVERIFY(source.startsWith(QFileInfo(bundle).canonicalFilePath() + u'/'));
        else
            QVERIFY2(why.endsWith(c.why), qPrintable(c.name + u' ' + why));
    }

    // A moved bundle: the rows come from where it is now; refused rows have no destination.
    const QList<BundleRow> rows = importMediaRows(
        { { "a.mp4", "/old/place/a.mp4" }, { "../x.mp4", outside } }, bundle, root.filePath("Contents"));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].destination, root.filePath("Contents/a.mp4"));
    QVERIFY(rows[0].refusal.isEmpty());
    QVERIFY(rows[1].destination.isEmpty());
    QVERIFY(rows[1].source.isEmpty());
}

void TestBundlePlan::rowsAndTexts()
{
    // Blanks around a name and a path are not part of them.
    const BundleRow row
        = exportRow(RowKind::Media, QStringLiteral(" a.mp4 "), QStringLiteral(" /m/a.mp4 "), "/b");
    QCOMPARE(row.destination, QStringLiteral("/b/a.mp4"));
    QCOMPARE(row.source, QStringLiteral("/m/a.mp4"));
    // A name that is no plain file name is refused, and the refusal shows it on one line; a
    // control character is refused with the reason every list gives it, on export and import.
    QCOMPARE(exportRow(RowKind::Media, "../a.mp4", "/m/a.mp4", "/b").refusal,
        QStringLiteral("the name is not a plain file name"));
    const BundleRow broken = exportRow(RowKind::Media, QStringLiteral("a\nb\tc.mp4"), "/m/x.mp4", "/b");
    QVERIFY(broken.destination.isEmpty());
    QCOMPARE(broken.refusal, QStringLiteral("the name holds a control character"));
    const BundleRow imported = importRow(RowKind::Media, QStringLiteral("a\nb.mp4"), "/b/x.mp4", "/b", "/c");
    QVERIFY(imported.destination.isEmpty());
    QCOMPARE(imported.refusal, QStringLiteral("the name holds a control character"));

    // One file, several files; an import's list of what was left out.
    Summary summary;
    summary.written = 3;
    QCOMPARE(summaryText(summary), QStringLiteral("Export finished: 3 files written."));
    QCOMPARE(notCopiedHeading(summary), QStringLiteral("Not exported:"));
    summary.exporting = false;
    summary.cancelled = true;
    summary.written = 1;
    summary.notCopied << QStringLiteral("x.mp4: gone");
    QCOMPARE(summaryText(summary), QStringLiteral("Import cancelled: 1 file written."));
    QCOMPARE(notCopiedHeading(summary), QStringLiteral("Not imported:"));
}

MARLOW2_TEST_MAIN(TestBundlePlan)
#include "tst_bundleplan.moc"
