#pragma once

// The media browser and preview on the Edit Playlist page: the Source group and the
// Preview group, wired to the shell (the window's properties pl, aspectRatio and
// meIfWinOnOff, its resizing, its open step, the options file, the track list and the
// movie player's controller style).

#include "media/mediastate.h"
#include "project/projectstate.h"

#include <QObject>

class QCheckBox;
class QPushButton;

namespace marlow2 {

class ListBox;
class MoviePlayer;
class PreviewGroup;
class VolumeBrowser;
class SourceGroup;
class Shell;

class MediaPage : public QObject
{
    Q_OBJECT
public:
    MediaPage(Shell &shell, MediaState &media, const ProjectState &project);

    SourceGroup *sourceGroup() const { return m_source; }
    PreviewGroup *previewGroup() const { return m_preview; }
    // The controls of the two groups that other pages and the tests reach.
    ListBox *placesListBox() const;
    VolumeBrowser *volumeBrowser() const;
    MoviePlayer *MoviePlayer1() const;
    QCheckBox *autoFilePreviewCheckBox() const;
    QPushButton *detailPushButton() const;

    // Previews the track list's current row when it is selected (Window1.filePreview).
    void filePreview();
    // Puts the preview into its idle state (Window1.stopmovie).
    void stopmovie();
    // Makes the places list and the browser usable (a playlist was started or opened).
    void enableLists();
    // Closes the media details window (the editor's reset for a new playlist).
    void closeMediaDetails();

private:
    Shell &m_shell;
    SourceGroup *m_source;
    PreviewGroup *m_preview;
};

} // namespace marlow2
