#include "controls/codetabshost.h"

#include "ui/listbox.h"

namespace marlow2 {

QStringList CodeTabsHost::trackCodes() const
{
    QStringList codes;
    if (const ListBox *tracks = trackListbox) {
        codes.reserve(tracks->rowCount());
        for (int row = 0; row < tracks->rowCount(); ++row)
            codes.append(tracks->cell(row, kCodesColumn));
    }
    return codes;
}

QString CodeTabsHost::playlistName() const
{
    return storePlaylistListbox ? storePlaylistListbox->cell(0, 0) : QString();
}

void CodeTabsHost::markChanged() const
{
    if (needSaveMark)
        needSaveMark(playlistName());
}

} // namespace marlow2
