// Feeds arbitrary bytes to the playlist file's readers and check: in memory, and as a file
// through every reader. What reads as a playlist must write again and read back alike.

#include "playlistfile/playlistfile.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

using namespace marlow2::pll;

namespace {
QTemporaryDir *folder = nullptr;
QString filePath;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    folder = new QTemporaryDir;
    filePath = folder->filePath(QStringLiteral("fuzz.pll"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const DecodedPlaylist decoded = decodePlaylist(bytes);
    if (decoded.ok()) {
        const std::optional<QByteArray> again = encodePlaylist(decoded.data);
        if (!again)
            std::abort();
        const DecodedPlaylist back = decodePlaylist(*again);
        if (!back.ok() || back.data.tracks.size() != decoded.data.tracks.size()
            || back.data.sleepButtons.size() != decoded.data.sleepButtons.size())
            std::abort();
        for (qsizetype i = 0; i < back.data.sleepButtons.size(); ++i) {
            const int read = decoded.data.sleepButtons[i];
            if (back.data.sleepButtons[i] != (read == 0 ? 1 : read)) // 0 is unset: track 1
                std::abort();
        }
        for (qsizetype i = 0; i < back.data.tracks.size(); ++i) {
            if (back.data.tracks[i].name != decoded.data.tracks[i].name
                || back.data.tracks[i].path != decoded.data.tracks[i].path)
                std::abort();
        }
    }

    QFile file(filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(bytes);
    file.close();
    const bool valid = checkPlaylistError(filePath).ok;
    const OpenPlaylistResult open = openPlaylistFile(filePath);
    const DeployPlaylistResult deploy = readPlaylistData(filePath, QString());
    const LoadPlaylistResult load = loadPlaylistData(filePath, QString());
    // The check and the three readers agree on every file.
    if (valid != decoded.ok() || open.ok != valid || deploy.ok != valid || load.ok != valid)
        std::abort();
    if (open.ok && open.locations.size() != open.data.tracks.size())
        std::abort();
    return 0;
}
