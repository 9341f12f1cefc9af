#pragma once

// What the playlist editor calls in the deploy page, which is not built yet, as small as
// its services are described. The deploy page sets these entries when it is built
// (window1()->playlistPage()->links()); an entry left unset does nothing, since its
// controls do not exist in that build.

#include <functional>

namespace marlow2 {

struct EditorLinks
{
    // ---- deployment ----
    // AllListboxListCount: the file counts of the deploy and upload lists.
    std::function<void()> AllListboxListCount;
    // showFLButton pushed (hides the deploy file list) while showBool is true.
    std::function<void()> pushShowFLButton;
    // deployPathTextField emptied.
    std::function<void()> clearDeployPath;
};

} // namespace marlow2
