/*
 * Builds the Source and Preview groups on the shell's group boxes and ties the preview to the
 * media state, the source group's browser, the track list, the window's size and the options file.
 * The page only wires and forwards: each public method hands its work to one of the two groups.
 * The state and project given to the constructor are kept by reference in the lambdas and
 * bindings, so both must outlive the page.
 */
#include "media/mediapage.h"

#include "media/previewgroup.h"
#include "media/sourcegroup.h"
#include "media/volumebrowser.h"
#include "playlist/playlistcolumns.h"
#include "project/options.h"
#include "ui/anchors.h"
#include "ui/listbox.h"
#include "app/pages.h"
#include "ui/shell.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>

namespace marlow2 {

MediaPage::MediaPage(Shell &shell, MediaState &media, const ProjectState &project)
    : QObject(shell.windowWidget())
    , m_shell(shell)
    , m_source(new SourceGroup(shell.group(QStringLiteral("GroupBox15")),
          shell.page(MainPage::Playlist), this))
    , m_preview(new PreviewGroup(shell.group(QStringLiteral("GroupBox1")), this))
{
    Shell *w = &shell;

    // Read at each call, so the source group always sees the project's current content folder, not
    // the one at construction.
    m_source->setContentFolderSource([&project] { return project.contentFolderStr; });

    // The preview holds pointers into media, so its aspect ratio and window flag change in the
    // main window's state itself.
    m_preview->bindState(&media.aspectRatio, &media.meIfWinOnOff);
    m_preview->setBrowser(m_source->volumeBrowser());
    m_preview->setMainWindow(w->windowWidget());
    m_preview->setWindowSize([w] { return w->frame()->size(); });
    // No track when the current row is not selected; otherwise the text of its Path cell.
    m_preview->setSelectedTrack([w]() -> std::optional<QString> {
        const int row = w->trackListbox()->listIndex();
        if (!w->trackListbox()->selected(row))
            return std::nullopt;
        return w->trackListbox()->cell(row, TrackListColumn::Path);
    });
    connect(m_preview, &PreviewGroup::filePreviewRequested, this, &MediaPage::filePreview);

    // The preview fit follows every change of the window's size.
    connect(w->events(), &ShellEvents::resizing, m_preview, &PreviewGroup::previewFit);
    // Both signals, so the player is refitted while the window is dragged and once more when the
    // resize ends.
    connect(w->events(), &ShellEvents::resized, m_preview, &PreviewGroup::previewFit);

    m_preview->MoviePlayer1()->setController(w->moviePlayerControllerStyle());
    connect(w->events(), &ShellEvents::moviePlayerControllerStyleChanged, m_preview->MoviePlayer1(),
        &MoviePlayer::setController);

    // Once the window is 1000 wide, the check box and the Detail button keep their
    // distance from the widened group's right edge.
    w->addOpenStep([this] {
        // 850 and 905 are the distances kept from the window's left edge.
        moveToWindowLeft(m_preview->autoFilePreviewCheckBox(), m_shell.frame(), 850);
        moveToWindowLeft(m_preview->detailPushButton(), m_shell.frame(), 905);
    });

    // "Auto File Preview" is kept in the options file.
    w->addOptionsRule(
        [this](const Options &options) {
            // The first function loads the check box from the options file, the second writes it
            // back.
            m_preview->autoFilePreviewCheckBox()->setChecked(options.autoFilePreviewCheckBox);
        },
        [this](Options &options) {
            options.autoFilePreviewCheckBox = m_preview->autoFilePreviewCheckBox()->isChecked();
        });
}

ListBox *MediaPage::placesListBox() const
{
    return m_source->placesListBox();
}

VolumeBrowser *MediaPage::volumeBrowser() const
{
    return m_source->volumeBrowser();
}

MoviePlayer *MediaPage::MoviePlayer1() const
{
    return m_preview->MoviePlayer1();
}

QCheckBox *MediaPage::autoFilePreviewCheckBox() const
{
    return m_preview->autoFilePreviewCheckBox();
}

QPushButton *MediaPage::detailPushButton() const
{
    return m_preview->detailPushButton();
}

void MediaPage::filePreview()
{
    ListBox *tracks = m_shell.trackListbox();
    const int row = tracks->listIndex();
    std::optional<QString> path;
    // With no current row (row -1) the path stays empty.
    if (row >= 0)
        path = tracks->cell(row, TrackListColumn::Path);
    // The preview gets the path and whether that row is selected, and decides itself whether to
    // play.
    m_preview->filePreview(path, tracks->selected(row));
}

void MediaPage::stopmovie()
{
    m_preview->stopmovie();
}

void MediaPage::enableLists()
{
    m_source->enableLists();
}

void MediaPage::closeMediaDetails()
{
    m_preview->closeMediaDetails();
}

} // namespace marlow2
