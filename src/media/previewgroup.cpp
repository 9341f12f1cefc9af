#include "media/previewgroup.h"

#include "core/folders.h"
#include "core/safefile.h"
#include "media/mediainfowin.h"
#include "media/volumebrowser.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

namespace marlow2 {

namespace {

// Positions in window coordinates, as laid out at 900 x 600.
const QRect kGroup(597, 233, 295, 343);
const QPoint kPageOrigin(6, 8);
const QRect kPlayer(612, 347, 277, 220);
const QRect kCheckBox(750, 258, 134, 14);
const QRect kDuration(612, 325, 181, 20);
const QRect kAspect(612, 307, 181, 20);
const QRect kResolution(612, 290, 277, 20);
const QRect kFileName(612, 273, 268, 20);
const QRect kProperties(612, 253, 71, 20);
const QRect kDetail(805, 319, 71, 20);

QLabel *staticText(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAutoFillBackground(false);
    return label;
}

} // namespace

PreviewGroup::PreviewGroup(QWidget *page)
    : QGroupBox(QStringLiteral("Preview"), page),
      m_moviePlayer1(new MoviePlayer(this)),
      m_autoFilePreviewCheckBox(new QCheckBox(QStringLiteral("Auto File Preview"), this)),
      m_durationText(staticText(QStringLiteral("Duration:"), this)),
      m_txtAspectRatio(staticText(QStringLiteral("Aspect Ratio:"), this)),
      m_txtResolution(staticText(QStringLiteral("Resolution ( W x H ):"), this)),
      m_fileNameText(staticText(QStringLiteral("File Name:"), this)),
      m_staticText32(staticText(QStringLiteral("Properties"), this)),
      m_detailPushButton(new QPushButton(QStringLiteral("Detail"), this))
{
    const QFont plain = page ? page->font() : QFont();
    QFont bold = plain;
    bold.setBold(true);
    setFont(bold);
    for (QWidget *w : std::initializer_list<QWidget *>{m_moviePlayer1, m_autoFilePreviewCheckBox, m_durationText,
                                                        m_txtAspectRatio, m_txtResolution, m_fileNameText,
                                                        m_detailPushButton})
        w->setFont(plain);
    m_staticText32->setFont(bold);

    setGeometry(kGroup.translated(-kPageOrigin));
    m_moviePlayer1->resize(kPlayer.size());
    m_moviePlayer1->setController(2);
    m_autoFilePreviewCheckBox->setChecked(true);
    m_detailPushButton->setEnabled(false);
    m_detailPushButton->setAutoDefault(false);
    m_fileNameText->setTextFormat(Qt::PlainText);

    setTabOrder(m_moviePlayer1, m_autoFilePreviewCheckBox);
    setTabOrder(m_autoFilePreviewCheckBox, m_detailPushButton);

    connect(m_autoFilePreviewCheckBox, &QCheckBox::clicked, this, &PreviewGroup::autoFilePreviewCheckBox_Action);
    connect(m_detailPushButton, &QPushButton::clicked, this, &PreviewGroup::detailPushButton_Action);
    connect(m_moviePlayer1, &MoviePlayer::opened, this, &PreviewGroup::movieOpened);
    connect(m_moviePlayer1, &MoviePlayer::failed, this, &PreviewGroup::movieFailed);
    connect(&m_runner, &media::MediaInfoRunner::reportReady, this, &PreviewGroup::onReport);
    connect(&m_runner, &media::MediaInfoRunner::failed, this, &PreviewGroup::onReportFailed);
    layoutControls();
}

PreviewGroup::~PreviewGroup()
{
    if (m_detailsWindow) {
        disconnect(m_detailsWindow, nullptr, this, nullptr);
        delete m_detailsWindow;
    }
}

void PreviewGroup::layoutControls()
{
    // Everything is locked to the group's left and top; the file name line also follows
    // its right edge. The player's size is the preview fit's.
    const QPoint origin = kGroup.topLeft();
    const int grow = width() - kGroup.width();
    m_moviePlayer1->move(kPlayer.topLeft() - origin);
    m_autoFilePreviewCheckBox->move(kCheckBox.topLeft() - origin);
    m_autoFilePreviewCheckBox->resize(kCheckBox.size());
    m_durationText->setGeometry(kDuration.translated(-origin));
    m_txtAspectRatio->setGeometry(kAspect.translated(-origin));
    m_txtResolution->setGeometry(kResolution.translated(-origin));
    m_fileNameText->setGeometry(kFileName.translated(-origin).adjusted(0, 0, grow, 0));
    m_staticText32->setGeometry(kProperties.translated(-origin));
    m_detailPushButton->move(kDetail.topLeft() - origin);
    m_detailPushButton->resize(kDetail.size());
}

void PreviewGroup::resizeEvent(QResizeEvent *event)
{
    QGroupBox::resizeEvent(event);
    layoutControls();
}

void PreviewGroup::setBrowser(VolumeBrowser *browser)
{
    if (m_browser)
        disconnect(m_browser, nullptr, this, nullptr);
    m_browser = browser;
    if (!browser)
        return;
    connect(browser, &QTreeWidget::itemSelectionChanged, this, &PreviewGroup::browserSelectionChanged);
    connect(browser, &VolumeBrowser::playRequested, m_moviePlayer1, &MoviePlayer::Play);
}

QSize PreviewGroup::mainWindowSize() const
{
    if (m_windowSize)
        return m_windowSize();
    const QWidget *w = m_mainWindow ? m_mainWindow.data() : window();
    return w->size();
}

void PreviewGroup::previewFit()
{
    m_moviePlayer1->resize(media::previewFit(mainWindowSize(), aspectRatio, m_moviePlayer1->size()));
}

void PreviewGroup::filePreview(const std::optional<QString> &path, bool rowSelected)
{
    if (path && !path->isEmpty() && m_autoFilePreviewCheckBox->isChecked() && rowSelected) {
        previewSteps(*path, media::PreviewSource::TrackList);
        return;
    }
    if (!m_autoFilePreviewCheckBox->isChecked())
        stopmovie();
}

void PreviewGroup::browserSelectionChanged()
{
    if (!m_browser)
        return;
    QTreeWidgetItem *row = m_browser->currentRow();
    m_detailPushButton->setEnabled(row != nullptr);
    const QString path = m_browser->rowPath(row);
    if (row && !path.isEmpty() && m_autoFilePreviewCheckBox->isChecked()) {
        previewSteps(path, media::PreviewSource::FileBrowser);
        return;
    }
    if (!m_autoFilePreviewCheckBox->isChecked())
        stopmovie();
}

void PreviewGroup::previewSteps(const QString &path, media::PreviewSource source)
{
    m_moviePlayer1->setController(2);
    m_previewPath = path;
    m_previewSource = source;
    // The player answers with movieOpened or movieFailed.
    m_moviePlayer1->open(path);
}

void PreviewGroup::movieOpened(const MovieInfo &info)
{
    const QString path = m_previewPath;
    m_fileNameText->setText(media::fileNameLabel() + QFileInfo(path).fileName());
    aspectRatio = double(info.height) / double(info.width);
    m_txtResolution->setText(media::resolutionText(info.width, info.height));
    m_txtAspectRatio->setText(media::aspectClassText(aspectRatio, m_previewSource));
    m_durationText->setText(media::durationText(info.durationMs));
    m_detailPushButton->setEnabled(true);
    previewFit();
    if (!meIfWinOnOff)
        createMediaDetailFile(path);
    Q_EMIT previewShown();
}

void PreviewGroup::movieFailed()
{
    clearTexts();
    m_detailPushButton->setEnabled(false);
    closeMediaDetails();
    Q_EMIT previewShown();
}

void PreviewGroup::clearTexts()
{
    m_fileNameText->setText(media::fileNameLabel());
    m_txtResolution->setText(media::resolutionLabel());
    m_txtAspectRatio->setText(media::aspectRatioLabel());
    m_durationText->setText(media::durationLabel());
}

void PreviewGroup::stopmovie()
{
    m_moviePlayer1->Stop();
    m_moviePlayer1->Clear(); // the idle player shows black
    m_previewPath.clear();
    clearTexts();
    m_detailPushButton->setEnabled(false);
    aspectRatio = media::idleAspectRatio;
    previewFit();
}

void PreviewGroup::autoFilePreviewCheckBox_Action()
{
    Q_EMIT filePreviewRequested();
}

void PreviewGroup::detailPushButton_Action()
{
    if (!meIfWinOnOff) {
        closeMediaDetails();
        return;
    }
    if (m_selectedTrack) {
        if (const std::optional<QString> track = m_selectedTrack()) {
            createMediaDetailFile(*track);
            return;
        }
    }
    if (m_browser) {
        if (QTreeWidgetItem *row = m_browser->currentRow())
            createMediaDetailFile(m_browser->rowPath(row));
    }
}

void PreviewGroup::createMediaDetailFile(const QString &path)
{
    // One run at a time: a newer request ends the one in progress.
    m_runner.request(path);
}

void PreviewGroup::onReport(const QString &path, const QByteArray &report)
{
    Q_UNUSED(path)
    // The report file in the temp folder is a copy for the operator's tools; the window
    // shows and saves the report it was given.
    QString reportFile;
    if (folders::ensurePrivateFolder(folders::tempFolder())) {
        reportFile = folders::tempFolder() + QStringLiteral("/tempInfo.txt");
        if (!writeFileAtomically(reportFile, report))
            reportFile.clear();
    }
    const bool made = !m_detailsWindow;
    if (made) {
        QWidget *main = m_mainWindow ? m_mainWindow.data() : window();
        m_detailsWindow = new mediaInfoWin(main);
        connect(m_detailsWindow, &mediaInfoWin::closed, this, [this] {
            m_runner.cancel();
            meIfWinOnOff = true;
        });
        m_detailsWindow->Event_Open();
    }
    m_detailsWindow->inTextPath = reportFile;
    m_detailsWindow->setReport(report);
    m_detailsWindow->show();
    m_detailsWindow->raise();
    meIfWinOnOff = false;
    Q_EMIT detailsShown();
}

void PreviewGroup::onReportFailed(const QString &path)
{
    Q_UNUSED(path)
    // Never leave the report of another file on show.
    if (m_detailsWindow)
        m_detailsWindow->clearReport();
}

void PreviewGroup::closeMediaDetails()
{
    m_runner.cancel();
    if (m_detailsWindow)
        m_detailsWindow->close();
    meIfWinOnOff = true;
}

} // namespace marlow2
