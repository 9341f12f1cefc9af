#include "media/mediapage.h"

#include "app/window1.h"
#include "media/previewgroup.h"
#include "media/sourcegroup.h"
#include "media/volumebrowser.h"
#include "playlist/playlistcolumns.h"
#include "project/options.h"
#include "ui/anchors.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>

namespace marlow2 {

MediaPage::MediaPage(Window1 *w, MediaState &media, const ProjectState &project)
    : QObject(w)
    , m_w(w)
    , m_source(new SourceGroup(w->GroupBox15, w->page(MainPage::Playlist), this))
    , m_preview(new PreviewGroup(w->GroupBox1, this))
{
    w->placesListBox = m_source->placesListBox();
    w->VolumeBrowser = m_source->volumeBrowser();
    w->MoviePlayer1 = m_preview->MoviePlayer1();
    w->autoFilePreviewCheckBox = m_preview->autoFilePreviewCheckBox();
    w->detailPushButton = m_preview->detailPushButton();

    m_source->setContentFolderSource([&project] { return project.contentFolderStr; });

    m_preview->bindState(&media.aspectRatio, &media.meIfWinOnOff);
    m_preview->setBrowser(m_source->volumeBrowser());
    m_preview->setMainWindow(w);
    m_preview->setWindowSize([w] { return w->frame->size(); });
    m_preview->setSelectedTrack([w]() -> std::optional<QString> {
        const int row = w->trackListbox->listIndex();
        if (!w->trackListbox->selected(row))
            return std::nullopt;
        return w->trackListbox->cell(row, TrackListColumn::Path);
    });
    connect(m_preview, &PreviewGroup::filePreviewRequested, this, &MediaPage::filePreview);

    // The preview fit follows every change of the window's size.
    connect(w, &Window1::resizing, m_preview, &PreviewGroup::previewFit);
    connect(w, &Window1::resized, m_preview, &PreviewGroup::previewFit);

    m_preview->MoviePlayer1()->setController(w->moviePlayerControllerStyle());
    connect(w, &Window1::moviePlayerControllerStyleChanged, m_preview->MoviePlayer1(),
        &MoviePlayer::setController);

    // Once the window is 1000 wide, the check box and the Detail button keep their
    // distance from the widened group's right edge.
    w->addOpenStep([this] {
        moveToWindowLeft(m_preview->autoFilePreviewCheckBox(), m_w->frame, 850);
        moveToWindowLeft(m_preview->detailPushButton(), m_w->frame, 905);
    });

    // "Auto File Preview" is kept in the options file.
    w->addOptionsRule(
        [this](const Options &options) {
            m_preview->autoFilePreviewCheckBox()->setChecked(options.autoFilePreviewCheckBox);
        },
        [this](Options &options) {
            options.autoFilePreviewCheckBox = m_preview->autoFilePreviewCheckBox()->isChecked();
        });
}

void MediaPage::filePreview()
{
    ListBox *tracks = m_w->trackListbox;
    const int row = tracks->listIndex();
    std::optional<QString> path;
    if (row >= 0)
        path = tracks->cell(row, TrackListColumn::Path);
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
