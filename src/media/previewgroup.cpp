#include "media/previewgroup.h"

#include "ui/dialogs.h"

#include "core/folders.h"
#include "core/mediumtask.h"
#include "core/safefile.h"
#include "core/visiblename.h"
#include "media/mediainfowin.h"
#include "media/volumebrowser.h"
#include "ui/anchors.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <utility>

namespace marlow2 {

namespace {

QLabel *staticText(const QString &text)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

PreviewGroup::PreviewGroup(QGroupBox *group, QObject *parent)
    : QObject(parent)
    , m_group(group)
    , m_moviePlayer1(new MoviePlayer)
    , m_autoFilePreviewCheckBox(new QCheckBox(QStringLiteral("Auto File Preview")))
    , m_durationText(staticText(QStringLiteral("Duration:")))
    , m_txtAspectRatio(staticText(QStringLiteral("Aspect Ratio:")))
    , m_txtResolution(staticText(QStringLiteral("Resolution ( W x H ):")))
    , m_fileNameText(staticText(QStringLiteral("File Name:")))
    , m_staticText32(staticText(QStringLiteral("Properties")))
    , m_detailPushButton(new QPushButton(QStringLiteral("Detail")))
{
    m_moviePlayer1->setObjectName(QStringLiteral("MoviePlayer1"));
    m_autoFilePreviewCheckBox->setObjectName(QStringLiteral("autoFilePreviewCheckBox"));
    m_durationText->setObjectName(QStringLiteral("DurationText"));
    m_txtAspectRatio->setObjectName(QStringLiteral("txtAspectRatio"));
    m_txtResolution->setObjectName(QStringLiteral("txtResolution"));
    m_fileNameText->setObjectName(QStringLiteral("FileNameText"));
    m_staticText32->setObjectName(QStringLiteral("StaticText32"));
    m_detailPushButton->setObjectName(QStringLiteral("detailPushButton"));

    // Controls in a bold group box keep the plain font; "Properties" is bold.
    QFont plain = group->font();
    plain.setBold(false);
    QFont bold = plain;
    bold.setBold(true);
    for (QWidget *w : std::initializer_list<QWidget *> { m_moviePlayer1, m_autoFilePreviewCheckBox,
             m_durationText, m_txtAspectRatio, m_txtResolution, m_fileNameText, m_detailPushButton })
        w->setFont(plain);
    m_staticText32->setFont(bold);

    Anchors *anchors = Anchors::of(group);
    Q_ASSERT(anchors);
    anchors->place(m_moviePlayer1, QRect(612, 347, 277, 220), LockLeft | LockTop);
    anchors->place(m_autoFilePreviewCheckBox, QRect(750, 258, 134, 14), LockLeft | LockTop);
    anchors->place(m_durationText, QRect(612, 325, 181, 20), LockLeft | LockTop);
    anchors->place(m_txtAspectRatio, QRect(612, 307, 181, 20), LockLeft | LockTop);
    anchors->place(m_txtResolution, QRect(612, 290, 277, 20), LockLeft | LockTop);
    anchors->place(m_fileNameText, QRect(612, 273, 268, 20), LockLeft | LockTop | LockRight);
    anchors->place(m_staticText32, QRect(612, 253, 71, 20), LockLeft | LockTop);
    anchors->place(m_detailPushButton, QRect(805, 319, 71, 20), LockLeft | LockTop);

    m_moviePlayer1->setController(2);
    m_autoFilePreviewCheckBox->setChecked(true);
    m_detailPushButton->setEnabled(false);
    m_detailPushButton->setAutoDefault(false);

    QWidget::setTabOrder(m_moviePlayer1, m_autoFilePreviewCheckBox);
    QWidget::setTabOrder(m_autoFilePreviewCheckBox, m_detailPushButton);

    connect(
        m_autoFilePreviewCheckBox, &QCheckBox::clicked, this, &PreviewGroup::autoFilePreviewCheckBox_Action);
    connect(m_detailPushButton, &QPushButton::clicked, this, &PreviewGroup::detailPushButton_Action);
    connect(m_moviePlayer1, &MoviePlayer::opened, this, &PreviewGroup::movieOpened);
    connect(m_moviePlayer1, &MoviePlayer::failed, this, &PreviewGroup::movieFailed);
    connect(m_moviePlayer1, &MoviePlayer::resized, this, [this](const MovieInfo &info) {
        showSize(info);
        Q_EMIT previewResized();
    });
    connect(&m_runner, &media::MediaInfoRunner::reportReady, this, &PreviewGroup::onReport);
    // The failure's message is modal: it opens from the event loop, after the tool's signal.
    connect(&m_runner, &media::MediaInfoRunner::failed, this, &PreviewGroup::onReportFailed,
        Qt::QueuedConnection);
}

PreviewGroup::~PreviewGroup()
{
    if (m_detailsWindow) {
        disconnect(m_detailsWindow, nullptr, this, nullptr);
        delete m_detailsWindow;
    }
}

void PreviewGroup::bindState(double *aspectRatio, bool *meIfWinOnOff)
{
    *aspectRatio = *m_aspectRatio;
    *meIfWinOnOff = *m_meIfWinOnOff;
    m_aspectRatio = aspectRatio;
    m_meIfWinOnOff = meIfWinOnOff;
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
    const QWidget *w = m_mainWindow ? m_mainWindow.data() : m_group->window();
    return w->size();
}

void PreviewGroup::previewFit()
{
    m_moviePlayer1->resize(media::previewFit(mainWindowSize(), *m_aspectRatio, m_moviePlayer1->size()));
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
    // Nothing of the file shown before stays while this one opens, which may take long (a
    // large file on a slow card): its texts read as for no movie and Detail waits for the
    // answer, while the player's picture says what is being done with the file.
    clearTexts();
    m_detailPushButton->setEnabled(false);
    // The player answers with movieOpened or movieFailed.
    m_moviePlayer1->open(path);
}

void PreviewGroup::movieOpened(const MovieInfo &info)
{
    const QString path = m_previewPath;
    m_fileNameText->setText(media::fileNameLabel() + visibleName(QFileInfo(path).fileName()));
    showSize(info);
    m_durationText->setText(media::durationText(info.durationMs));
    m_detailPushButton->setEnabled(true);
    if (!*m_meIfWinOnOff)
        createMediaDetailFile(path);
    Q_EMIT previewShown();
}

void PreviewGroup::showSize(const MovieInfo &info)
{
    *m_aspectRatio = double(info.height) / double(info.width);
    m_txtResolution->setText(media::resolutionText(info.width, info.height));
    m_txtAspectRatio->setText(media::aspectClassText(*m_aspectRatio, m_previewSource));
    previewFit();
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
    *m_aspectRatio = media::idleAspectRatio;
    previewFit();
}

void PreviewGroup::autoFilePreviewCheckBox_Action()
{
    Q_EMIT filePreviewRequested();
}

void PreviewGroup::detailPushButton_Action()
{
    if (!*m_meIfWinOnOff) {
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
    const bool made = !m_detailsWindow;
    if (made) {
        QWidget *main = m_mainWindow ? m_mainWindow.data() : m_group->window();
        m_detailsWindow = new mediaInfoWin(main);
        connect(m_detailsWindow, &mediaInfoWin::closed, this, [this] {
            m_runner.cancel();
            *m_meIfWinOnOff = true;
        });
        m_detailsWindow->Event_Open();
    }
    // The report file names this report once it has been written (writeReportFile).
    m_detailsWindow->inTextPath.clear();
    m_detailsWindow->setReport(report);
    m_detailsWindow->show();
    m_detailsWindow->raise();
    *m_meIfWinOnOff = false;
    writeReportFile(report);
    Q_EMIT detailsShown();
}

void PreviewGroup::writeReportFile(const QByteArray &report)
{
    // The report file in the temp folder is a copy for the operator's tools; the window
    // shows and saves the report it was given. The temp folder lies in the home, which may
    // be on a share that stops answering: the file is written off this thread, one write at
    // a time so that the file ends with the latest report; nothing waits for it.
    if (m_reportWrite) {
        m_nextReport = report;
        return;
    }
    m_reportWrite = askMedium(
        this,
        [report] {
            const QString folder = folders::tempFolder();
            if (folder.isEmpty() || !folders::ensurePrivateFolder(folder))
                return QString();
            const QString file = folder + QStringLiteral("/tempInfo.txt");
            return writeFileAtomically(file, report) ? file : QString();
        },
        [](PreviewGroup *group, const QString &file) { group->onReportFileWritten(file); });
    if (!m_reportWrite->wanted())
        m_reportWrite.reset(); // no thread could be made: no report file
}

void PreviewGroup::onReportFileWritten(const QString &file)
{
    m_reportWrite.reset();
    if (std::optional<QByteArray> next = std::exchange(m_nextReport, std::nullopt)) {
        writeReportFile(*next); // the window shows a newer report: its write answers
        return;
    }
    if (m_detailsWindow)
        m_detailsWindow->inTextPath = file; // empty when it could not be written
}

void PreviewGroup::onReportFailed(const QString &path, const QString &reason)
{
    // Never leave the report of another file on show; say why there is none.
    if (m_detailsWindow)
        m_detailsWindow->clearReport();
    QWidget *parent = m_detailsWindow && m_detailsWindow->isVisible()
        ? static_cast<QWidget *>(m_detailsWindow)
        : m_group->window();
    Dialogs::instance().message(parent,
        QStringLiteral("The details of \"") + QFileInfo(path).fileName()
            + QStringLiteral("\" could not be read."),
        reason);
}

void PreviewGroup::closeMediaDetails()
{
    m_runner.cancel();
    if (m_detailsWindow)
        m_detailsWindow->close();
    *m_meIfWinOnOff = true;
}

} // namespace marlow2
