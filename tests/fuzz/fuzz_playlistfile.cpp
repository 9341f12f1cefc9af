// Feeds arbitrary bytes to the playlist file's readers: in memory, and as a file through
// every reader. What reads as a playlist must write again and read back with every field
// alike, and the check and the three readers agree on every file.

#include "fuzzkit.h"
#include "playlistfile/playlistfile.h"

using namespace marlow2;
using namespace marlow2::pll;

namespace {

// A track of a file read back after writing what was read: every cell as read, but a play
// mode byte the reader does not know (both texts empty) is written as a known one, and so is
// a push button's code byte that is neither a player-mode code, "FF" nor a track number (its
// hexadecimal text, such as "7F", is no code the writer knows).
void checkTrack(const TrackData &read, const TrackData &back)
{
    FUZZ_CHECK(back.name == read.name);
    FUZZ_CHECK(back.path == read.path);
    FUZZ_CHECK(back.volume == read.volume);
    QStringList readCodes, backCodes;
    FUZZ_CHECK(buttonCount(back.buttons, &backCodes) == buttonCount(read.buttons, &readCodes));
    bool known = true;
    for (qsizetype i = 0; i < readCodes.size(); ++i) {
        if (trackButtonText(trackButtonItem(readCodes[i]).constData()) == readCodes[i])
            FUZZ_CHECK(backCodes[i] == readCodes[i]);
        else
            known = false;
    }
    if (known)
        FUZZ_CHECK(back.buttons == read.buttons);
    if (read.playTime.isEmpty() && read.thenAction.isEmpty()) {
        FUZZ_CHECK(!back.playTime.isEmpty() && !back.thenAction.isEmpty());
    } else {
        FUZZ_CHECK(back.playTime == read.playTime);
        FUZZ_CHECK(back.thenAction == read.thenAction);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::inputBytes(data, size);
    const DecodedPlaylist decoded = decodePlaylist(bytes);
    if (decoded.ok()) {
        const PlaylistData &read = decoded.data;
        const std::optional<QByteArray> again = encodePlaylist(read);
        FUZZ_CHECK(again.has_value());
        const DecodedPlaylist back = decodePlaylist(*again);
        FUZZ_CHECK(back.ok());
        FUZZ_CHECK(back.version == 2);
        FUZZ_CHECK(back.data.startUpFlags == read.startUpFlags);
        FUZZ_CHECK(back.data.startTrack == read.startTrack);
        FUZZ_CHECK(back.data.sleepCount == read.sleepCount);
        FUZZ_CHECK(back.data.sleepButtons.size() == read.sleepButtons.size());
        for (qsizetype i = 0; i < back.data.sleepButtons.size(); ++i) {
            const int value = read.sleepButtons[i];
            FUZZ_CHECK(back.data.sleepButtons[i] == (value == 0 ? 1 : value)); // 0 is unset: track 1
        }
        FUZZ_CHECK(back.data.tracks.size() == read.tracks.size());
        for (qsizetype i = 0; i < back.data.tracks.size(); ++i)
            checkTrack(read.tracks[i], back.data.tracks[i]);
        // What was written once writes again byte for byte.
        const std::optional<QByteArray> third = encodePlaylist(back.data);
        FUZZ_CHECK(third.has_value() && *third == *again);
    }

    const QString path = fuzz::scratchFile(QStringLiteral("fuzz.pll"), bytes);
    const bool valid = checkPlaylistError(path).ok;
    const OpenPlaylistResult open = openPlaylistFile(path);
    const DeployPlaylistResult deploy = readPlaylistData(path, QString());
    const LoadPlaylistResult load = loadPlaylistData(path, QString());
    FUZZ_CHECK(valid == decoded.ok());
    FUZZ_CHECK(open.ok == valid && deploy.ok == valid && load.ok == valid);
    if (open.ok) {
        FUZZ_CHECK(open.data == decoded.data);
        FUZZ_CHECK(load.data == decoded.data);
        FUZZ_CHECK(open.locations.size() == open.data.tracks.size());
        FUZZ_CHECK(deploy.trackPaths.size() == decoded.data.tracks.size());
    }
    return 0;
}
