/*
 * Checks the project file codec byte for byte. Playlists are picked from the listed entries, the
 * task actions and the start-up entry, then built into data in schedule, single-playlist, export
 * or import mode, encoded and compared with expected files built by the helpers below. The reading
 * side is checked too: blanks are stripped, cut or short tables are reported as faults rather than
 * rejections, unsafe files are rejected, and damaged input must never break the invariants of an
 * accepted read. The last tests check that failed writes are reported and keep the old file in
 * place.
 */
#include "core/safefile.h"
#include "project/projectfile.h"
#include "testmain.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

using namespace marlow2;

using Playlists = QList<ProjectPlaylist>;
// Both types are used as QTest data columns, which QFETCH can only carry once they are registered
// as metatypes.
Q_DECLARE_METATYPE(Playlists)
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

// A literal's bytes, embedded 00 bytes included.
template<qsizetype N> QByteArray raw(const char (&text)[N])
{
    // N counts the literal's closing NUL, so N - 1 keeps every written byte, embedded zeros
    // included. For example, raw("A\0") has N = 3 and yields the two bytes 'A', 00.
    return QByteArray(text, N - 1);
}

// The 89 header bytes for N and S, spelled out.
QByteArray goldenHeader(quint8 n, quint8 s)
{
    // The magic takes offsets 0 to 14. Four fixed bytes follow, then N sits at offset 19, three
    // more fixed bytes, and S at offset 23.
    QByteArray h("QX-FILE-PROJECT");
    h += raw("\x00\x02\x02\x00");
    h += char(n);
    h += raw("\x00\x02\x00");
    h += char(s);
    // These forty zero bytes fill offsets 24 to 63, so the two INI names start at offset 64 and
    // the header ends at 64 + 13 + 12 = 89.
    h += QByteArray(40, '\0');
    h += raw("SCHEDULE.INI\0BARCODE.INI\0");
    return h;
}

// Callers choose padding so that the name plus padding comes to 16 bytes when the name is shorter,
// e.g. "Lobby" 5 + 11. Names of 16 or more bytes get 0.
QByteArray goldenFile(quint8 n, quint8 s, const QByteArray &table, const QByteArray &name, int padding)
{
    // The table, then four fixed bytes, the padded name and two closing bytes. With a name of up
    // to 16 bytes, everything after the table comes to 4 + 16 + 2 = 22 bytes.
    return goldenHeader(n, s) + table + raw("\x02\x02\x00\x04") + name + QByteArray(padding, '\0')
        + raw("\xAA\x55");
}

// Three listed playlists, A, B and C in that order, each with a path under /pl/. Most rows use
// them as the playlist box contents.
Playlists abc()
{
    return { { QStringLiteral("A.pll"), QStringLiteral("/pl/A.pll") },
        { QStringLiteral("B.pll"), QStringLiteral("/pl/B.pll") },
        { QStringLiteral("C.pll"), QStringLiteral("/pl/C.pll") } };
}

// Writes a device that accepts only the first limit bytes.
class FailingDevice : public QIODevice
{
public:
    // Opening in the constructor is needed because QIODevice::write refuses to reach writeData on
    // a closed device.
    explicit FailingDevice(qint64 limit)
        : m_limit(limit)
    {
        open(QIODevice::WriteOnly);
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    // A chunk is refused whole as soon as it would push the total past m_limit, and a refused
    // chunk does not count as written. The error string is what writeProjectFile must hand back.
    qint64 writeData(const char *, qint64 len) override
    {
        if (m_written + len > m_limit) {
            setErrorString(QStringLiteral("device full"));
            return -1;
        }
        m_written += len;
        return len;
    }

private:
    qint64 m_limit;
    qint64 m_written = 0;
};

// What every accepted read must satisfy, whatever the input.
void checkAcceptedInvariants(const ProjectFileReadResult &r)
{
    // A failing QVERIFY returns only from this helper, so the loops that call it keep going after
    // recording the failure.
    QVERIFY(r.playlistCount >= 0 && r.playlistCount <= kMaxProjectPlaylists);
    // An accepted read lists either nothing at all or exactly as many entries as the header
    // announced, never some other number.
    QVERIFY(r.playlists.isEmpty() || r.playlists.size() == r.playlistCount);
    for (const ProjectPlaylist &p : r.playlists)
        QVERIFY(p.name.isEmpty() || isPlainFileName(p.name));
}

} // namespace

class TestProjectFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The rows show the selection rules. The table holds the names in the order of the playlist
    // box, then their paths in the same order. N counts the distinct played playlists plus the
    // start-up entry, and S is the start-up entry's 1-based position in the table, or 0 when none
    // is selected.
    void scheduleModeBytes_data()
    {
        QTest::addColumn<Playlists>("listed"); // openPlayListBox, top to bottom
        QTest::addColumn<QStringList>("tasks"); // each task's action
        QTest::addColumn<QString>("startup"); // selected start-up entry
        QTest::addColumn<QString>("prjTempHeader");
        QTest::addColumn<QByteArray>("expected");

        // The play order B, A does not change the table.
        const QStringList playAB { QStringLiteral("A.pll"), QStringLiteral("B.pll") };
        const QByteArray tableABC = raw("A.pll\0B.pll\0C.pll\0/pl/A.pll\0/pl/B.pll\0/pl/C.pll\0");

        // A and B are played and C is only the start-up entry, so C is appended third: N = 3, S =
        // 3.
        QTest::newRow("Lobby: A, B played, start-up C")
            << abc() << playAB << QStringLiteral("C.pll") << QStringLiteral("Lobby.prj")
            << goldenFile(3, 3, tableABC, "Lobby", 11);

        // The box holds B, A, C, so the table follows that order even though the tasks play A
        // first.
        Playlists bac { abc().at(1), abc().at(0), abc().at(2) };
        QTest::newRow("list order, not task order")
            << bac << QStringList { QStringLiteral("A.pll"), QStringLiteral("B.pll") }
            << QStringLiteral("C.pll") << QStringLiteral("Lobby.prj")
            << goldenFile(3, 3, raw("B.pll\0A.pll\0C.pll\0/pl/B.pll\0/pl/A.pll\0/pl/C.pll\0"), "Lobby", 11);

        // "Display ON" names no playlist and is skipped. B is played twice but written once, and
        // the start-up entry B is already in the table, so N = 2 and S = 2 (B's place after A).
        QTest::newRow("start-up also played, tasks repeat a playlist")
            << abc()
            << QStringList { QStringLiteral("B.pll"), QStringLiteral("Display ON"), QStringLiteral("B.pll"),
                   QStringLiteral("A.pll") }
            << QStringLiteral("B.pll") << QStringLiteral("Lobby.prj")
            << goldenFile(2, 2, raw("A.pll\0B.pll\0/pl/A.pll\0/pl/B.pll\0"), "Lobby", 11);

        // With no task at all, nothing is written, not even the listed start-up entry. The trailer
        // then starts right after the 89 header bytes.
        QTest::newRow("no task: empty table, trailer at 89")
            << abc() << QStringList() << QStringLiteral("A.pll") << QStringLiteral("Lobby.prj")
            << goldenFile(0, 0, QByteArray(), "Lobby", 11);

        // Compare this row with the one before: a single task, even one that plays nothing, is
        // enough for the start-up entry to be written. Z.pll is not in the box, so its path is the
        // lone 00 byte.
        QTest::newRow("only display tasks, start-up not listed gets no path")
            << abc() << QStringList { QStringLiteral("Display OFF") } << QStringLiteral("Z.pll")
            << QStringLiteral("Lobby.prj") << goldenFile(1, 1, raw("Z.pll\0\0"), "Lobby", 11);

        // An empty start-up entry gives S = 0 while the played C is still written.
        QTest::newRow("tasks but no start-up entry selected")
            << abc() << QStringList { QStringLiteral("C.pll") } << QString() << QStringLiteral("Lobby.prj")
            << goldenFile(1, 0, raw("C.pll\0/pl/C.pll\0"), "Lobby", 11);

        // Both "a.PLL" and "a.pll" match A.pll, and the box's spelling is what gets written.
        QTest::newRow("names match ignoring case")
            << abc() << QStringList { QStringLiteral("a.PLL") } << QStringLiteral("a.pll")
            << QStringLiteral("Lobby.prj") << goldenFile(1, 1, raw("A.pll\0/pl/A.pll\0"), "Lobby", 11);

        // The project name is the header text with ".prj" stripped. At exactly 16 bytes it needs
        // no padding.
        QTest::newRow("name of 16 characters: no padding")
            << Playlists() << QStringList() << QString() << QStringLiteral("ABCDEFGHIJKLMNOP.prj")
            << goldenFile(0, 0, QByteArray(), "ABCDEFGHIJKLMNOP", 0);
        // ".PRJ" is stripped in any letter case, and a 20-byte name is kept whole rather than cut
        // to 16.
        QTest::newRow("name of 20 characters: whole, no padding")
            << Playlists() << QStringList() << QString() << QStringLiteral("ABCDEFGHIJKLMNOPQRST.PRJ")
            << goldenFile(0, 0, QByteArray(), "ABCDEFGHIJKLMNOPQRST", 0);
        // A name without ".prj" is written as it stands: "show" plus 12 bytes of padding.
        QTest::newRow("untitled project, name without .prj")
            << Playlists() << QStringList() << QString() << QStringLiteral("show")
            << goldenFile(0, 0, QByteArray(), "show", 12);
    }
    void scheduleModeBytes()
    {
        QFETCH(Playlists, listed);
        QFETCH(QStringList, tasks);
        QFETCH(QString, startup);
        QFETCH(QString, prjTempHeader);
        QFETCH(QByteArray, expected);

        // The same path the application takes: selection first, then the schedule-mode data, then
        // encoding.
        const ProjectFileData data
            = scheduleModeData(selectProjectPlaylists(listed, tasks, startup), prjTempHeader);
        // value() assumes encoding succeeds. An empty optional is returned only for data that
        // cannot be encoded, such as too many playlists.
        const QByteArray written = encodeProjectFile(data).value();
        // Comparing the hex forms makes a mismatch show up as readable, spaced bytes.
        QCOMPARE(written.toHex(' '), expected.toHex(' '));
        // Offset 65 is the second byte of SCHEDULE.INI. The reader rejects a file whose byte there
        // is 00, so every written file must carry 'C' at that offset.
        QCOMPARE(written.at(65), 'C');
    }

    void lobbyExampleSpelledOut()
    {
        // The whole example file, byte for byte, without the test's own helpers.
        const QByteArray expected = QByteArray::fromHex(
            "51582d46494c452d50524f4a454354" // QX-FILE-PROJECT
            "00020200"
            "03"
            "000200"
            "03"
            "00000000000000000000000000000000000000000000000000000000000000000000000000000000"
            "5343484544554c452e494e4900" // SCHEDULE.INI
            "424152434f44452e494e4900" // BARCODE.INI
            "412e706c6c00"
            "422e706c6c00"
            "432e706c6c00"
            "2f61412e706c6c00"
            "2f61422e706c6c00"
            "2f61432e706c6c00"
            "02020004"
            "4c6f626279"
            "0000000000000000000000"
            "aa55");
        // Paths of another form than abc()'s, so the expected bytes do not share any value with
        // the helpers.
        const Playlists listed { { QStringLiteral("A.pll"), QStringLiteral("/aA.pll") },
            { QStringLiteral("B.pll"), QStringLiteral("/aB.pll") },
            { QStringLiteral("C.pll"), QStringLiteral("/aC.pll") } };
        const PlaylistSelection sel = selectProjectPlaylists(
            listed, { QStringLiteral("A.pll"), QStringLiteral("B.pll") }, QStringLiteral("C.pll"));
        QCOMPARE(encodeProjectFile(scheduleModeData(sel, QStringLiteral("Lobby.prj"))).value(), expected);
        // The header's 89 bytes, three names of 6 bytes each (18), three paths of 8 bytes each
        // (24), and the 22-byte trailer.
        QCOMPARE(expected.size(), 89 + 18 + 24 + 22);
    }

    // Single-playlist and export modes both set N = S = the number of playlists written, and each
    // takes the project name from a file name without its extension.
    void singlePlaylistAndExportModes()
    {
        // An unsaved playlist: its path is the 00 byte alone, named after the playlist.
        const ProjectFileData single
            = singlePlaylistModeData({ { QStringLiteral("newpll1.pll"), QString() } });
        // "newpll1" is 7 bytes, so it is padded with 9.
        QCOMPARE(encodeProjectFile(single).value(), goldenFile(1, 1, raw("newpll1.pll\0\0"), "newpll1", 9));

        // Export: every path is the export folder followed by the name.
        const PlaylistSelection sel = selectProjectPlaylists(
            abc(), { QStringLiteral("B.pll"), QStringLiteral("A.pll") }, QStringLiteral("C.pll"));
        // The paths take the folder of the .prj path. The selection still orders A, B, C as
        // listed, even though B plays first.
        const ProjectFileData exported = exportModeData(sel, QStringLiteral("/media/out/Show/Show.prj"));
        QCOMPARE(encodeProjectFile(exported).value(),
            goldenFile(3, 3,
                "A.pll" + raw("\0") + "B.pll" + raw("\0") + "C.pll" + raw("\0") + "/media/out/Show/A.pll"
                    + raw("\0") + "/media/out/Show/B.pll" + raw("\0") + "/media/out/Show/C.pll" + raw("\0"),
                "Show", 12));
    }

    // Texts are encoded as UTF-8, and padding is counted in bytes, not characters.
    void nonAsciiTextsAreUtf8()
    {
        ProjectFileData data;
        data.playlists = { { QStringLiteral("Café.pll"), QStringLiteral("/pl/Café.pll") } };
        data.startupNumber = 1;
        data.projectName = QStringLiteral("Straße");
        // "Straße" takes 7 UTF-8 bytes, because ß is two, so 9 bytes of padding bring the name to
        // 16.
        const QByteArray out = encodeProjectFile(data).value();
        // The name is padded by bytes, so the trailer keeps its 22 bytes.
        QVERIFY(out.endsWith(QByteArray(QByteArray("Stra\xc3\x9f"
                                                   "e")
            + QByteArray(9, '\0') + raw("\xAA\x55"))));
        // The read must give back the same UTF-8 name and path.
        const ProjectFileReadResult read = decodeProjectFile(out);
        QVERIFY(read.ok());
        QCOMPARE(read.playlists, data.playlists);
    }

    // A full write to disk and read back, followed by how the start-up number maps to a list
    // index.
    void readBack()
    {
        const PlaylistSelection sel = selectProjectPlaylists(
            abc(), { QStringLiteral("A.pll"), QStringLiteral("B.pll") }, QStringLiteral("C.pll"));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Lobby.prj"));
        QString error;
        QVERIFY2(writeProjectFile(path, scheduleModeData(sel, QStringLiteral("Lobby.prj")), &error),
            qPrintable(error));
        // readProjectFile on a path must give the same result as decodeProjectFile on the bytes
        // that writeProjectFile put there.
        const ProjectFileReadResult read = readProjectFile(path);
        QVERIFY(read.ok());
        QVERIFY(read.message().isEmpty());
        QCOMPARE(read.playlistCount, 3);
        QCOMPARE(read.startupNumber, 3);
        QCOMPARE(read.playlists, abc());
        // S = 3 among three entries selects index 2: the number is 1-based and the index 0-based.
        QCOMPARE(
            startupSelectionIndex(read.startupNumber, int(read.playlists.size())), std::optional<int>(2));

        // An empty table reads back as no playlist and no selection.
        const QByteArray empty = encodeProjectFile(
            scheduleModeData(selectProjectPlaylists(abc(), {}, {}), QStringLiteral("x.prj")))
                                     .value();
        // No played playlist and no start-up entry give N = 0 and S = 0.
        const ProjectFileReadResult none = decodeProjectFile(empty);
        QVERIFY(none.ok());
        QVERIFY(none.playlists.isEmpty());
        // S = 0 selects nothing, even though the file itself is accepted.
        QCOMPARE(startupSelectionIndex(none.startupNumber, 0), std::optional<int>());
    }

    // A table read back: blanks stripped, the fields the table does not hold empty, and
    // every place where it does not hold the playlists its count names said, with what is
    // kept to list (a cut name never is; the start-up number only when its playlist is kept).
    void readStripsBlanksAndFillsMissingFields_data()
    {
        // Each row gives a header's N and S, the bytes after the header, and what the reader must
        // report and keep.
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("s");
        QTest::addColumn<QByteArray>("table"); // everything after the header
        QTest::addColumn<Playlists>("expected");
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<Playlists>("kept");
        QTest::addColumn<int>("keptStartup");

        // The trailer for "Lobby" with 11 bytes of padding, the same bytes goldenFile appends.
        const QByteArray trailer = raw("\x02\x02\x00\x04Lobby\0\0\0\0\0\0\0\0\0\0\0\xAA\x55");
        const ProjectPlaylist a { QStringLiteral("A.pll"), QStringLiteral("/pl/A.pll") };
        const ProjectPlaylist b { QStringLiteral("B.pll"), QStringLiteral("/pl/B.pll") };
        const ProjectPlaylist aNoPath { QStringLiteral("A.pll"), QString() };
        const ProjectPlaylist bNoPath { QStringLiteral("B.pll"), QString() };
        const ProjectPlaylist none;
        // Spaces and tabs are cut from both ends of names and paths alike.
        QTest::newRow("blanks around names and paths")
            << 2 << 2 << raw("  A.pll \0\tB.pll\0 /pl/A.pll\0/pl/B.pll  \0") + trailer << Playlists { a, b }
            << QStringList() << Playlists { a, b } << 2;
        // A path that is the lone 00 byte reads as an empty path, not as a fault.
        QTest::newRow("unsaved playlists have empty paths")
            << 2 << 1 << raw("A.pll\0B.pll\0\0\0") + trailer << Playlists { aNoPath, bNoPath }
            << QStringList() << Playlists { aNoPath, bNoPath } << 1;
        // S is reported as read even when it exceeds N, and it is kept, because the selection rule
        // later maps such values to the first entry.
        QTest::newRow("start-up number beyond the table")
            << 1 << 3 << raw("A.pll\0/pl/A.pll\0") + trailer << Playlists { a } << QStringList()
            << Playlists { a } << 3;
        // The byte \xe9 is not valid UTF-8, and the expected "Café.pll" shows that such a name is
        // read as Latin-1.
        QTest::newRow("Latin-1 name")
            << 1 << 1 << raw("Caf\xe9.pll\0/x\0") + trailer
            << Playlists { { QStringLiteral("Café.pll"), QStringLiteral("/x") } } << QStringList()
            << Playlists { { QStringLiteral("Café.pll"), QStringLiteral("/x") } } << 1;

        // 94 bytes: the file ends inside the first of two names.
        QTest::newRow("cut inside the first name")
            << 2 << 1 << QByteArray("A.pll") << Playlists { none, none }
            << QStringList { "The file ends inside the name of playlist 1.",
                   "The start-up playlist, number 1, was not kept." }
            << Playlists() << 0;
        // Only playlist 1 has a whole name, so it alone is kept, without a path, and S = 1 is kept
        // because its playlist is.
        QTest::newRow("cut inside the second name")
            << 3 << 1 << raw("A.pll\0B.pll") << Playlists { aNoPath, none, none }
            << QStringList { "The file ends inside the name of playlist 2." } << Playlists { aNoPath } << 1;
        // Both names are whole, so both are kept. A cut path is dropped, and the path read before
        // it is missing too, which is why both entries lose their paths.
        QTest::newRow("cut inside the paths")
            << 2 << 2 << raw("A.pll\0B.pll\0/pl/A") << Playlists { aNoPath, bNoPath }
            << QStringList { "The file ends inside the path of A.pll." } << Playlists { aNoPath, bNoPath }
            << 2;
        // No fault is reported for the whole path of A. B is kept without a path.
        QTest::newRow("cut after the first path")
            << 2 << 0 << raw("A.pll\0B.pll\0/pl/A.pll\0") << Playlists { a, bNoPath }
            << QStringList { "The file ends before the path of B.pll." } << Playlists { a, bNoPath } << 0;
        // The trailer's bytes are not taken as a name: the table counts as ended before the first
        // name, so nothing is kept and S = 2 is dropped.
        QTest::newRow("header announces more than the table holds")
            << 2 << 2 << trailer << Playlists { none, none }
            << QStringList { "The table ends before the name of playlist 1.",
                   "The start-up playlist, number 2, was not kept." }
            << Playlists() << 0;
        // The names are read as A, B, and then an empty third from the first 00. The next 00 is
        // A's empty path, and then the trailer begins before B's path. The unnamed third playlist
        // is not kept, but S = 2 still points at B.
        QTest::newRow("one more announced than the table holds")
            << 3 << 2 << raw("A.pll\0B.pll\0\0\0") + trailer << Playlists { aNoPath, bNoPath, none }
            << QStringList { "Playlist 3 has no name.", "The table ends before the path of B.pll." }
            << Playlists { aNoPath, bNoPath } << 2;
        // Taken as they stand (blanks cut), the two paths would be written back as bytes that
        // read as the table's end.
        QTest::newRow("paths with control characters")
            << 2 << 1 << raw("A.pll\0B.pll\0 \x02\x02\0\x04\0") + trailer << Playlists { aNoPath, bNoPath }
            << QStringList { "The path of A.pll cannot be used.", "The path of B.pll cannot be used." }
            << Playlists { aNoPath, bNoPath } << 1;
        // A table whose very first byte is 00 lists nothing: unlike the cut rows, the entries are
        // not filled out to N.
        QTest::newRow("first byte of the table is 00: nothing listed")
            << 2 << 1 << raw("\0B.pll\0\0\0") + trailer << Playlists()
            << QStringList { "The first playlist of the table has no name." } << Playlists() << 0;
        // A file holding only the header is accepted. The fault message names the announced count.
        QTest::newRow("file ends with the header")
            << 3 << 1 << QByteArray() << Playlists()
            << QStringList { "The file ends before its table of 3 playlists." } << Playlists() << 0;
        // With N = 0, a file that ends at the header is complete and gets no fault.
        QTest::newRow("no playlist, file ends with the header")
            << 0 << 0 << QByteArray() << Playlists() << QStringList() << Playlists() << 0;
    }
    // Every row must be accepted, and whatever the faults, re-encoding the kept part must give a
    // table that reads back without any fault.
    void readStripsBlanksAndFillsMissingFields()
    {
        QFETCH(int, n);
        QFETCH(int, s);
        QFETCH(QByteArray, table);
        QFETCH(Playlists, expected);
        QFETCH(QStringList, faults);
        QFETCH(Playlists, kept);
        QFETCH(int, keptStartup);
        // The casts are safe because every row's N and S fit in a byte.
        const ProjectFileReadResult read = decodeProjectFile(goldenHeader(quint8(n), quint8(s)) + table);
        QVERIFY(read.ok());
        QCOMPARE(read.playlistCount, n);
        QCOMPARE(read.startupNumber, s);
        QCOMPARE(read.playlists, expected);
        QCOMPARE(read.tableFaults, faults);
        QCOMPARE(read.keptPlaylists(), kept);
        QCOMPARE(read.keptStartupNumber(), keptStartup);

        // What is kept, written again, reads whole as the same table.
        ProjectFileData same;
        // Only the kept playlists and the kept start-up number go back in, the same data an import
        // would write.
        same.playlists = read.keptPlaylists();
        same.startupNumber = read.keptStartupNumber();
        same.projectName = QStringLiteral("Lobby");
        // The kept data must never encode to bytes that read back with faults.
        const ProjectFileReadResult back = decodeProjectFile(encodeProjectFile(same).value());
        QVERIFY(back.ok() && back.tableFaults.isEmpty());
        QCOMPARE(back.playlists, same.playlists);
    }

    // S is 1-based. A value of 0, or any value against no entries, selects nothing, and a value
    // past the end falls back to the first entry.
    void startupSelection_data()
    {
        QTest::addColumn<int>("s");
        QTest::addColumn<int>("entries");
        QTest::addColumn<std::optional<int>>("selected");
        QTest::newRow("S = 0 selects nothing") << 0 << 3 << std::optional<int>();
        QTest::newRow("S = 1") << 1 << 3 << std::optional<int>(0);
        QTest::newRow("S = N") << 3 << 3 << std::optional<int>(2);
        // S = 4 against 3 entries selects index 0 rather than none.
        QTest::newRow("S > N selects the first") << 4 << 3 << std::optional<int>(0);
        // Without entries there is no first entry to fall back to.
        QTest::newRow("S > N, no entries") << 2 << 0 << std::optional<int>();
        // The largest value a single byte can hold still falls back to index 0.
        QTest::newRow("S = 255") << 255 << 41 << std::optional<int>(0);
    }
    void startupSelection()
    {
        QFETCH(int, s);
        QFETCH(int, entries);
        QFETCH(std::optional<int>, selected);
        QCOMPARE(startupSelectionIndex(s, entries), selected);
    }

    // Each row breaks one rule of an otherwise valid one-playlist file. The error column is stored
    // as an int because the enum is not registered as a metatype.
    void rejections_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("error");

        // A file the reader accepts, so each row below differs from it in one way only.
        const QByteArray good = goldenFile(1, 1, raw("A.pll\0/pl/A.pll\0"), "Lobby", 11);
        QByteArray magic = good;
        // Offset 2 lies inside the magic.
        magic[2] = 'x';
        QTest::newRow("wrong magic") << magic << int(ProjectFileReadError::NotProjectFile);
        // The magic is compared case-sensitively.
        QTest::newRow("lower-case magic")
            << QByteArray("qx-file-project") + good.mid(15) << int(ProjectFileReadError::NotProjectFile);
        QTest::newRow("empty file") << QByteArray() << int(ProjectFileReadError::NotProjectFile);
        QTest::newRow("playlist file") << QByteArray("QX-FILE-PLAYLIST") + QByteArray(100, '\0')
                                       << int(ProjectFileReadError::NotProjectFile);
        // Offset 65 is the second byte of SCHEDULE.INI.
        QByteArray offset65 = good;
        offset65[65] = '\0';
        QTest::newRow("offset 65 is 00") << offset65 << int(ProjectFileReadError::NoScheduleFile);
        // 70 bytes end inside the 89-byte header. That is rejected, while a cut table is only a
        // fault.
        QTest::newRow("ends inside the header") << good.left(70) << int(ProjectFileReadError::Truncated);
        QByteArray many = good;
        // Offset 19 holds N. 42 already lies past the limit on playlists.
        many[19] = char(42);
        QTest::newRow("42 playlists announced") << many << int(ProjectFileReadError::TooManyPlaylists);
        many[19] = char(0xFF);
        QTest::newRow("255 playlists announced") << many << int(ProjectFileReadError::TooManyPlaylists);
        // An unsafe name rejects the whole file, unlike a bad path, which only drops that path.
        QTest::newRow("name with a slash")
            << goldenFile(1, 1, raw("../A.pll\0/x\0"), "L", 15) << int(ProjectFileReadError::UnsafeName);
        QTest::newRow("name ..") << goldenFile(1, 1, raw("..\0/x\0"), "L", 15)
                                 << int(ProjectFileReadError::UnsafeName);
        QTest::newRow("name with a control character") << goldenFile(2, 1, raw("A.pll\0B\x1b.pll\0/x\0/y\0"),
            "L", 15) << int(ProjectFileReadError::UnsafeName);
        // With N = 2, the path "/pl/A.pll" is read as the second name, and its slash makes it
        // unsafe.
        QTest::newRow("paths read as names when too many are announced")
            << goldenFile(2, 1, raw("A.pll\0/pl/A.pll\0"), "L", 15) << int(ProjectFileReadError::UnsafeName);
        // 2 << 20 adds 2,097,152 bytes. A file that large is refused as not a project file before
        // its contents are read.
        QTest::newRow("too large") << good + QByteArray(2 << 20, 'x')
                                   << int(ProjectFileReadError::NotProjectFile);
    }
    // Every rejection reason gives the same user message and lists no playlist.
    void rejections()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, error);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bad.prj"));
        // The file is written to disk so that the path-based reader is the one tested.
        QVERIFY(writeFileAtomically(path, file));
        const ProjectFileReadResult read = readProjectFile(path);
        QCOMPARE(int(read.error), error);
        QVERIFY(!read.ok());
        QCOMPARE(read.message(), QStringLiteral("The selected file is not a Marlow 2 schedule file."));
        QVERIFY(read.playlists.isEmpty());
    }

    // A missing path, a directory and a null device all report CannotOpen.
    void cannotOpen()
    {
        QTemporaryDir dir;
        // dir.path() is the directory itself, which cannot be opened as a file.
        for (const QString &path : { dir.filePath(QStringLiteral("missing.prj")), dir.path() }) {
            const ProjectFileReadResult read = readProjectFile(path);
            QCOMPARE(read.error, ProjectFileReadError::CannotOpen);
            QCOMPARE(read.message(), notScheduleFileMessage());
        }
        // The cast picks the QIODevice overload of readProjectFile rather than the path one.
        QCOMPARE(readProjectFile(static_cast<QIODevice *>(nullptr)).error, ProjectFileReadError::CannotOpen);
    }

    // The read must not crash on any damaged input, and whenever it accepts something, what it
    // lists must hold the invariants above.
    void damagedFilesDoNotCrash()
    {
        const QByteArray good
            = encodeProjectFile(scheduleModeData(selectProjectPlaylists(abc(),
                                                     { QStringLiteral("A.pll"), QStringLiteral("B.pll") },
                                                     QStringLiteral("C.pll")),
                                    QStringLiteral("Lobby.prj")))
                  .value();
        // Every truncation.
        for (qsizetype len = 0; len <= good.size(); ++len) {
            // len runs over every prefix of the file, from empty to whole.
            const ProjectFileReadResult r = decodeProjectFile(good.left(len));
            if (r.ok())
                checkAcceptedInvariants(r);
            // Any prefix that holds the whole header is accepted, however much of the table is
            // missing, and any shorter prefix is rejected.
            QCOMPARE(r.ok(), len >= kProjectHeaderSize);
        }
        // Every byte replaced by values that break things.
        for (qsizetype at = 0; at < good.size(); ++at) {
            // Each byte in turn is set to each of these values. The loop only requires that an
            // accepted result holds the invariants, so a rejection is fine.
            for (const char value : { '\0', '\x01', '\x02', '/', '\xFF', '\x29', '\x2A' }) {
                QByteArray damaged = good;
                damaged[at] = value;
                const ProjectFileReadResult r = decodeProjectFile(damaged);
                if (r.ok())
                    checkAcceptedInvariants(r);
            }
        }
        // Random tables and counts behind a valid magic.
        QRandomGenerator rng(4711);
        // The fixed seed makes every run test the same 3000 files.
        for (int i = 0; i < 3000; ++i) {
            QByteArray file = good.left(kProjectHeaderSize);
            // Random counts from 0 to 44 at offset 19, on both sides of the limit.
            file[19] = char(rng.bounded(45));
            // Up to 199 bytes of table after the header.
            const int extra = int(rng.bounded(200));
            for (int b = 0; b < extra; ++b) {
                // Each byte is 00 in about one case of six, any byte in one of six, and a
                // lower-case letter in four of six, so names come out long and 00 ends them often.
                const quint32 pick = rng.bounded(6);
                file += pick == 0 ? '\0' : pick == 1 ? char(rng.bounded(256)) : char('a' + rng.bounded(26));
            }
            const ProjectFileReadResult r = decodeProjectFile(file);
            if (r.ok())
                checkAcceptedInvariants(r);
        }
    }

    // A write that fails must return false and set an error text, and it must leave the old file
    // untouched.
    void writeFailuresAreReported()
    {
        QTemporaryDir dir;
        ProjectFileData data
            = singlePlaylistModeData({ { QStringLiteral("a.pll"), QStringLiteral("/x/a.pll") } });
        QString error;
        // The parent folder "missing" does not exist, and it is not created.
        QVERIFY(!writeProjectFile(dir.filePath(QStringLiteral("missing/x.prj")), data, &error));
        QVERIFY(!error.isEmpty());

        // An old file stays when the new one cannot be written.
        const QString path = dir.filePath(QStringLiteral("x.prj"));
        QVERIFY(writeProjectFile(path, data));
        // With the first playlist, the data now holds 43 entries, more than the limit.
        for (int i = 0; i < 42; ++i)
            data.playlists.append({ QStringLiteral("p%1.pll").arg(i), QString() });
        error.clear();
        // The failing write is refused before the old file is replaced.
        QVERIFY(!writeProjectFile(path, data, &error));
        QVERIFY(!error.isEmpty());
        // The old file still reads whole, with its single playlist.
        QCOMPARE(readProjectFile(path).playlists.size(), 1);
        // An empty optional is how encoding reports data it cannot write.
        QVERIFY(!encodeProjectFile(data).has_value());

        // The file needs 118 bytes, so a device that accepts only 100 must make the write fail.
        FailingDevice full(100);
        error.clear();
        QVERIFY(!writeProjectFile(
            &full, singlePlaylistModeData({ { QStringLiteral("a.pll"), QString() } }), &error));
        QCOMPARE(error, QStringLiteral("device full"));
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(
            writeProjectFile(&buffer, singlePlaylistModeData({ { QStringLiteral("a.pll"), QString() } })));
        // 89 header bytes, "a.pll" plus its 00 and a lone 00 for the empty path (7), and the
        // 22-byte trailer.
        QCOMPARE(buffer.data().size(), 89 + 7 + 22);
    }

    // Importing keeps the names, N and S as read, gives every path the folder passed in, and names
    // the project after the last argument's file name.
    void importRewrite()
    {
        // A bundle with paths under /old/. None of them may reach the rewritten file.
        const QByteArray bundle
            = goldenFile(3, 2, raw("A.pll\0B.pll\0C.pll\0/old/A.pll\0/old/B.pll\0/old/C.pll\0"), "Show", 12);
        const ProjectFileReadResult read = decodeProjectFile(bundle);
        QVERIFY(read.ok());
        // The folder ends with a slash here, and the new paths are the folder followed directly by
        // the name.
        const ProjectFileData data = importedProjectData(
            read, QStringLiteral("/home/u/Documents/Marlow2/PLL/"), QStringLiteral("/b/Show.prj"));
        const QByteArray pll("/home/u/Documents/Marlow2/PLL/");
        // The project name comes from "/b/Show.prj" and not from the "Show" stored in the bundle,
        // which only happens to be equal.
        QCOMPARE(encodeProjectFile(data).value().toHex(' '),
            goldenFile(3, 2,
                raw("A.pll\0B.pll\0C.pll\0") + pll + raw("A.pll\0") + pll + raw("B.pll\0") + pll
                    + raw("C.pll\0"),
                "Show", 12)
                .toHex(' '));

        // An empty table: S copied as read, not tested against N.
        const ProjectFileReadResult empty = decodeProjectFile(goldenFile(0, 5, QByteArray(), "X", 15));
        // A header-only table with S = 5 is accepted as it stands.
        QVERIFY(empty.ok());
        // "/pll" has no closing slash, yet the later cases expect "/pll/A.pll", so a slash is
        // added between the folder and the name when it is missing.
        QCOMPARE(
            encodeProjectFile(importedProjectData(empty, QStringLiteral("/pll"), QStringLiteral("Show.prj")))
                .value(),
            goldenFile(0, 5, QByteArray(), "Show", 12));

        // A table that does not hold its count whole: only the playlists whose names were
        // read whole are written, S follows its playlist (0 when that one was not kept);
        // no empty entry is written for the rest.
        const ProjectFileReadResult partial = decodeProjectFile(goldenHeader(2, 1) + raw("A.pll\0"));
        // N = 2 with only one whole name is accepted, with a fault.
        QVERIFY(partial.ok());
        // Only A is written, so N becomes 1, and S = 1 still points at it.
        QCOMPARE(
            encodeProjectFile(importedProjectData(partial, QStringLiteral("/pll"), QStringLiteral("s.prj")))
                .value(),
            goldenFile(1, 1, raw("A.pll\0/pll/A.pll\0"), "s", 15));
        // The second name is empty, so only A and C are kept.
        const ProjectFileReadResult unnamed
            = decodeProjectFile(goldenFile(3, 3, raw("A.pll\0\0C.pll\0/b/A.pll\0\0/b/C.pll\0"), "S", 15));
        // An empty name in the middle faults that playlist only. The rest are still read.
        QCOMPARE(unnamed.tableFaults, QStringList { "Playlist 2 has no name." });
        // S was 3, pointing at C. With the unnamed playlist gone, C is second, so S becomes 2.
        QCOMPARE(
            encodeProjectFile(importedProjectData(unnamed, QStringLiteral("/pll"), QStringLiteral("s.prj")))
                .value(),
            goldenFile(2, 2, raw("A.pll\0C.pll\0/pll/A.pll\0/pll/C.pll\0"), "s", 15));
        // 94 bytes, cut inside the first name: an empty project, no start-up playlist.
        const ProjectFileReadResult cutName = decodeProjectFile(goldenHeader(2, 1) + QByteArray("A.pll"));
        // Nothing was kept, so both N and S are written as 0.
        QCOMPARE(
            encodeProjectFile(importedProjectData(cutName, QStringLiteral("/pll"), QStringLiteral("s.prj")))
                .value(),
            goldenFile(0, 0, QByteArray(), "s", 15));
    }
};

MARLOW2_TEST_MAIN(TestProjectFile)
#include "tst_projectfile.moc"
