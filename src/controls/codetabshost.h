#pragma once

// What the "Button" and "RS-232" tabs and the sleep-button dialog use of the playlist
// editor, the application object and the series chooser: the track list (column 1 the
// file name, column 8 the direct-track codes, column 9 the button setting), the playlist
// row (row 0: column 0 the playlist's name, column 4 the sleep-button count), the change
// marker and the count choices of the chosen series.

#include "controls/pushbuttons.h"
#include "playlist/playlistcolumns.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

namespace marlow2 {

class ListBox;

// The direct-track codes of every track of a track list, in track order (column 8).
QStringList trackCodes(const ListBox *tracks);

struct CodeTabsHost
{
    static constexpr int kCodesColumn = TrackListColumn::DirectTrackCodes;

    QPointer<ListBox> trackListbox;
    QPointer<ListBox> storePlaylistListbox;
    // App.needSaveMark(name).
    std::function<void(const QString &name)> needSaveMark;
    // The counts the chosen series offers (Kipra: 8 only; Lurna: 8 and 16; others all).
    std::function<ButtonCountChoices()> countChoices;

    // The direct-track codes of every track, in track order (column 8).
    QStringList trackCodes() const;
    // The playlist's name: cell (0, 0) of the playlist row.
    QString playlistName() const;
    // needSaveMark with the playlist's name (nothing when unset).
    void markChanged() const;
    ButtonCountChoices choices() const { return countChoices ? countChoices() : ButtonCountChoices {}; }
};

} // namespace marlow2
