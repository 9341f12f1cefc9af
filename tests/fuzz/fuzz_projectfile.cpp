// Feeds arbitrary bytes to the project file's reader, in memory and as a file, and writes
// back what an import keeps of it: the written file reads whole, without a fault, into the
// same playlists, every name and path alike, and the same start-up playlist.

#include "fuzzkit.h"
#include "project/projectfile.h"

#include "core/safefile.h"

using namespace marlow2;

namespace {

void checkWholeReading(const ProjectFileData &written, const ProjectFileReadResult &back)
{
    FUZZ_CHECK(back.ok() && back.tableFaults.isEmpty());
    FUZZ_CHECK(back.playlistCount == written.playlists.size());
    FUZZ_CHECK(back.startupNumber == written.startupNumber);
    // A file without playlists holds no table.
    FUZZ_CHECK(back.playlists == written.playlists);
    FUZZ_CHECK(back.keptPlaylists() == written.playlists);
    FUZZ_CHECK(back.keptStartupNumber() == written.startupNumber);
    FUZZ_CHECK(back.keptWithoutPath() == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::inputBytes(data, size);
    const ProjectFileReadResult read = decodeProjectFile(bytes);

    const QString path = fuzz::scratchFile(QStringLiteral("fuzz.prj"), bytes);
    const ProjectFileReadResult fromFile = readProjectFile(path);
    FUZZ_CHECK(fromFile.error == read.error && fromFile.playlists == read.playlists);
    FUZZ_CHECK(fromFile.startupNumber == read.startupNumber && fromFile.tableFaults == read.tableFaults);
    if (!read.ok()) {
        FUZZ_CHECK(read.playlists.isEmpty() && !read.message().isEmpty());
        return 0;
    }

    FUZZ_CHECK(read.playlists.isEmpty() || read.playlists.size() == read.playlistCount);
    FUZZ_CHECK(read.playlistCount <= kMaxProjectPlaylists);
    for (const ProjectPlaylist &playlist : read.playlists)
        FUZZ_CHECK(playlist.name.isEmpty() || isPlainFileName(playlist.name));
    const QList<ProjectPlaylist> kept = read.keptPlaylists();
    const QList<int> indexes = read.keptIndexes();
    FUZZ_CHECK(kept.size() == indexes.size());
    for (qsizetype i = 0; i < kept.size(); ++i)
        FUZZ_CHECK(!kept[i].name.isEmpty() && kept[i] == read.playlists.at(indexes[i]));
    FUZZ_CHECK(read.keptStartupNumber() >= 0);
    if (!read.tableFaults.isEmpty())
        FUZZ_CHECK(read.keptStartupNumber() <= kept.size());

    // What the import writes of it.
    const ProjectFileData imported
        = importedProjectData(read, QStringLiteral("/home/operator/Playlists"), QStringLiteral("Show.prj"));
    FUZZ_CHECK(imported.playlists.size() == kept.size());
    const std::optional<QByteArray> written = encodeProjectFile(imported);
    FUZZ_CHECK(written.has_value());
    checkWholeReading(imported, decodeProjectFile(*written));

    // The kept table as it was read, paths and all.
    ProjectFileData same;
    same.playlists = kept;
    same.startupNumber = read.keptStartupNumber();
    same.projectName = QStringLiteral("Show");
    const std::optional<QByteArray> again = encodeProjectFile(same);
    FUZZ_CHECK(again.has_value());
    checkWholeReading(same, decodeProjectFile(*again));
    return 0;
}
