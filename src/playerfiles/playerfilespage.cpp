#include "playerfiles/playerfilespage.h"

#include "app/toolbar1.h"
#include "app/pages.h"
#include "app/shellhooks.h"
#include "ui/shell.h"
#include "core/filetexts.h"
#include "core/folders.h"
#include "core/safefile.h"
#include "core/sourcefile.h"
#include "core/visiblename.h"
#include "deploy/deploycolumns.h"
#include "deploy/deploypage.h"
#include "core/filetexts.h"
#include "core/mediumtask.h"
#include "playerfiles/connectwin.h"
#include "playerfiles/filecontrolrules.h"
#include "playerfiles/ftpready.h"
#include "playerfiles/ftpreports.h"
#include "playerfiles/ftplocalfile.h"
#include "playerfiles/ftpsocket.h"
#include "playerfiles/localitems.h"
#include "playerfiles/loginsetupbox.h"
#include "playerfiles/newdirwin.h"
#include "playerfiles/playerfilescolumns.h"
#include "playerfiles/progresswin.h"
#include "playerfiles/uploadrun.h"
#include "playlist/playlistpage.h"
#include "ui/anchors.h"
#include "ui/dialogs.h"
#include "ui/mediumwait.h"
#include "ui/fonts.h"
#include "ui/listbox.h"
#include "ui/pictures.h"
#include "playerfiles/ftpcontroller.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>

// The page's pictures are compiled into the GUI library; a static library's resources
// must be registered by hand, outside any namespace.
static void initPlayerFilesPictures()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(playerfiles);
        return true;
    }();
    Q_UNUSED(done);
}

namespace marlow2 {

namespace {

QPushButton *makeButton(Anchors *a, const char *name, const QString &caption, const QRect &r, Locks locks)
{
    auto *button = new QPushButton(caption);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    setPixelFont(button, 12);
    a->place(button, r, locks);
    return button;
}

QLabel *makeLabel(
    Anchors *a, const char *name, const QString &text, const QRect &r, Locks locks, int pixelSize, bool bold)
{
    auto *label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText); // addresses and paths come from the server
    setPixelFont(label, pixelSize, bold);
    a->place(label, r, locks);
    return label;
}

// A chosen entry whose name cannot be a file's on this computer ("/etc/x.jpg", "a/b.jpg", a
// control character), as a download names it among what it did not receive.
QString unusableDownloadName(const FTPListItem &item)
{
    return refusedNameEntry(item.Path, item.Name);
}

} // namespace

// ---- the splitter ----

HorizSplit::HorizSplit(Shell *window, QWidget *parent)
    : QWidget(parent)
    , m_w(window)
{
    setObjectName(QStringLiteral("horizSplit"));
    setCursor(Qt::SplitVCursor); // horizSplit_Open
}

void HorizSplit::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int W = width(), H = height();
    p.fillRect(0, 0, W, H, palette().window());
    p.setPen(palette().dark().color());
    p.drawLine(0, 0, W, 0);
    p.drawLine(0, 0, 0, H);
    p.setPen(palette().light().color());
    p.drawLine(0, H - 1, W, H - 1);
    p.drawLine(W - 1, 0, W - 1, H);
    if (isActiveWindow() && isEnabled()) {
        const int cx = W / 2, cy = H / 2;
        for (const int d : { 4, 8, -4, -8 }) {
            p.setPen(palette().mid().color());
            p.drawPoint(cx + d, cy);
            p.setPen(palette().light().color());
            p.drawPoint(cx + d + 1, cy + 1);
        }
    }
}

void HorizSplit::mousePressEvent(QMouseEvent *event)
{
    m_dragging = event->button() == Qt::LeftButton;
    event->accept();
}

void HorizSplit::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    dragTo(mapTo(m_w->frame(), event->position().toPoint()).y());
}

void HorizSplit::mouseReleaseEvent(QMouseEvent *)
{
    m_dragging = false;
    update();
}

void HorizSplit::dragTo(int windowY)
{
    RemoteFileList *fileList = m_w->playerFilesPage()->FileList;
    ListBox *upload = m_w->localPortListbox();
    // The three share one parent; its window offset turns window positions into its own.
    const int offset = parentWidget()->mapTo(m_w->frame(), QPoint(0, 0)).y();
    int t = windowY - height() / 2;
    t = qMax(t, fileList->y() + offset + 20);
    t = qMin(t, upload->y() + offset + upload->height() - 20 - height());
    move(x(), t - offset);
    fileList->resize(fileList->width(), t - (fileList->y() + offset));
    const int uploadTop = t + height() + 1;
    upload->setGeometry(
        upload->x(), uploadTop - offset, upload->width(), m_w->frame()->height() - uploadTop - 63);
}

// ---- the page ----

PlayerFilesPage::PlayerFilesPage(Shell *window, TransferState &transfers, NetworkState &network)
    : QObject(window->windowWidget())
    , m_w(window)
    , m_transfers(transfers)
    , m_network(network)
{
    setObjectName(QStringLiteral("PlayerFilesPage"));
    initPlayerFilesPictures();
    buildControls();

    ShellHooks &hooks = m_w->shellHooks();
    hooks.openConnectWinFor = [this](bool serverMode) { openConnectWinFor(serverMode); };
    hooks.closeConnectWin = [this] { closeConnectWin(); };
    hooks.openConnectWin = [this] { connectWin()->open(); };
    // The connection's listings end here; the staging folder goes when its work ends.
    FTPSocket *socket = m_transfers.mySocket;
    connect(socket, &FTPSocket::ListReceived, this, &PlayerFilesPage::mySocket_ListReceived);
    connect(socket, &FTPSocket::OperationCompleted, this, [this](const FTPQueue &finished) {
        if (m_stagingOperation && finished.id() == m_stagingOperation)
            stagingWorkEnded();
    });
    connect(socket, &FTPSocket::AbortSuccess, this, &PlayerFilesPage::stagingWorkEnded);
    connect(socket, &FTPSocket::TCPError, this, &PlayerFilesPage::stagingWorkEnded);
    connect(socket, &FTPSocket::TimedOut, this, &PlayerFilesPage::stagingWorkEnded);
    connect(socket, &FTPSocket::AbortUnanswered, this, &PlayerFilesPage::stagingWorkEnded);
    menuChooser = [this](const QStringList &items, const QPoint &globalPos) {
        QMenu menu(m_w->windowWidget());
        for (const QString &caption : items) {
            if (caption == QLatin1String("-"))
                menu.addSeparator();
            else
                menu.addAction(caption);
        }
        const QAction *chosen = menu.exec(globalPos);
        return chosen ? chosen->text() : QString();
    };
    // A staging folder that a run left behind is removed at the next start.
    m_w->addOpenStep([this] { m_w->ftp()->deleteTempFolder(); });
}

PlayerFilesPage::~PlayerFilesPage() = default;

void PlayerFilesPage::buildControls()
{
    Shell *w = m_w;
    Anchors *a = Anchors::of(w->group(QStringLiteral("GroupBox12")));
    const Locks TR = Locks(LockTop) | LockRight;
    const Locks LTR = Locks(LockLeft) | LockTop | LockRight;
    const Locks RB = Locks(LockRight) | LockBottom;

    disconnectFTPButton
        = makeButton(a, "disconnectFTPButton", QStringLiteral("Disconnect"), QRect(799, 69, 86, 20), TR);

    localPorInfo = makeLabel(a, "localPorInfo", QStringLiteral("Add the file and drag to the upper list."),
        QRect(310, 544, 275, 24), Locks(LockLeft) | LockRight | LockBottom, 12, true);
    localPorInfo->setAlignment(Qt::AlignCenter);
    {
        QPalette pal = localPorInfo->palette();
        pal.setColor(QPalette::WindowText, QColor(0x4D, 0x4D, 0x4D));
        localPorInfo->setPalette(pal);
    }
    localPorInfo->hide();

    horizSplit = new HorizSplit(w, nullptr);
    a->place(horizSplit, QRect(15, 314, 870, 10), LTR);

    Canvas4 = new QLabel;
    Canvas4->setObjectName(QStringLiteral("Canvas4"));
    Canvas4->setPixmap(Pictures::get(QStringLiteral("fileControlBar")));
    a->place(Canvas4, QRect(635, 17, 250, 48), TR);

    auto *separator = new QFrame;
    separator->setObjectName(QStringLiteral("Separator5"));
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    a->place(separator, QRect(15, 62, 870, 4), LTR);
    Separator5 = separator;

    ftpHeadingText = makeLabel(
        a, "ftpHeadingText", QStringLiteral("Player:"), QRect(15, 41, 240, 20), LockTopLeft, 16, true);
    playerPortStaticText = makeLabel(
        a, "playerPortStaticText", QStringLiteral("Player Port:"), QRect(104, 72, 642, 20), LTR, 12, false);

    UpButton = new QToolButton;
    UpButton->setObjectName(QStringLiteral("UpButton"));
    UpButton->setText(QStringLiteral("Go Back"));
    UpButton->setIcon(Pictures::icon(QStringLiteral("updir")));
    UpButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setPixelFont(UpButton, 11);
    a->place(UpButton, QRect(15, 70, 84, 22), LockTopLeft);

    FileList = new RemoteFileList;
    FileList->setObjectName(QStringLiteral("FileList"));
    a->place(FileList, QRect(15, 99, 870, 214), LTR);

    ListBox *upload = w->localPortListbox();
    m_upload = upload;
    m_uploadViewport = upload->viewport();
    m_localPorInfo = localPorInfo;
    upload->setHasHeading(true);
    upload->setHeadings({ QStringLiteral("File Name "), QStringLiteral("Size"),
        QStringLiteral("Date Modified"), QStringLiteral("Path"), QStringLiteral("Length") });
    upload->setColumnWidths(QStringLiteral("50%,15%,35%"));
    setRowLook(upload, 18);
    upload->header()->setSectionResizeMode(QHeaderView::Fixed);
    upload->header()->setSortIndicatorShown(false);
    upload->header()->setSectionsClickable(false);
    upload->setSortingEnabled(false);
    upload->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    upload->setAcceptDrops(true);
    upload->viewport()->setAcceptDrops(true);
    upload->setDropIndicatorShown(false);
    upload->viewport()->setMouseTracking(true);
    upload->viewport()->installEventFilter(this);
    upload->installEventFilter(this);
    setPixelFont(upload, 13);
    a->place(upload, QRect(15, 325, 870, 212), LockAll);
    upload->show();

    // Wide enough for the count of a long list ("Local Port: 30000 Files"), up to the hint
    // that lies beside it.
    localPortStaticText = makeLabel(a, "localPortStaticText", QStringLiteral("Local Port"),
        QRect(15, 544, 290, 20), Locks(LockLeft) | LockBottom, 12, false);
    UploadButton = makeButton(a, "UploadButton", QStringLiteral("Upload"), QRect(597, 546, 88, 20), RB);
    UploadButton->setEnabled(false);
    removeItemButton
        = makeButton(a, "removeItemButton", QStringLiteral("Remove"), QRect(697, 546, 88, 20), RB);
    removeItemButton->setEnabled(false);
    rebootOrClearAllButton
        = makeButton(a, "rebootOrClearAllButton", QStringLiteral("Reboot Now"), QRect(797, 546, 88, 20), RB);
    loginSetButton
        = makeButton(a, "loginSetButton", QStringLiteral("Login Setup"), QRect(392, 546, 88, 20), RB);
    loginSetButton->hide();
    autoRebootCheckBox = new QCheckBox(QStringLiteral("Auto Reboot"));
    autoRebootCheckBox->setObjectName(QStringLiteral("autoRebootCheckBox"));
    setPixelFont(autoRebootCheckBox, 12);
    a->place(autoRebootCheckBox, QRect(498, 546, 93, 20), RB);

    // The window's typed pointers to the controls other code touches.
    // The FTP connection's handlers and mode setters reach these controls through the page.
    w->ftp()->setPlayerFilesPage(this);

    // The Rokta series shows Login Setup while Auto Reboot is shown.
    w->addSeriesRule([this](PlayerSeries series) {
        if (series == PlayerSeries::Rokta && autoRebootCheckBox->isVisibleTo(m_w->group(QStringLiteral("GroupBox12"))))
            loginSetButton->setVisible(true);
    });

    FileList->viewport()->installEventFilter(this);
    FileList->installEventFilter(this);
    m_fileListViewport = FileList->viewport();
    connect(FileList, &QAbstractItemView::doubleClicked, this, &PlayerFilesPage::FileList_DoubleClick);
    connect(UpButton, &QToolButton::clicked, this, &PlayerFilesPage::UpButton_Action);
    connect(disconnectFTPButton, &QPushButton::clicked, m_w->ftp(), &FtpController::disconnectFTPButton_Action);
    // The upload from its press to its report; the staging folder stays while its files go.
    m_uploadRun = new UploadRun(w, m_transfers, FileList->rows(), this);
    connect(m_uploadRun, &UploadRun::stagingSent, this,
        [this](quint64 operation) { m_stagingOperation = operation; });
    connect(UploadButton, &QPushButton::clicked, m_uploadRun, &UploadRun::press);
    // A Cancel while a Download's folder is looked at: the connection has nothing to stop
    // and says so at once; the Download is dropped.
    connect(m_transfers.mySocket, &FTPSocket::AbortSuccess, this, &PlayerFilesPage::dropDownloadCheck);
    m_downloadWaitTimer.setSingleShot(true);
    m_downloadWaitTimer.setInterval(ftp::localPatienceMs);
    connect(&m_downloadWaitTimer, &QTimer::timeout, this, [this] {
        if (m_downloadCheck && m_transfers.myProgress)
            m_transfers.myProgress->Update(
                QStringLiteral("Downloading File..."), ftp::waitingText(m_downloadCheckFolder));
    });
    connect(upload, &QTreeWidget::itemSelectionChanged, this, &PlayerFilesPage::localPortListbox_Change);
    // The remote list's next slice comes at the next turn of the event loop.
    m_fillTimer.setSingleShot(true);
    m_fillTimer.setInterval(0);
    connect(&m_fillTimer, &QTimer::timeout, this, &PlayerFilesPage::fillFileList);
    // Every row, whoever added it, shows the local path it sends from: once rows stop
    // coming, so that adding many rows stays linear.
    m_localPathsTimer.setSingleShot(true);
    m_localPathsTimer.setInterval(0);
    connect(&m_localPathsTimer, &QTimer::timeout, this, &PlayerFilesPage::showLocalPaths);
    connect(upload, &ListBox::rowCountChanged, &m_localPathsTimer, qOverload<>(&QTimer::start));
    connect(w->events(), &ShellEvents::mainPageChanged, this, [this](int mainPage) {
        if (mainPage == MainPage::PlayerFiles)
            showLocalPaths();
    });
    connect(removeItemButton, &QPushButton::clicked, this, &PlayerFilesPage::removeItemButton_Action);
    connect(
        rebootOrClearAllButton, &QPushButton::clicked, this, &PlayerFilesPage::rebootOrClearAllButton_Action);
    connect(loginSetButton, &QPushButton::clicked, this, &PlayerFilesPage::loginSetButton_Action);
}

// ---- connect dialog ----

ConnectWin *PlayerFilesPage::connectWin()
{
    if (!m_connectWin) {
        m_connectWin = new ConnectWin(m_w, m_transfers, m_network);
        connect(m_connectWin, &QDialog::finished, this, [this] { m_connectWin = nullptr; });
    }
    return m_connectWin;
}

ConnectWin *PlayerFilesPage::openConnectWin() const
{
    return m_connectWin;
}

LoginSetupBox *PlayerFilesPage::loginSetupBox() const
{
    return m_loginSetupBox;
}

newDIRwin *PlayerFilesPage::newDirWin() const
{
    return m_newDirWin;
}

void PlayerFilesPage::closeConnectWin()
{
    if (m_connectWin)
        m_connectWin->done(QDialog::Rejected);
}

void PlayerFilesPage::openConnectWinFor(bool serverMode)
{
    ConnectWin *win = connectWin();
    win->selectMode(serverMode);
    win->ConnectFtpButton->setEnabled(false);
    win->open();
}

// ---- remote file list ----

void PlayerFilesPage::mySocket_ListReceived(const FTPListing &listing, bool)
{
    m_filled = 0;
    m_filling = true;
    m_transfers.myPath = listing.Path;
    // The rows shown go whole and at once, as one change of the list: no row of the folder
    // before stands under the new one's path, to be opened there. No row of them stays
    // current or selected, so taking them out makes no other row current on the way.
    FileList->setCurrentIndex(QModelIndex());
    FileList->clearSelection();
    FileList->rows()->setListing(listing);
    fillFileList();
}

void PlayerFilesPage::fillFileList()
{
    // A long list is filled in slices, the event loop turning between them: each slice adds
    // at most listSliceRows rows of this listing, as one change of the list. A closed
    // connection or the list emptied meanwhile ends the filling; a newer listing starts it
    // again.
    RemoteFileModel *rows = FileList->rows();
    if (m_filling && m_transfers.mySocket->IsConnected() && FileList->rowCount() == m_filled) {
        m_filled += rows->addRows(listSliceRows);
        m_filling = !rows->atEnd();
        if (!m_filling) {
            rebootOrClearAllButton->setEnabled(true);
            playerPortStaticText->setText(filecontrol::portLineText(m_transfers.ftpModeBool,
                FileList->rowCount(), m_transfers.mySocket->Address(), m_transfers.myPath));
            FileList->viewport()->update();
        }
    } else {
        m_filling = false;
    }
    if (m_filling)
        m_fillTimer.start();
}

void PlayerFilesPage::UpButton_Action()
{
    m_transfers.mySocket->ListFiles(
        FTPSocket::ParentDirectory(m_transfers.myPath, QStringLiteral("/")), false);
}

void PlayerFilesPage::FileList_DoubleClick()
{
    const int row = FileList->listIndex();
    if (row >= 0)
        TakeAction(FileList->item(row));
}

void PlayerFilesPage::TakeAction(const FTPListItem &item)
{
    if (!item.IsFile)
        m_transfers.mySocket->ListFiles(item.Path, true);
}

QStringList PlayerFilesPage::contextMenuItems() const
{
    QStringList items;
    if (!m_transfers.mySocket->IsConnected())
        return items;
    const int row = FileList->listIndex();
    if (row >= 0) {
        items << QStringLiteral("Download");
        if (FileList->selected(row) && FileList->item(row).IsFile)
            items << QStringLiteral("-") << QStringLiteral("Delete");
        if (m_transfers.ftpModeBool)
            items << QStringLiteral("-");
    }
    if (m_transfers.ftpModeBool)
        items << QStringLiteral("Create directory");
    return items;
}

void PlayerFilesPage::DoContextualClick(const QPoint &globalPos)
{
    const QStringList items = contextMenuItems();
    if (items.isEmpty())
        return;
    const QString choice = menuChooser ? menuChooser(items, globalPos) : QString();
    if (!choice.isEmpty())
        contextMenuAction(choice);
}

void PlayerFilesPage::contextMenuAction(const QString &caption)
{
    Shell *w = m_w;
    QList<FTPListItem> chosen;
    for (int row = 0; row < FileList->rowCount(); ++row) {
        if (FileList->selected(row))
            chosen << FileList->item(row);
    }
    if (caption == QLatin1String("Download")) {
        // An entry whose name cannot be a file's here is not fetched, and is named; when no
        // other entry is chosen, that is all there is to tell.
        if (std::none_of(chosen.cbegin(), chosen.cend(), [](const FTPListItem &item) { return isPlainFileName(item.Name); })) {
            QStringList unusable;
            for (const FTPListItem &item : chosen)
                unusable << unusableDownloadName(item);
            QList<Dialogs::NameList> lists;
            if (!unusable.isEmpty())
                lists << Dialogs::NameList { QStringLiteral("Not received:"), unusable };
            m_transfers.ftpReports->message(QStringLiteral("Nothing was downloaded."), QString(), lists);
            return;
        }
        Dialogs::FileRequest request;
        request.title = QStringLiteral("Download files");
        request.folder = QStringLiteral("/");
        const QString folder = Dialogs::instance().chooseFolder(w->windowWidget(), request);
        if (folder.isEmpty() || !ftpConnectionReady(m_w->windowWidget(), m_transfers))
            return;
        QList<DownloadTarget> targets;
        for (const FTPListItem &item : chosen)
            targets.append({ item, joinInside(folder, item.Name) });
        // What the chosen folder already holds under those names is looked at on a thread of
        // its own: a folder on a card or share that does not answer holds that thread, never
        // the window. The download goes on from the event loop once it has answered;
        // meanwhile the page is held as during the transfer, with Cancel and Disconnect live.
        const auto present = [targets] {
            QStringList names;
            for (const DownloadTarget &target : targets) {
                const QFileInfo info(target.local);
                if (!target.local.isEmpty() && (info.exists() || info.isSymLink()))
                    names << visibleName(target.item.Name);
            }
            return names;
        };
        m_downloadCheck = askMedium(this, present,
            [folder, targets](PlayerFilesPage *page, const QStringList &names) {
                page->startDownload(folder, targets, names);
            });
        if (!m_downloadCheck->wanted()) { // no thread to look with: nothing is fetched
            m_downloadCheck.reset();
            m_transfers.ftpReports->message(mediumThreadRefusedText(), {});
            return;
        }
        m_downloadCheckFolder = folder;
        w->ftp()->ShowProgress();
        m_transfers.myProgress->Update(QStringLiteral("Downloading File..."), QString());
        m_downloadWaitTimer.start();
    } else if (caption == QLatin1String("Delete")) {
        if (!ftpConnectionReady(m_w->windowWidget(), m_transfers))
            return;
        FTPQueue queue;
        for (const FTPListItem &item : chosen) {
            if (item.IsFile)
                queue.Delete(item.Path, false);
            else if (item.IsDirectory)
                queue.Delete(item.Path, true);
        }
        if (!w->ftp()->performQueue(queue, FtpController::QueueDelete)) {
            reportFtpRefusal(m_w->windowWidget(), m_transfers);
            return;
        }
        m_deleteOperation = m_transfers.QueueOperation;
        m_deleteListing = 0;
    } else if (caption == QLatin1String("Create directory")) {
        showNewDirWin();
    }
}

void PlayerFilesPage::startDownload(
    const QString &folder, const QList<DownloadTarget> &targets, const QStringList &present)
{
    Shell *w = m_w;
    if (m_downloadCheck) {
        dropDownloadCheck();
        w->ftp()->CloseProgress();
        if (!m_transfers.mySocket->isLoggedIn())
            return; // the connection ended meanwhile, and said so
    }
    if (!ftpConnectionReady(m_w->windowWidget(), m_transfers))
        return;
    // What this computer already holds under those names is replaced only when the
    // operator says so.
    if (!present.isEmpty()) {
        Dialogs::MessageRequest request;
        request.text = QStringLiteral("The chosen folder ( ") + visibleName(folder)
            + QStringLiteral(" ) already holds items of these names. Do you want to replace them?");
        request.lists = { { QString(), present } };
        request.icon = Dialogs::Icon::Question;
        request.buttons = { QStringLiteral("Yes"), QStringLiteral("No") };
        request.escapeButton = 1;
        if (Dialogs::instance().showMessage(w->windowWidget(), request) != 0)
            return;
    }
    // Only those names are replaced: a file that comes under another name while the
    // download runs (another program's, the operator's) stays, and is named.
    FTPQueue queue;
    for (const DownloadTarget &target : targets) {
        const FTPListItem &item = target.item;
        if (target.local.isEmpty())
            continue; // named in the report
        const bool agreed = present.contains(visibleName(item.Name));
        if (item.IsFile)
            queue.DownloadFile(item.Path, target.local, false, false, qint64(item.Size), agreed);
        else
            queue.DownloadDirectory(item.Path, target.local, false, false, agreed);
    }
    m_downloadOperation = m_transfers.mySocket->Perform(queue);
    m_downloadFolder = folder;
    m_downloadTargets = targets;
    if (!m_downloadOperation)
        reportFtpRefusal(m_w->windowWidget(), m_transfers);
}

bool PlayerFilesPage::downloadChecking() const
{
    return static_cast<bool>(m_downloadCheck);
}

void PlayerFilesPage::dropDownloadCheck()
{
    m_downloadWaitTimer.stop();
    m_downloadCheck.reset();
}

bool PlayerFilesPage::downloadReport(const FTPQueue &finished, QString *text, QList<Dialogs::NameList> *lists) const
{
    if (m_downloadOperation == 0 || finished.id() != m_downloadOperation)
        return false;
    bool cancelled = false, failed = false;
    for (int i = 0; i < finished.Count(); ++i) {
        cancelled = cancelled || finished.Item(i).result == FTPQueue::Result::Aborted;
        failed = failed || finished.Item(i).result == FTPQueue::Result::Failed;
    }
    const bool leftOut = std::any_of(m_downloadTargets.cbegin(), m_downloadTargets.cend(),
        [](const DownloadTarget &target) { return target.local.isEmpty(); });
    if (!cancelled && !failed && !leftOut)
        return false;
    // What is in the chosen folder now: the files that arrived whole (one cut short is
    // not kept), and what did not arrive with the reason, in the order of the rows chosen
    // (the queue's operations are the rows whose names could be used).
    QStringList received, missing;
    int next = 0;
    for (const DownloadTarget &target : m_downloadTargets) {
        if (target.local.isEmpty()) {
            missing << unusableDownloadName(target.item);
            continue;
        }
        if (next >= finished.Count())
            break;
        const FTPQueue::Operation &op = finished.Item(next++);
        const QString path = visibleName(op.remotePath);
        if (op.kind == FTPQueue::Kind::DownloadFile) {
            if (op.result == FTPQueue::Result::Done)
                received << path;
            else
                missing << (op.result == FTPQueue::Result::Failed ? path + QStringLiteral(": ") + op.error
                                                                  : path);
            continue;
        }
        for (const QString &file : op.arrivedFiles)
            received << visibleName(file);
        missing << op.failures;
        if (op.result == FTPQueue::Result::Aborted)
            missing << (op.partArrived ? path + QStringLiteral(": only part of the folder arrived") : path);
        else if (op.result == FTPQueue::Result::Failed && op.failures.isEmpty())
            missing << path + QStringLiteral(": ") + op.error;
    }
    *lists = { received.isEmpty() ? Dialogs::NameList { QStringLiteral("Nothing was received."), {} }
                                  : Dialogs::NameList { QStringLiteral("Received into ") + visibleName(m_downloadFolder)
                                              + u':',
                                        received } };
    if (!missing.isEmpty())
        *lists << Dialogs::NameList { QStringLiteral("Not received:"), missing };
    *lists << leftBehindLists(finished);
    *text = cancelled ? QStringLiteral("The download was cancelled.")
                      : QStringLiteral("The download is incomplete.");
    return true;
}

bool PlayerFilesPage::deleteStepCompleted(const FTPQueue &finished)
{
    if (m_deleteOperation != 0 && finished.id() == m_deleteOperation) {
        m_deleteOperation = 0;
        bool cancelled = false;
        for (int i = 0; i < finished.Count(); ++i)
            cancelled = cancelled || finished.Item(i).result == FTPQueue::Result::Aborted;
        if (!cancelled)
            return false; // its pending operation lists the folder again
        // The list still shows what was there before: list the folder as it is now.
        m_deleted = filecontrol::operationsOf(finished);
        m_deleteListing = m_transfers.mySocket->ListFiles(QString(), false);
        if (m_deleteListing)
            return true;
    } else if (m_deleteListing == 0 || finished.id() != m_deleteListing) {
        return false;
    }
    m_deleteListing = 0;
    const bool listed = finished.id() != 0 && finished.succeeded();
    QStringList gone, kept;
    for (const FTPQueue::Operation &op : std::as_const(m_deleted)) {
        const QString path = visibleName(op.remotePath);
        bool present = !listed;
        for (const FTPListItem &item : FileList->rows()->listing().items())
            present = present || (listed && item.Path == op.remotePath);
        if (listed && !present)
            gone << path;
        else if (!listed && op.result == FTPQueue::Result::Done)
            gone << path;
        else if (op.isFolder && op.begun)
            kept << path + QStringLiteral(" (part of what it held may be gone)");
        else if (!listed && op.begun)
            kept << path + QStringLiteral(" (it may be gone)");
        else
            kept << path;
    }
    m_deleted.clear();
    QList<Dialogs::NameList> lists;
    if (!gone.isEmpty())
        lists << Dialogs::NameList { QStringLiteral("Deleted:"), gone };
    if (!kept.isEmpty())
        lists << Dialogs::NameList { QStringLiteral("Not deleted:"), kept };
    m_transfers.ftpReports->message(QStringLiteral("The delete was cancelled."), QString(), lists, QStringLiteral("\n\n"));
    return true;
}

// ---- upload list ----

bool PlayerFilesPage::eventFilter(QObject *watched, QEvent *event)
{
    // Also called while the window is taken down: only the page's own pointers are read
    // before the event is known to be one of the list's own.
    if (m_fileListViewport && watched == m_fileListViewport.data()
        && event->type() == QEvent::MouseButtonPress) {
        // The menu works on the selection as it was before the press; the list then
        // handles the press as usual.
        auto *press = static_cast<QMouseEvent *>(event);
        const bool contextual = press->button() == Qt::RightButton
            || (press->button() == Qt::LeftButton && (press->modifiers() & Qt::MetaModifier));
        if (contextual)
            DoContextualClick(press->globalPosition().toPoint());
        return false;
    }
    if (FileList && watched == FileList && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        const bool open = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter
            || (!text.isEmpty() && (text.at(0).unicode() == 13 || text.at(0).unicode() == 3));
        if (open) {
            const QModelIndexList chosen = FileList->selectionModel()->selectedRows();
            if (chosen.size() == 1)
                TakeAction(FileList->item(chosen.first().row()));
        }
        return false;
    }
    if (!m_upload || !m_uploadViewport)
        return false;
    if (watched == m_uploadViewport.data()) {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *drag = static_cast<QDragMoveEvent *>(event);
            const bool fromDeployList = drag->source() == m_w->deployFileListbox();
            if (fromDeployList || drag->mimeData()->hasUrls()) {
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
            } else {
                drag->ignore();
            }
            return true;
        }
        case QEvent::Drop:
            dropOnUploadList(static_cast<QDropEvent *>(event));
            return true;
        case QEvent::MouseMove:
            if (m_transfers.ftpModeBool)
                localPorInfo->show();
            break;
        default:
            break;
        }
    } else if (watched == m_upload.data() && event->type() == QEvent::Leave && m_localPorInfo) {
        m_localPorInfo->hide();
    }
    return QObject::eventFilter(watched, event);
}

void PlayerFilesPage::dropOnUploadList(QDropEvent *event)
{
    QStringList paths;
    if (event->source() == m_w->deployFileListbox()) {
        // Rows of the deploy list: the files they name (generated files have no path yet).
        ListBox *deploy = m_w->deployFileListbox();
        for (int row = 0; row < deploy->rowCount(); ++row) {
            if (deploy->selected(row) && !deploy->cell(row, DeployListColumn::Path).isEmpty())
                paths << deploy->cell(row, DeployListColumn::Path);
        }
    } else {
        for (const QUrl &url : event->mimeData()->urls()) {
            if (url.isLocalFile())
                paths << url.toLocalFile();
            else if (paths.isEmpty())
                break; // the first item must carry a file or folder
        }
    }
    event->acceptProposedAction();
    localPortListbox_DropObject(paths);
}

// What a drop needs to know of a dropped item, asked of its medium off the GUI thread.
void PlayerFilesPage::localPortListbox_DropObject(const QStringList &paths)
{
    if (paths.isEmpty() || !m_transfers.ftpModeBool)
        return;
    // The items are looked at on a thread of their own: a share that does not answer holds
    // that thread, never the window. Their rows come once it has answered.
    const quint64 serial = ++m_dropSerial;
    auto task = askMedium(
        this, [paths] { return examineDrop(paths, nullptr, ItemLook::Opened); },
        [serial](PlayerFilesPage *page, const QList<DroppedItem> &items) {
            page->addDropped(serial, items);
        });
    if (!task->wanted()) { // no thread to look with: nothing is added
        m_transfers.ftpReports->message(mediumThreadRefusedText(), {});
        return;
    }
    m_dropChecks.emplace(serial, std::move(task));
}

bool PlayerFilesPage::dropChecking() const
{
    return !m_dropChecks.empty();
}

void PlayerFilesPage::addDropped(quint64 serial, const QList<DroppedItem> &items)
{
    m_dropChecks.erase(serial);
    Shell *w = m_w;
    if (!m_transfers.ftpModeBool)
        return; // the mode changed while the items were looked at
    ListBox *upload = w->localPortListbox();
    QStringList problems;
    for (const DroppedItem &item : items) {
        if (!hasNoControlChars(item.name)) {
            // Such a name is never sent: refused here, where it would enter the list.
            problems << controlCharacterMessage(item.name);
            continue;
        }
        if (item.folder) {
            const int row
                = upload->addRow({ item.name, QString(), item.date, item.path, QString::number(item.size) });
            upload->setRowPicture(row, Pictures::get(QStringLiteral("folder")));
            continue;
        }
        if (!item.file) {
            // Only folders and regular files that open are sent: anything else (gone, a link
            // to a folder, a pipe, a file that cannot be read) is a row that says why, as a
            // track's file is in the rows the deploy list adds, and the upload's report names
            // it with the same words.
            const QString fault = listedFileFault(item.fault);
            const int row = upload->addRow({ item.name + QStringLiteral(" - ") + fault, QString(), QString(),
                QString(), QStringLiteral("0") });
            upload->setCellTag(row, DeployListColumn::Name, item.name);
            upload->setCellTag(row, DeployListColumn::Path, fault);
            upload->setRowPicture(row, Pictures::get(QStringLiteral("removeTrack")));
            continue;
        }
        const QString problem = filecontrol::dropNameMessage(item.name);
        if (!problem.isEmpty()) {
            problems << problem;
            continue;
        }
        const int row = upload->addRow(
            { item.name, sizeCount(double(item.size)), item.date, item.path, QString::number(item.size) });
        upload->setRowPicture(row, Pictures::get(filecontrol::rowPictureName(item.name)));
    }
    ensureRebootRow();
    updateTotalSize();
    w->AllListboxListCount();
    for (const QString &problem : std::as_const(problems))
        Dialogs::instance().message(w->windowWidget(), problem);
}

void PlayerFilesPage::showLocalPaths()
{
    ListBox *upload = m_w->localPortListbox();
    for (int row = 0; row < upload->rowCount(); ++row)
        upload->row(row)->setToolTip(DeployListColumn::Name, upload->cell(row, DeployListColumn::Path));
}

void PlayerFilesPage::ensureRebootRow()
{
    Shell *w = m_w;
    m_transfers.rebootFileBool = false;
    if (w->ftp()->rebootScan() < 0)
        w->ftp()->addRebootRow();
}

void PlayerFilesPage::updateTotalSize()
{
    m_w->showTotalSize(m_w->localPortListbox());
}

void PlayerFilesPage::localPortListbox_Change()
{
    ListBox *upload = m_w->localPortListbox();
    const int row = upload->listIndex();
    removeItemButton->setEnabled(
        row >= 0 && !filecontrol::isRebootName(upload->cell(row, DeployListColumn::Name)));
    UploadButton->setEnabled(upload->rowCount() > 0);
}

void PlayerFilesPage::removeItemButton_Action()
{
    ListBox *upload = m_w->localPortListbox();
    const int row = upload->listIndex();
    if (upload->rowCount() > 0 && row >= 0)
        upload->removeRow(row);
    updateTotalSize();
    m_w->AllListboxListCount();
}

void PlayerFilesPage::rebootOrClearAllButton_Action()
{
    if (rebootOrClearAllButton->text() == QLatin1String("Reboot Now")) {
        rebootRequest();
        return;
    }
    m_w->localPortListbox()->deleteAllRows();
    m_w->AllListboxListCount();
    updateTotalSize();
    UploadButton->setEnabled(false);
}

// ---- the staging folder, the Disconnect and the reboot request ----

void PlayerFilesPage::stagingWorkEnded()
{
    m_stagingOperation = 0;
    m_w->ftp()->deleteTempFolder();
}

void PlayerFilesPage::disconnecting()
{
    dropDownloadCheck(); // a Download still looking at its folder: nothing is fetched
    m_uploadRun->disconnected();
}

void PlayerFilesPage::rebootRequest()
{
    if (!ftpConnectionReady(m_w->windowWidget(), m_transfers))
        return;
    if (!m_transfers.mySocket->Delete(QStringLiteral("/.Reboot"), false)) {
        reportFtpRefusal(m_w->windowWidget(), m_transfers);
        return;
    }
    rebootOrClearAllButton->setEnabled(false);
}

// ---- login setup ----

void PlayerFilesPage::loginSetButton_Action()
{
    if (!m_loginSetupBox) {
        m_loginSetupBox = new LoginSetupBox(m_w, m_transfers);
        connect(m_loginSetupBox, &QDialog::finished, this, [this] { m_loginSetupBox = nullptr; });
    }
    m_loginSetupBox->open();
}

bool PlayerFilesPage::ChangeLoginSetup()
{
    Shell *w = m_w;
    if (!ftpConnectionReady(m_w->windowWidget(), m_transfers))
        return false;
    if (!filecontrol::isSendable(m_transfers.newUnameStr)
        || !filecontrol::isSendable(m_transfers.newPwordStr)) {
        Dialogs::instance().message(
            w->windowWidget(), QStringLiteral("The username and the password cannot hold line breaks."));
        return false;
    }
    // The login files are staged in this program's own folder, on the home's medium, which
    // may not answer: written on a medium task, waited for as a document command waits (after
    // a removal of the staging folder asked for before).
    struct Staged
    {
        QString folder, failed, error;
        bool folderMade = false;
    };
    const FtpController::StagingTurn turn = w->ftp()->nextStagingTurn();
    const QByteArray userBytes = filecontrol::loginFileBytes(m_transfers.newUnameStr);
    const QByteArray passwordBytes = filecontrol::loginFileBytes(m_transfers.newPwordStr);
    const std::optional<Staged> staged = waitForMediumResult(
        w->windowWidget(), folders::tempParentFolder(), MediumAccess::Write, [turn, userBytes, passwordBytes] {
            turn.waitForBefore();
            Staged done;
            int error = 0;
            const QString own = folders::instanceFolder(&error);
            done.folder = own.isEmpty() ? QString() : folders::tempFolder();
            if (done.folder.isEmpty() || !folders::ensurePrivateFolder(done.folder)) {
                done.failed = done.folder.isEmpty() ? folders::tempParentFolder() : done.folder;
                done.error = error ? systemErrorText(error) : QString();
                return done;
            }
            done.folderMade = true;
            const QString usr = done.folder + QStringLiteral("/usr.kp4");
            const QString pwd = done.folder + QStringLiteral("/pwd.kp4");
            if (!writeFileAtomically(usr, userBytes, &done.error))
                done.failed = usr;
            else if (!writeFileAtomically(pwd, passwordBytes, &done.error))
                done.failed = pwd;
            return done;
        });
    if (!staged)
        return false; // said as the wait ended
    if (!staged->folderMade) {
        Dialogs::instance().message(m_w->windowWidget(), UploadRun::folderFailureText(staged->failed), staged->error);
        return false;
    }
    const QString usr = staged->folder + QStringLiteral("/usr.kp4");
    const QString pwd = staged->folder + QStringLiteral("/pwd.kp4");
    const QString failed = staged->failed;
    const QString error = staged->error;
    m_transfers.myPath = QStringLiteral("/");
    if (!failed.isEmpty()) {
        w->ftp()->deleteTempFolder();
        Dialogs::instance().message(w->windowWidget(),
            QStringLiteral("The login file ( ") + QFileInfo(failed).fileName()
                + QStringLiteral(" ) could not be written, so the login is not changed."),
            error);
        return false;
    }
    FTPQueue queue;
    queue.UploadFile(usr, m_transfers.myPath + QStringLiteral("usr.kp4"), false, false);
    queue.UploadFile(pwd, m_transfers.myPath + QStringLiteral("pwd.kp4"), false, false);
    if (!w->ftp()->performQueue(queue, FtpController::QueueLoginChange)) {
        reportFtpRefusal(m_w->windowWidget(), m_transfers);
        w->ftp()->deleteTempFolder();
        return false;
    }
    m_stagingOperation = m_transfers.QueueOperation;
    return true;
}

// ---- create-directory dialog ----

newDIRwin *PlayerFilesPage::showNewDirWin()
{
    if (!m_newDirWin) {
        m_newDirWin = new newDIRwin(m_w);
        connect(m_newDirWin, &QDialog::finished, this, [this] { m_newDirWin = nullptr; });
    }
    m_newDirWin->show();
    m_newDirWin->raise();
    m_newDirWin->activateWindow();
    return m_newDirWin;
}

void PlayerFilesPage::closeNewDirWin()
{
    if (m_newDirWin)
        m_newDirWin->close();
}

void PlayerFilesPage::createDirectory(const QString &name)
{
    if (!filecontrol::isSendable(name)) {
        Dialogs::instance().message(
            m_w->windowWidget(), QStringLiteral("The name of the directory cannot hold line breaks."));
        return;
    }
    if (!ftpConnectionReady(m_w->windowWidget(), m_transfers))
        return;
    const quint64 id = m_transfers.mySocket->CreateDirectory(name);
    if (!id) {
        reportFtpRefusal(m_w->windowWidget(), m_transfers);
        return;
    }
    // Pending from the request on: its own completion closes the dialog and lists again.
    m_transfers.QueueID = FtpController::QueueNewDirectory;
    m_transfers.QueueOperation = id;
}

} // namespace marlow2
