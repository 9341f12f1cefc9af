// The main window's playlist file methods: they collect the editor's lists into plain
// data for the playlist file codec and fill the lists from what it reads.

#include "playlist/playlistpage.h"

#include "app/app.h"
#include "controls/controlcodes.h"
#include "ui/shell.h"
#include "controls/bcffile.h"
#include "controls/codetabshost.h"
#include "core/targetfolder.h"
#include "media/mediatexts.h"
#include "playlist/editorrules.h"
#include "playlist/playlistcolumns.h"
#include "playlist/playlistwidgets.h"
#include "playlistfile/playlistfile.h"
#include "ui/dialogs.h"
#include "ui/listbox.h"
#include "ui/pictures.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QRadioButton>

namespace marlow2 {

namespace {

// Cell tags of a missing track's row: the name and path the file stores, which saving
// writes back (the row shows "name - file missing" and an empty path).
constexpr int kStoredNameColumn = TrackListColumn::Name;
// The stored name and path sit as tags on the same columns that show the row's text, so a valid
// tag on either column marks a row that fillTrackRow filled as missing.
constexpr int kStoredPathColumn = TrackListColumn::Path;

} // namespace

// Builds the file's plain data from the widgets. Start-up flags, start track and sleep count come
// from row 0 of the playlist row list, and the sleep buttons from m_playlist. Each track row gives
// its cells, but a missing file's row gives the tagged name and path instead of its shown text, so
// saving does not write "name - file missing" and an empty path back to the file.
pll::PlaylistData PlaylistPage::collectPlaylistData() const
{
    pll::PlaylistData data;
    data.startUpFlags = storePlaylistListbox->cell(0, PlaylistRowColumn::StartUpFlags);
    data.startTrack = storePlaylistListbox->cell(0, PlaylistRowColumn::StartTrack);
    data.sleepCount = storePlaylistListbox->cell(0, PlaylistRowColumn::SleepCount);
    // A negative count gives no buttons, and a count above pll::MaxSleepButtons is cut down to
    // that maximum.
    const int sleepCount = int(qBound(qint64(0), cellNumber(data.sleepCount), qint64(pll::MaxSleepButtons)));
    const QList<int> &sleep = m_playlist.sleepButArray;
    for (int i = 0; i < sleepCount; ++i)
        data.sleepButtons.append(sleep.value(i));
    data.tracks.reserve(trackListbox->rowCount());
    for (int row = 0; row < trackListbox->rowCount(); ++row) {
        pll::TrackData track;
        // Only rows filled as missing carry a valid tag; every other row saves its shown name and
        // path.
        const QVariant storedName = trackListbox->cellTag(row, kStoredNameColumn);
        track.name
            = storedName.isValid() ? storedName.toString() : trackListbox->cell(row, TrackListColumn::Name);
        const QVariant storedPath = trackListbox->cellTag(row, kStoredPathColumn);
        track.path
            = storedPath.isValid() ? storedPath.toString() : trackListbox->cell(row, TrackListColumn::Path);
        track.playTime = trackListbox->cell(row, TrackListColumn::PlayTime);
        track.thenAction = trackListbox->cell(row, TrackListColumn::ThenAction);
        track.volume = trackListbox->cell(row, TrackListColumn::Volume);
        track.buttons = trackListbox->cell(row, TrackListColumn::PushButtons);
        data.tracks.append(track);
    }
    return data;
}

// Builds the write closure and runs it at once on the calling thread. On failure it fills
// whichever of error and failedFile is non-null; either may be null.
bool PlaylistPage::savePlaylistFile(const QString &path, QString *error, QString *failedFile)
{
    const pll::SaveResult result = playlistFileWrite(path)();
    if (!result.ok) {
        if (error)
            *error = result.error;
        if (failedFile)
            *failedFile = result.failedPath;
    }
    return result.ok;
}

// Takes the data and the .bcf codes from the widgets at call time, so the returned closure can run
// later without touching the widgets, and edits made after this call do not reach it.
std::function<pll::SaveResult()> PlaylistPage::playlistFileWrite(
    const QString &path, const QString &within, std::shared_ptr<WrittenThisRun> written,
    std::shared_ptr<ChosenFolders> chosen) const
{
    // Only exportBool is taken from the bundle state; folder is set inside the closure when a
    // target folder is given.
    pll::SaveOptions options;
    options.exportBool = m_bundle.exportBool;
    // The playlist file and its .bcf are written as one pair: a new playlist file beside
    // the old codes would give its tracks the codes of the tracks that stood there before.
    return [path, data = collectPlaylistData(), options, codes = bcfData(trackCodes(trackListbox)), within,
               written, chosen]() mutable {
        // With no folder to write within, the save goes straight to path and options.folder keeps
        // its default.
        if (within.isEmpty())
            return pll::savePlaylistFile(path, data, options, &codes);
        // When chosen is given, the folder to write within is whatever chosen->open returns for
        // within; otherwise within is used as given. Either way, the path's own directory and the
        // written record are passed along.
        const TargetFolder folder = chosen ? TargetFolder(chosen->open(within), QFileInfo(path).path(), false, written)
                                           : TargetFolder(within, QFileInfo(path).path(), false, written);
        // folder is local to this call, so options.folder is set just before the save that uses it
        // and is never kept beyond it. Changing options is why the lambda is mutable.
        options.folder = &folder;
        return pll::savePlaylistFile(path, data, options, &codes);
    };
}

// Passes a read .bcf on to the control codes; it does nothing when the shell has no control codes.
void PlaylistPage::takeBcfFile(const QString &path, const BcfRead &read)
{
    if (ControlCodes *codes = m_w->controlCodes())
        codes->takeBcfFile(path, read);
}

// Writes through addTrackDataToTrackListbox, which fills the last row, so row must be the row
// appendTrackRow has just added. A missing file gets the remove picture, a suffixed name, an empty
// path, no extension and size 0, and its tags keep the stored name and path for saving.
void PlaylistPage::fillTrackRow(
    int row, const QString &name, const QString &storedPath, const pll::TrackLocation &location)
{
    if (location.missing) {
        trackListbox->setRowPicture(row, Pictures::get(QStringLiteral("removeTrack.png")));
        addTrackDataToTrackListbox(name + QStringLiteral(" - file missing"), QString(), QString(), 0);
        trackListbox->setCellTag(row, kStoredNameColumn, name);
        trackListbox->setCellTag(row, kStoredPathColumn, storedPath);
    } else {
        addTrackDataToTrackListbox(location.fileName, location.fullPath, location.extension, location.size);
    }
}

// On failure it shows the codec's message, sets errorPLLBool and leaves both lists as they were.
// On success it replaces both lists, rebuilds the start-up panel, the tracks and the sleep
// buttons, and enables the list.
void PlaylistPage::takePlaylistFile(const pll::OpenPlaylistResult &result)
{
    if (!result.ok) {
        Dialogs::instance().message(m_w->windowWidget(), result.message, result.refusal);
        m_playlist.errorPLLBool = true;
        return;
    }
    trackListbox->deleteAllRows();
    storePlaylistListbox->deleteAllRows();
    const int store
        = storePlaylistListbox->addRow({ result.fileName, result.path, result.data.startUpFlags });
    storePlaylistListbox->setRowPicture(store, Pictures::get(QStringLiteral("pll.png")));

    // The start-up panel from the flags; an unknown value leaves it as the reset left it.
    const QString flags = result.data.startUpFlags;
    // Only these four values are known: bit 128 chooses Sleep over Start track, and bit 64 turns
    // Repeat on. For example, "192" gives Sleep with Repeat, and "64" gives Start track with
    // Repeat.
    const bool known = flags == QLatin1String("0") || flags == QLatin1String("64")
        || flags == QLatin1String("128") || flags == QLatin1String("192");
    if (known) {
        const int value = flags.toInt();
        startTrackRadioButton->setEnabled(true);
        sleepRadioButton->setEnabled(true);
        repeatCheckBox->setEnabled(true);
        select(value & 128 ? sleepRadioButton : startTrackRadioButton);
        setRepeat(value & 64);
        storePlaylistListbox->setCell(store, PlaylistRowColumn::StartUpFlags, flags);
    }
    setFieldText(startTrackTextField, result.data.startTrack);
    // The cell takes the field's text rather than the file's value, so the two stay the same.
    storePlaylistListbox->setCell(store, PlaylistRowColumn::StartTrack, startTrackTextField->text());

    // The tracks, filled without the per-track total: the size total is counted once.
    for (int i = 0; i < result.data.tracks.size(); ++i) {
        const pll::TrackData &track = result.data.tracks.at(i);
        const int row = appendTrackRow();
        // The cells are set before fillTrackRow, which writes to the last row, which is the one
        // appendTrackRow has just added.
        trackListbox->setCell(row, TrackListColumn::PlayTime, track.playTime);
        trackListbox->setCell(row, TrackListColumn::ThenAction, track.thenAction);
        trackListbox->setCell(row, TrackListColumn::Volume, track.volume);
        trackListbox->setCell(row, TrackListColumn::PushButtons, track.buttons);
        // value(i) gives a default-constructed location when result.locations is shorter than the
        // track list.
        fillTrackRow(row, track.name, track.path, result.locations.value(i));
    }
    if (trackListbox->rowCount() > 0)
        infoStaticText1->hide();
    TrackText->setText(trackCountText(trackListbox->rowCount()));
    trackSizeCount();

    storePlaylistListbox->setCell(store, PlaylistRowColumn::SleepCount, result.data.sleepCount);
    QList<int> &sleep = m_playlist.sleepButArray;
    // Only as many buttons as both lists hold are copied: extra values from the file are dropped,
    // and slots past them keep their earlier values.
    for (int i = 0; i < result.data.sleepButtons.size() && i < sleep.size(); ++i)
        sleep[i] = result.data.sleepButtons.at(i);

    enableBrowser();
    trackListbox->setEnabled(true);
}

// On failure it shows the message and sets errorPLLBool; success leaves the flag as it was and
// never clears it.
void PlaylistPage::checkPlaylistError(const QString &path)
{
    const pll::CheckResult result = pll::checkPlaylistError(path);
    if (result.ok)
        return;
    Dialogs::instance().message(m_w->windowWidget(), result.message, result.refusal);
    m_playlist.errorPLLBool = true;
}

} // namespace marlow2
