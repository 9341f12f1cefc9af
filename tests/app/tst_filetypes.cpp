// The six file types: dialog filters in both letter cases, and matching by extension.

#include "app/filetypes.h"
#include "testmain.h"

using namespace marlow2;

// Each slot checks one side of FileTypes: filters() the names, their order and the dialog filter
// strings, matches() which file names a type accepts.
class TestFileTypes : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void filters()
    {
        const QList<FileType> all = FileTypes::all();
        QStringList names;
        for (const FileType &t : all)
            names.append(t.name);
        // Comparing the whole list checks the count (six) and the order FileTypes::all() returns
        // the types in.
        QCOMPARE(names,
            (QStringList {
                "Play List Files", "Prj File", "Any", "datafile", "CSV (Comma delimited)", "Text file" }));
        // Each filter is the name followed, in parentheses, by each extension in lower case and
        // then upper case; "Any" takes the single pattern "*".
        QCOMPARE(FileTypes::ppllFiles().filter(), QStringLiteral("Play List Files (*.pll *.PLL)"));
        QCOMPARE(FileTypes::pprjFiles().filter(), QStringLiteral("Prj File (*.prj *.PRJ)"));
        QCOMPARE(FileTypes::pAny().filter(), QStringLiteral("Any (*)"));
        // Text() is the type named "datafile" and joins three extensions, each in both cases; the
        // "Text file" type's filter is not checked here.
        QCOMPARE(FileTypes::Text().filter(),
            QStringLiteral("datafile (*.txt *.TXT *.virizu *.VIRIZU *.system *.SYSTEM)"));
        QCOMPARE(FileTypes::pCSVfile().filter(), QStringLiteral("CSV (Comma delimited) (*.csv *.CSV)"));
    }

    void matches_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("matches");
        QTest::newRow("pll") << "Play List Files"
                             << "LOBBY.PLL" << true;
        QTest::newRow("pll mixed case") << "Play List Files"
                                        << "lobby.Pll" << true;
        QTest::newRow("pll is no prj") << "Prj File"
                                       << "lobby.pll" << false;
        // Only the final extension counts, in any letter case: ".pll" earlier in the name does not
        // make a play list.
        QTest::newRow("pll inside the name") << "Play List Files"
                                             << "lobby.pll.bak" << false;
        QTest::newRow("datafile virizu") << "datafile"
                                         << "sync.VIRIZU" << true;
        // ".csv" is not among datafile's extensions, though a CSV type of its own exists.
        QTest::newRow("datafile csv") << "datafile"
                                      << "stats.csv" << false;
        QTest::newRow("any") << "Any"
                             << "movie.mov" << true;
    }

    void matches()
    {
        QFETCH(QString, type);
        QFETCH(QString, file);
        QFETCH(bool, matches);
        // Rows name their type by its display name, as listed in filters().
        for (const FileType &t : FileTypes::all()) {
            if (t.name == type)
                QCOMPARE(t.matches(file), matches);
        }
    }
};

MARLOW2_TEST_MAIN(TestFileTypes)
#include "tst_filetypes.moc"
