#include "controls/codetabshost.h"

#include "ui/listbox.h"

namespace marlow2 {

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
