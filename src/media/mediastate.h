#pragma once

// MediaState: the preview's movie shape and details window, owned by the main window
// (Window1::mediaState()) and handed to the media page, whose preview keeps them there.

namespace marlow2 {

struct MediaState
{
    // Height over width of the movie previewed (16:9 when none).
    double aspectRatio = 0.5625;
    // True while the media details window is closed.
    bool meIfWinOnOff = true;
};

} // namespace marlow2
