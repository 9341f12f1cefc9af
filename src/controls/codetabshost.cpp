/*
 * The host's lists are held as QPointer, which turns null when a list is destroyed; each helper
 * then gives an empty result: no codes, an empty name, or no change mark.
 */
#include "controls/codetabshost.h"

#include "playlist/playlistcolumns.h"
#include "ui/listbox.h"

namespace marlow2 {

QStringList trackCodes(const ListBox *tracks)
{
    QStringList codes;
    if (tracks) {
        codes.reserve(tracks->rowCount());
        for (int row = 0; row < tracks->rowCount(); ++row)
            codes.append(tracks->cell(row, CodeTabsHost::kCodesColumn));
    }
    return codes;
}

QStringList CodeTabsHost::trackCodes() const
{
    return marlow2::trackCodes(trackListbox);
}

QString CodeTabsHost::playlistName() const
{
    // The name comes from column Name of row 0 of the playlist row list.
    return storePlaylistListbox ? storePlaylistListbox->cell(0, PlaylistRowColumn::Name) : QString();
}

void CodeTabsHost::markChanged() const
{
    if (needSaveMark)
        needSaveMark(playlistName());
}

} // namespace marlow2
