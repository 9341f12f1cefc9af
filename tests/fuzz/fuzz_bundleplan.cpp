// Feeds arbitrary names and stored paths, as a bundle's playlist or project file gives them,
// to the plan of an export and an import. An import takes only the bundle's own regular
// files (after symbolic links) and writes only into its destination folder, under a plain
// file name; a row is copied or refused with its reason, never half; the media rows read
// from the bundle's listing equal those looked up file by file.
//
// Input: lines "name" then "stored path", in turn; a stored path that begins with "BUNDLE"
// begins with the bundle's folder instead.

#include "bundle/bundleplan.h"
#include "core/safefile.h"
#include "fuzzkit.h"

#include <QDir>

using namespace marlow2;
using namespace marlow2::bundle;

namespace {

QString bundleFolder;
QString canonicalBundle;
const QString kDestination = QStringLiteral("/home/operator/Contents");

// A bundle with a file, an empty file, a folder, a file in a folder, and links inside and
// out; a file outside it.
void makeBundle()
{
    const QDir root(fuzz::scratchFolder().path());
    root.mkpath(QStringLiteral("bundle/Folder.mpg"));
    root.mkpath(QStringLiteral("bundle/sub"));
    fuzz::scratchFile(QStringLiteral("bundle/Clip.mpg"), "clip");
    fuzz::scratchFile(QStringLiteral("bundle/empty.mpg"), {});
    fuzz::scratchFile(QStringLiteral("bundle/sub/inner.mpg"), "inner");
    fuzz::scratchFile(QStringLiteral("outside.mpg"), "outside");
    QFile::link(
        root.filePath(QStringLiteral("outside.mpg")), root.filePath(QStringLiteral("bundle/out.mpg")));
    QFile::link(
        root.filePath(QStringLiteral("bundle/Clip.mpg")), root.filePath(QStringLiteral("bundle/in.mpg")));
    bundleFolder = root.filePath(QStringLiteral("bundle"));
    canonicalBundle = QFileInfo(bundleFolder).canonicalFilePath();
}

void checkImportRow(const BundleRow &row, const QString &destination)
{
    FUZZ_CHECK(row.refusal.isEmpty() == !row.source.isEmpty());
    FUZZ_CHECK(row.source.isEmpty() == row.destination.isEmpty());
    if (row.source.isEmpty())
        return;
    FUZZ_CHECK(isPlainFileName(row.name));
    FUZZ_CHECK(row.destination == destination + u'/' + row.name);
    FUZZ_CHECK(row.source.startsWith(canonicalBundle + u'/'));
    const QFileInfo source(row.source);
    FUZZ_CHECK(source.isFile() && source.canonicalFilePath() == row.source);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    makeBundle();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> lines = fuzz::inputBytes(data, size).split('\n');
    QList<pll::TrackData> tracks;
    for (qsizetype i = 0; i < lines.size(); i += 2) {
        pll::TrackData track;
        track.name = QString::fromUtf8(lines[i]);
        track.path = i + 1 < lines.size() ? QString::fromUtf8(lines[i + 1]) : QString();
        if (track.path.startsWith(QLatin1String("BUNDLE")))
            track.path.replace(0, 6, bundleFolder);
        tracks.append(track);
    }
    QList<pll::CopyFileEntry> files;
    pll::addCopyFiles(files, tracks);

    const QList<BundleRow> media = importMediaRows(files, bundleFolder, kDestination);
    FUZZ_CHECK(media.size() == files.size());
    for (qsizetype i = 0; i < media.size(); ++i) {
        checkImportRow(media[i], kDestination);
        const BundleRow one
            = importRow(RowKind::Media, files[i].name, files[i].path, bundleFolder, kDestination);
        FUZZ_CHECK(one.name == media[i].name && one.source == media[i].source);
        FUZZ_CHECK(one.destination == media[i].destination && one.refusal == media[i].refusal);
    }
    for (const pll::TrackData &track : tracks) {
        checkImportRow(
            importRow(RowKind::Companion, track.name, track.path, bundleFolder, kDestination), kDestination);
        const BundleRow out = exportRow(RowKind::Media, track.name, track.path, bundleFolder);
        FUZZ_CHECK(out.refusal.isEmpty() == !out.destination.isEmpty());
        if (!out.destination.isEmpty())
            FUZZ_CHECK(isPlainFileName(out.name) && out.destination == bundleFolder + u'/' + out.name);
    }
    return 0;
}
