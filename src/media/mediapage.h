#pragma once

// The media browser and preview on the Edit Playlist page: the Source group and the
// Preview group, wired to the main window (its properties pl, aspectRatio and
// meIfWinOnOff, its resizing, its open step, the options file, the track list and the
// movie player's controller style).

#include "media/mediastate.h"
#include "project/projectstate.h"

#include <QObject>

namespace marlow2 {

class PreviewGroup;
class SourceGroup;
class Window1;

class MediaPage : public QObject
{
    Q_OBJECT
public:
    MediaPage(Window1 *w, MediaState &media, const ProjectState &project);

    SourceGroup *sourceGroup() const { return m_source; }
    PreviewGroup *previewGroup() const { return m_preview; }

    // Previews the track list's current row when it is selected (Window1.filePreview).
    void filePreview();
    // Puts the preview into its idle state (Window1.stopmovie).
    void stopmovie();
    // Makes the places list and the browser usable (a playlist was started or opened).
    void enableLists();
    // Closes the media details window (the editor's reset for a new playlist).
    void closeMediaDetails();

private:
    Window1 *m_w;
    SourceGroup *m_source;
    PreviewGroup *m_preview;
};

} // namespace marlow2
