#pragma once

// The Preview group of the Edit Playlist page (GroupBox1): the movie player, the file's
// name, size in pixels, aspect class and duration, the "Auto File Preview" check box and
// the "Detail" button with the media details window it opens.

#include "core/mediumtask.h"
#include "media/mediainforunner.h"
#include "media/mediainfowin.h"
#include "media/mediatexts.h"
#include "media/movieplayer.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace marlow2 {

class VolumeBrowser;

class PreviewGroup : public QObject
{
    Q_OBJECT
public:
    // group: the Preview group box, anchored with its window origin. The controls are
    // placed in window coordinates.
    explicit PreviewGroup(QGroupBox *group, QObject *parent = nullptr);
    ~PreviewGroup() override;

    MoviePlayer *MoviePlayer1() const { return m_moviePlayer1; }
    QCheckBox *autoFilePreviewCheckBox() const { return m_autoFilePreviewCheckBox; }
    QLabel *DurationText() const { return m_durationText; }
    QLabel *txtAspectRatio() const { return m_txtAspectRatio; }
    QLabel *txtResolution() const { return m_txtResolution; }
    QLabel *FileNameText() const { return m_fileNameText; }
    QPushButton *detailPushButton() const { return m_detailPushButton; }

    // Height / width of the movie previewed; 0.5625 while the preview is idle.
    double aspectRatio() const { return *m_aspectRatio; }
    // True while the media details window is closed.
    bool meIfWinOnOff() const { return *m_meIfWinOnOff; }
    // Keeps the two in the media state (media/mediastate.h) instead of here.
    void bindState(double *aspectRatio, bool *meIfWinOnOff);

    // The file browser whose selection is previewed and examined.
    void setBrowser(VolumeBrowser *browser);
    // The main window: the details window floats beside it. Unset, the group's own window.
    void setMainWindow(QWidget *window) { m_mainWindow = window; }
    // The size of the main window's content area, which gives the preview area. Unset,
    // the size of the group's window.
    void setWindowSize(std::function<QSize()> size) { m_windowSize = std::move(size); }
    // The track list's part: the path of its current row when that row is selected.
    void setSelectedTrack(std::function<std::optional<QString>()> track)
    {
        m_selectedTrack = std::move(track);
    }

    // The preview from the track list: path of its current row (none without one) and
    // whether that row is selected.
    void filePreview(const std::optional<QString> &path, bool rowSelected);
    // The preview from the file browser (its selection changed).
    void browserSelectionChanged();
    // Puts the preview into its idle state.
    void stopmovie();
    // Sizes the player to the preview area at the current aspect ratio.
    void previewFit();

    // Runs the media information tool on path and shows its report in the details window.
    void createMediaDetailFile(const QString &path);
    void closeMediaDetails();
    mediaInfoWin *detailsWindow() const { return m_detailsWindow; }
    media::MediaInfoRunner *mediaInfoRunner() { return &m_runner; }
    void detailPushButton_Action();

    // The check box's action; the owner previews the track list's selection then.
    void autoFilePreviewCheckBox_Action();

Q_SIGNALS:
    // The operator clicked "Auto File Preview": preview the track list's selection.
    void filePreviewRequested();
    // A preview ended: its texts and the Detail button are final (with or without movie),
    // but for the size of a movie whose first picture came late (previewResized()).
    void previewShown();
    // The movie previewed without a size showed its first picture: its size is shown now.
    void previewResized();
    // The details window shows a new report.
    void detailsShown();

private:
    void previewSteps(const QString &path, media::PreviewSource source);
    void movieOpened(const MovieInfo &info);
    void showSize(const MovieInfo &info);
    void movieFailed();
    void clearTexts();
    void onReport(const QString &path, const QByteArray &report);
    void onReportFailed(const QString &path, const QString &reason);
    void writeReportFile(const QByteArray &report);
    void onReportFileWritten(const QString &file);
    QSize mainWindowSize() const;

    QGroupBox *m_group;
    MoviePlayer *m_moviePlayer1;
    QCheckBox *m_autoFilePreviewCheckBox;
    QLabel *m_durationText;
    QLabel *m_txtAspectRatio;
    QLabel *m_txtResolution;
    QLabel *m_fileNameText;
    QLabel *m_staticText32;
    QPushButton *m_detailPushButton;

    QPointer<VolumeBrowser> m_browser;
    QPointer<QWidget> m_mainWindow;
    std::function<QSize()> m_windowSize;
    std::function<std::optional<QString>()> m_selectedTrack;

    // The preview waiting for the player.
    QString m_previewPath;
    media::PreviewSource m_previewSource = media::PreviewSource::TrackList;

    double m_ownAspectRatio = media::idleAspectRatio;
    bool m_ownMeIfWinOnOff = true;
    double *m_aspectRatio = &m_ownAspectRatio;
    bool *m_meIfWinOnOff = &m_ownMeIfWinOnOff;

    media::MediaInfoRunner m_runner;
    QPointer<mediaInfoWin> m_detailsWindow;
    TaskHandle<MediumTask<PreviewGroup>> m_reportWrite; // the report file being written
    std::optional<QByteArray> m_nextReport; // the latest report, written once that write has answered
};

} // namespace marlow2
