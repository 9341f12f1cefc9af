#include "playerfiles/playerfilespage.h"

#include "app/toolbar1.h"
#include "app/window1.h"
#include "core/filetexts.h"
#include "core/folders.h"
#include "core/safefile.h"
#include "core/sourcefile.h"
#include "core/visiblename.h"
#include "deploy/deploycolumns.h"
#include "deploy/deploypage.h"
#include "deploy/generatedfiles.h"
#include "core/mediumtask.h"
#include "playerfiles/connectwin.h"
#include "playerfiles/filecontrolrules.h"
#include "playerfiles/ftpreports.h"
#include "playerfiles/ftplocalfile.h"
#include "playerfiles/ftpsocket.h"
#include "playerfiles/loginsetupbox.h"
#include "playerfiles/newdirwin.h"
#include "playerfiles/playerfilescolumns.h"
#include "playerfiles/progresswin.h"
#include "playlist/playlistpage.h"
#include "ui/anchors.h"
#include "ui/dialogs.h"
#include "ui/mediumwait.h"
#include "ui/fonts.h"
#include "ui/listbox.h"
#include "ui/pictures.h"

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
#include <QThreadPool>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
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
    return visibleName(item.Path) + QStringLiteral(": the name cannot be used.");
}

} // namespace

// ---- the splitter ----

HorizSplit::HorizSplit(Window1 *window, QWidget *parent)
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
    dragTo(mapTo(m_w->frame, event->position().toPoint()).y());
}

void HorizSplit::mouseReleaseEvent(QMouseEvent *)
{
    m_dragging = false;
    update();
}

void HorizSplit::dragTo(int windowY)
{
    ListBox *fileList = m_w->FileList;
    ListBox *upload = m_w->localPortListbox;
    // The three share one parent; its window offset turns window positions into its own.
    const int offset = parentWidget()->mapTo(m_w->frame, QPoint(0, 0)).y();
    int t = windowY - height() / 2;
    t = qMax(t, fileList->y() + offset + 20);
    t = qMin(t, upload->y() + offset + upload->height() - 20 - height());
    move(x(), t - offset);
    fileList->resize(fileList->width(), t - (fileList->y() + offset));
    const int uploadTop = t + height() + 1;
    upload->setGeometry(
        upload->x(), uploadTop - offset, upload->width(), m_w->frame->height() - uploadTop - 63);
}

// ---- the page ----

PlayerFilesPage::PlayerFilesPage(Window1 *window)
    : QObject(window)
    , m_w(window)
{
    setObjectName(QStringLiteral("PlayerFilesPage"));
    initPlayerFilesPictures();
    buildControls();

    ShellHooks &hooks = m_w->shellHooks();
    hooks.openConnectWinFor = [this](bool serverMode) { openConnectWinFor(serverMode); };
    hooks.closeConnectWin = [this] { closeConnectWin(); };
    hooks.openConnectWin = [this] { connectWin()->open(); };
    // The connection's listings end here; the staging folder goes when its work ends.
    FTPSocket *socket = m_w->mySocket;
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
        QMenu menu(m_w);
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
    m_w->addOpenStep([this] { m_w->deleteTempFolder(); });
}

PlayerFilesPage::~PlayerFilesPage()
{
    qDeleteAll(m_leaving);
}

void PlayerFilesPage::buildControls()
{
    Window1 *w = m_w;
    Anchors *a = Anchors::of(w->GroupBox12);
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

    FileList = new ListBox(3);
    FileList->setObjectName(QStringLiteral("FileList"));
    FileList->setHasHeading(true);
    FileList->setHeadings(
        { QStringLiteral("File Name "), QStringLiteral("Size"), QStringLiteral("Date Modified") });
    FileList->setColumnWidths(QStringLiteral("50%,15%,*"));
    FileList->setMultipleSelection(true);
    // Every row has one height: a long list is laid out without measuring each row.
    FileList->setUniformRowHeights(true);
    setRowLook(FileList, 18);
    FileList->header()->setSectionResizeMode(QHeaderView::Fixed);
    FileList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FileList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    FileList->setContextMenuPolicy(Qt::CustomContextMenu);
    setPixelFont(FileList, 13);
    a->place(FileList, QRect(15, 99, 870, 214), LTR);

    ListBox *upload = w->localPortListbox;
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

    localPortStaticText = makeLabel(a, "localPortStaticText", QStringLiteral("Local Port"),
        QRect(15, 544, 116, 20), Locks(LockLeft) | LockBottom, 12, false);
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
    w->FileList = FileList;
    w->playerPortStaticText = playerPortStaticText;
    w->horizSplit = horizSplit;
    w->Canvas4 = Canvas4;
    w->ftpHeadingText = ftpHeadingText;
    w->localPortStaticText = localPortStaticText;
    w->UploadButton = UploadButton;
    w->removeItemButton = removeItemButton;
    w->rebootOrClearAllButton = rebootOrClearAllButton;
    w->loginSetButton = loginSetButton;
    w->autoRebootCheckBox = autoRebootCheckBox;

    // The Rokta series shows Login Setup while Auto Reboot is shown.
    w->addSeriesRule([this](PlayerSeries series) {
        if (series == PlayerSeries::Rokta && autoRebootCheckBox->isVisibleTo(m_w->GroupBox12))
            loginSetButton->setVisible(true);
    });

    FileList->viewport()->installEventFilter(this);
    FileList->installEventFilter(this);
    m_fileListViewport = FileList->viewport();
    connect(FileList, &QTreeWidget::itemDoubleClicked, this, &PlayerFilesPage::FileList_DoubleClick);
    connect(UpButton, &QToolButton::clicked, this, &PlayerFilesPage::UpButton_Action);
    connect(disconnectFTPButton, &QPushButton::clicked, m_w, &Window1::disconnectFTPButton_Action);
    connect(UploadButton, &QPushButton::clicked, this, &PlayerFilesPage::UploadButton_Action);
    // A Cancel while an Upload press's files are looked at: the connection has nothing to
    // stop and says so at once; the press is dropped.
    connect(w->mySocket, &FTPSocket::AbortSuccess, this, [this] {
        if (!m_uploadTask)
            return;
        dropUploadCheck();
        m_w->deleteTempFolder();
    });
    // The same for a Download whose folder is looked at.
    connect(w->mySocket, &FTPSocket::AbortSuccess, this, &PlayerFilesPage::dropDownloadCheck);
    m_downloadWaitTimer.setSingleShot(true);
    m_downloadWaitTimer.setInterval(ftp::localPatienceMs);
    connect(&m_downloadWaitTimer, &QTimer::timeout, this, [this] {
        if (m_downloadCheck && m_w->myProgress)
            m_w->myProgress->Update(QStringLiteral("Downloading File..."), ftp::waitingText(m_downloadCheckFolder));
    });
    m_uploadWaitTimer.setSingleShot(true);
    m_uploadWaitTimer.setInterval(ftp::localPatienceMs);
    connect(&m_uploadWaitTimer, &QTimer::timeout, this, &PlayerFilesPage::showUploadWait);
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
    connect(w->PagePanel1, &PagePanel::currentChanged, this, [this](int mainPage) {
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
        m_connectWin = new ConnectWin(m_w);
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
    // The listing before goes: its entries are let go off the GUI thread (a long one takes
    // a while).
    QThreadPool::globalInstance()->start([before = std::exchange(m_listing, listing)] {});
    m_next = 0;
    m_filled = 0;
    m_filling = true;
    m_w->myPath = listing.Path;
    // The rows shown go whole and at once, as one change of the list: no row of the folder
    // before stands under the new one's path, to be opened there. No row of them stays
    // current or selected, so taking them out makes no other row current on the way.
    FileList->setCurrentItem(nullptr);
    FileList->clearSelection();
    m_leaving += FileList->invisibleRootItem()->takeChildren();
    fillFileList();
}

void PlayerFilesPage::fillFileList()
{
    // A long list is filled in slices, the event loop turning between them: each slice adds
    // at most listSliceRows rows of this listing, as one change of the list, and lets go of
    // as many rows of the listings before (out of the list already). A closed connection or
    // the list emptied meanwhile ends the filling; a newer listing starts it again.
    const qsizetype gone = std::min<qsizetype>(m_leaving.size(), listSliceRows);
    qDeleteAll(m_leaving.cend() - gone, m_leaving.cend());
    m_leaving.resize(m_leaving.size() - gone);
    if (m_filling && m_w->mySocket->IsConnected() && FileList->rowCount() == m_filled) {
        QList<QTreeWidgetItem *> rows;
        while (m_next < m_listing.Count() && int(rows.size()) < listSliceRows) {
            const FTPListItem &item = m_listing.Item(m_next++);
            if (item.Name.startsWith(QLatin1Char('.')))
                continue; // dot files never show
            QTreeWidgetItem *row = FileList->makeRow({ filecontrol::remoteNameText(item.Name),
                sizeCount(item.Size), item.LastModified.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) });
            QString picture = filecontrol::rowPictureName(item.Name);
            if (item.IsDirectory || item.IsLink) {
                picture = QStringLiteral("folder");
                QFont font = FileList->font();
                (item.IsDirectory ? font.setBold(true) : font.setItalic(true));
                row->setFont(0, font);
            }
            row->setIcon(0, QIcon(Pictures::get(picture)));
            ListBox::setItemTag(row, RemoteListColumn::Name, QVariant::fromValue(item));
            rows << row;
        }
        if (!rows.isEmpty()) {
            m_filled += int(rows.size());
            FileList->addTopLevelItems(rows);
        }
        m_filling = m_next < m_listing.Count();
        if (!m_filling) {
            Window1 *w = m_w;
            rebootOrClearAllButton->setEnabled(true);
            playerPortStaticText->setText(
                filecontrol::portLineText(w->ftpModeBool, FileList->rowCount(), w->mySocket->Address(), w->myPath));
            FileList->viewport()->update();
        }
    } else {
        m_filling = false;
    }
    if (m_filling || !m_leaving.isEmpty())
        m_fillTimer.start();
}

FTPListItem PlayerFilesPage::listItem(int row) const
{
    return FileList->cellTag(row, RemoteListColumn::Name).value<FTPListItem>();
}

void PlayerFilesPage::UpButton_Action()
{
    m_w->mySocket->ListFiles(FTPSocket::ParentDirectory(m_w->myPath, QStringLiteral("/")), false);
}

void PlayerFilesPage::FileList_DoubleClick()
{
    const int row = FileList->listIndex();
    if (row >= 0)
        TakeAction(listItem(row));
}

void PlayerFilesPage::TakeAction(const FTPListItem &item)
{
    if (!item.IsFile)
        m_w->mySocket->ListFiles(item.Path, true);
}

QStringList PlayerFilesPage::contextMenuItems() const
{
    QStringList items;
    if (!m_w->mySocket->IsConnected())
        return items;
    const int row = FileList->listIndex();
    if (row >= 0) {
        items << QStringLiteral("Download");
        if (FileList->selected(row) && listItem(row).IsFile)
            items << QStringLiteral("-") << QStringLiteral("Delete");
        if (m_w->ftpModeBool)
            items << QStringLiteral("-");
    }
    if (m_w->ftpModeBool)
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
    Window1 *w = m_w;
    QList<FTPListItem> chosen;
    for (int row = 0; row < FileList->rowCount(); ++row) {
        if (FileList->selected(row))
            chosen << listItem(row);
    }
    if (caption == QLatin1String("Download")) {
        // An entry whose name cannot be a file's here is not fetched, and is named; when no
        // other entry is chosen, that is all there is to tell.
        if (std::none_of(chosen.cbegin(), chosen.cend(), [](const FTPListItem &item) { return isPlainFileName(item.Name); })) {
            QStringList unusable;
            for (const FTPListItem &item : chosen)
                unusable << unusableDownloadName(item);
            w->ftpReports->message(QStringLiteral("Nothing was downloaded."),
                unusable.isEmpty() ? QString() : QStringLiteral("Not received:\n") + unusable.join(QLatin1Char('\n')));
            return;
        }
        Dialogs::FileRequest request;
        request.title = QStringLiteral("Download files");
        request.folder = QStringLiteral("/");
        const QString folder = Dialogs::instance().chooseFolder(w, request);
        if (folder.isEmpty() || !connectionReady())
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
            w->ftpReports->message(mediumThreadRefusedText(), {});
            return;
        }
        m_downloadCheckFolder = folder;
        w->ShowProgress();
        w->myProgress->Update(QStringLiteral("Downloading File..."), QString());
        m_downloadWaitTimer.start();
    } else if (caption == QLatin1String("Delete")) {
        if (!connectionReady())
            return;
        FTPQueue queue;
        for (const FTPListItem &item : chosen) {
            if (item.IsFile)
                queue.Delete(item.Path, false);
            else if (item.IsDirectory)
                queue.Delete(item.Path, true);
        }
        if (!w->performQueue(queue, Window1::QueueDelete)) {
            reportRefusal();
            return;
        }
        m_deleteOperation = w->QueueOperation;
        m_deleteListing = 0;
    } else if (caption == QLatin1String("Create directory")) {
        showNewDirWin();
    }
}

void PlayerFilesPage::startDownload(
    const QString &folder, const QList<DownloadTarget> &targets, const QStringList &present)
{
    Window1 *w = m_w;
    if (m_downloadCheck) {
        dropDownloadCheck();
        w->CloseProgress();
        if (!w->mySocket->isLoggedIn())
            return; // the connection ended meanwhile, and said so
    }
    if (!connectionReady())
        return;
    // What this computer already holds under those names is replaced only when the
    // operator says so.
    if (!present.isEmpty()
        && !Dialogs::instance().question(w,
            QStringLiteral("The chosen folder ( ") + visibleName(folder)
                + QStringLiteral(" ) already holds items of these names. Do you want to replace them?"),
            present.join(QLatin1Char('\n'))))
        return;
    FTPQueue queue;
    for (const DownloadTarget &target : targets) {
        const FTPListItem &item = target.item;
        if (target.local.isEmpty())
            continue; // named in the report
        if (item.IsFile)
            queue.DownloadFile(item.Path, target.local, false, false, qint64(item.Size));
        else
            queue.DownloadDirectory(item.Path, target.local, false, false);
    }
    m_downloadOperation = w->mySocket->Perform(queue);
    m_downloadFolder = folder;
    m_downloadTargets = targets;
    if (!m_downloadOperation)
        reportRefusal();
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

bool PlayerFilesPage::downloadReport(const FTPQueue &finished, QString *text, QString *informative) const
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
    QStringList paragraphs;
    paragraphs << (received.isEmpty() ? QStringLiteral("Nothing was received.")
                                      : QStringLiteral("Received into ") + visibleName(m_downloadFolder)
                + QStringLiteral(":\n") + received.join(QLatin1Char('\n')));
    if (!missing.isEmpty())
        paragraphs << QStringLiteral("Not received:\n") + missing.join(QLatin1Char('\n'));
    *text = cancelled ? QStringLiteral("The download was cancelled.")
                      : QStringLiteral("The download is incomplete.");
    *informative = paragraphs.join(QStringLiteral("\n\n"));
    return true;
}

bool PlayerFilesPage::deleteStepCompleted(const FTPQueue &finished)
{
    Window1 *w = m_w;
    if (m_deleteOperation != 0 && finished.id() == m_deleteOperation) {
        m_deleteOperation = 0;
        bool cancelled = false;
        for (int i = 0; i < finished.Count(); ++i)
            cancelled = cancelled || finished.Item(i).result == FTPQueue::Result::Aborted;
        if (!cancelled)
            return false; // its pending operation lists the folder again
        // The list still shows what was there before: list the folder as it is now.
        m_deleted = filecontrol::operationsOf(finished);
        m_deleteListing = w->mySocket->ListFiles(QString(), false);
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
        for (const FTPListItem &item : m_listing.items())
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
    QStringList paragraphs;
    if (!gone.isEmpty())
        paragraphs << QStringLiteral("Deleted:\n") + gone.join(QLatin1Char('\n'));
    if (!kept.isEmpty())
        paragraphs << QStringLiteral("Not deleted:\n") + kept.join(QLatin1Char('\n'));
    w->ftpReports->message(
        QStringLiteral("The delete was cancelled."), paragraphs.join(QStringLiteral("\n\n")));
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
        if (open && FileList->selectedItems().size() == 1) {
            const int row = FileList->indexOfTopLevelItem(FileList->selectedItems().first());
            TakeAction(listItem(row));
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
            const bool fromDeployList = drag->source() == m_w->deployFileListbox;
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
            if (m_w->ftpModeBool)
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
    if (event->source() == m_w->deployFileListbox) {
        // Rows of the deploy list: the files they name (generated files have no path yet).
        ListBox *deploy = m_w->deployFileListbox;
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
struct DroppedItem
{
    QString path; // absolute
    QString name;
    QString date; // modification time as SQL date-time text
    bool folder = false; // a folder, not a link to one
    bool file = false;
    qint64 size = 0;
    QString refusal; // neither: why, as the rule of what is sent names it
};

// The path a look at local items is at, for the progress to name while it waits there.
struct LookingAt
{
    std::mutex mutex;
    QString path;
};

static QList<DroppedItem> examineDrop(const QStringList &paths, LookingAt *looking = nullptr)
{
    QList<DroppedItem> items;
    for (const QString &path : paths) {
        if (looking) {
            const std::lock_guard lock(looking->mutex);
            looking->path = path;
        }
        const QFileInfo info(path);
        DroppedItem item;
        item.path = info.absoluteFilePath();
        item.name = info.fileName();
        item.date = info.lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        item.folder = info.isDir() && !info.isSymLink();
        item.file = info.isFile();
        item.size = info.size();
        if (!item.folder && !item.file) {
            const SourceJudgement judged = judgeSourceAt(item.path, EmptyFiles::Sent);
            // a file there again since it was looked at: as it was then
            item.refusal = (judged.sendable() ? SourceJudgement { SourceFault::Missing } : judged).reason();
        }
        items.append(item);
    }
    return items;
}

void PlayerFilesPage::localPortListbox_DropObject(const QStringList &paths)
{
    if (paths.isEmpty() || !m_w->ftpModeBool)
        return;
    // The items are looked at on a thread of their own: a share that does not answer holds
    // that thread, never the window. Their rows come once it has answered.
    const quint64 serial = ++m_dropSerial;
    auto task = askMedium(
        this, [paths] { return examineDrop(paths); },
        [serial](PlayerFilesPage *page, const QList<DroppedItem> &items) {
            page->addDropped(serial, items);
        });
    if (!task->wanted()) { // no thread to look with: nothing is added
        m_w->ftpReports->message(mediumThreadRefusedText(), {});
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
    Window1 *w = m_w;
    if (!w->ftpModeBool)
        return; // the mode changed while the items were looked at
    ListBox *upload = w->localPortListbox;
    QStringList problems;
    for (const DroppedItem &item : items) {
        w->fullPath = item.path;
        w->fd = w->fullPath;
        w->objName = item.name;
        if (!hasNoControlChars(w->objName)) {
            // Such a name is never sent: refused here, where it would enter the list.
            problems << controlCharacterMessage(w->objName);
            continue;
        }
        if (item.folder) {
            w->trackSizeDob = double(item.size);
            w->tracksizestr = sizeCount(w->trackSizeDob);
            const int row = upload->addRow(
                { w->objName, QString(), item.date, w->fullPath, QString::number(item.size) });
            upload->setRowPicture(row, Pictures::get(QStringLiteral("folder")));
            continue;
        }
        if (!item.file) {
            // Only folders and regular files are sent; a device, pipe or dangling link is not.
            problems << QStringLiteral("The item ( ") + w->objName
                    + QStringLiteral(" ) is not a file or a folder.");
            continue;
        }
        const QString problem = filecontrol::dropNameMessage(w->objName);
        if (!problem.isEmpty()) {
            problems << problem;
            continue;
        }
        w->trackSizeDob = double(item.size);
        w->tracksizestr = sizeCount(w->trackSizeDob);
        const int row = upload->addRow(
            { w->objName, w->tracksizestr, item.date, w->fullPath, QString::number(item.size) });
        upload->setRowPicture(row, Pictures::get(filecontrol::rowPictureName(w->objName)));
    }
    ensureRebootRow();
    updateTotalSize();
    w->AllListboxListCount();
    for (const QString &problem : std::as_const(problems))
        Dialogs::instance().message(w, problem);
}

void PlayerFilesPage::showLocalPaths()
{
    ListBox *upload = m_w->localPortListbox;
    for (int row = 0; row < upload->rowCount(); ++row)
        upload->row(row)->setToolTip(DeployListColumn::Name, upload->cell(row, DeployListColumn::Path));
}

void PlayerFilesPage::ensureRebootRow()
{
    Window1 *w = m_w;
    w->rebootFileBool = false;
    if (w->rebootScan() < 0)
        w->addRebootRow();
}

void PlayerFilesPage::updateTotalSize()
{
    m_w->showTotalSize(m_w->localPortListbox);
}

void PlayerFilesPage::localPortListbox_Change()
{
    ListBox *upload = m_w->localPortListbox;
    const int row = upload->listIndex();
    removeItemButton->setEnabled(
        row >= 0 && !filecontrol::isRebootName(upload->cell(row, DeployListColumn::Name)));
    UploadButton->setEnabled(upload->rowCount() > 0);
}

void PlayerFilesPage::removeItemButton_Action()
{
    ListBox *upload = m_w->localPortListbox;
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
    m_w->localPortListbox->deleteAllRows();
    m_w->AllListboxListCount();
    updateTotalSize();
    UploadButton->setEnabled(false);
}

// ---- upload and reboot request ----

bool PlayerFilesPage::connectionReady()
{
    FTPSocket *socket = m_w->mySocket;
    if (!socket->IsConnected()) {
        Dialogs::instance().message(m_w, QStringLiteral("There is no connection to a player or a server."));
        return false;
    }
    if (!socket->IsIdle()) {
        Dialogs::instance().message(
            m_w, QStringLiteral("Please wait until the transfer under way has ended."));
        return false;
    }
    return true;
}

void PlayerFilesPage::reportRefusal()
{
    const FTPSocket::Refusal why = m_w->mySocket->lastRefusal();
    Dialogs::instance().message(m_w,
        why == FTPSocket::Refusal::Busy
            ? QStringLiteral("Please wait until the transfer under way has ended.")
            : why == FTPSocket::Refusal::NotConnected
            ? QStringLiteral("There is no connection to a player or a server.")
            : why == FTPSocket::Refusal::Empty
            ? QStringLiteral("There is nothing to send.")
            : QStringLiteral("A name in the list cannot be sent to the server."));
}

void PlayerFilesPage::stagingWorkEnded()
{
    m_stagingOperation = 0;
    m_w->deleteTempFolder();
}

namespace {

// The generated rows' files of an upload, gathered from the window: what each is written from.
struct UploadStaging
{
    struct File
    {
        int row = 0;
        deploy::GeneratedKind kind = deploy::GeneratedKind::Project;
        QString fileName;
    };
    QList<File> files;
    deploy::GeneratedSources sources;
    int rows = 0;
};

UploadStaging gatherUploadStaging(Window1 *w)
{
    ListBox *upload = w->localPortListbox;
    DeployPage *deployPage = w->deployPage();
    const bool projectBuilt = deployPage && deployPage->builtMode() == deploy::DeployMode::Schedule;
    UploadStaging staging;
    staging.sources
        = deployPage ? deployPage->generatedSources() : generatedSourcesOf(w, deploy::DeployMode::Playlist);
    staging.rows = upload->rowCount();
    // A playlist row is written from the editor only below a DEFAULT.PRJ row.
    bool projectWritten = false;
    for (int row = 0; row < upload->rowCount(); ++row) {
        const QString name = upload->cell(row, DeployListColumn::Name).trimmed();
        const std::optional<deploy::GeneratedKind> kind
            = filecontrol::generatedFileOf(name, upload->cell(row, DeployListColumn::Path), projectWritten);
        if (!kind)
            continue;
        if (*kind == deploy::GeneratedKind::Playlist && projectBuilt) {
            // A project's playlist that could not be read: never replaced by the editor's
            // (the upload's report names it).
            continue;
        }
        if (*kind == deploy::GeneratedKind::Project)
            projectWritten = true;
        staging.files.append({ row, *kind,
            *kind == deploy::GeneratedKind::Playlist ? name : deploy::generatedFile(*kind).name.toString() });
    }
    return staging;
}

// A file that could not be staged, and why.
struct StagingFailure
{
    QString fileName;
    QString error;
};

// Writes the gathered files afresh into folder (any thread); staged gets, per row, the file
// written for it.
std::optional<StagingFailure> writeUploadStaging(const UploadStaging &staging, const QString &folder, QStringList *staged)
{
    QStringList paths(staging.rows);
    for (const UploadStaging::File &file : staging.files) {
        const QString path = joinInside(folder, file.fileName);
        if (path.isEmpty())
            continue;
        QFile::remove(path); // written afresh for every upload
        QString error;
        if (!deploy::writeGeneratedFile(file.kind, path, staging.sources, &error))
            return StagingFailure { file.fileName, error };
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        paths[file.row] = path;
    }
    if (staged)
        *staged = paths;
    return std::nullopt;
}

QString stagingFailureText(const QString &fileName)
{
    return QStringLiteral("The file ( ") + visibleName(fileName)
        + QStringLiteral(" ) could not be written, so nothing was sent.");
}

QString stagingFolderFailureText(const QString &folder)
{
    return QStringLiteral("The folder for the files to send ( ") + folder + QStringLiteral(" ) could not be made.");
}

} // namespace

struct PlayerFilesPage::UploadPress
{
    UploadStaging staging;
    QList<std::pair<QString, QString>> rows; // each row's name and path
    // Per row, how the file was listed: a row that shows a size was listed as a file (a
    // folder's shows none), and one listed with bytes is not sent empty.
    struct Listed
    {
        bool file = false;
        EmptyFiles empty = EmptyFiles::Sent;
        // A missing-file row of the deploy list whose file is there but was not taken: the
        // file's name and why.
        QString missingName, missingReason;
    };
    QList<Listed> listed;
    bool projectBuilt = false;
    QString target;
};

struct PlayerFilesPage::UploadPressed
{
    QString failure, reason; // the staging failed: the message
    UploadCheck check;
    QList<DroppedItem> items;
};

PlayerFilesPage::UploadPressed PlayerFilesPage::stageUpload(const UploadPress &press, LookingAt *looking)
{
    UploadPressed pressed;
    const auto lookAt = [looking](const QString &path) {
        if (looking) {
            const std::lock_guard lock(looking->mutex);
            looking->path = path;
        }
    };
    // In this program's own folder: another program running for the same user stages its
    // uploads in its own, and neither removes the other's.
    lookAt(folders::tempParentFolder());
    int error = 0;
    const QString own = folders::instanceFolder(&error);
    const QString folder = own.isEmpty() ? QString() : folders::tempFolder();
    if (!folder.isEmpty())
        lookAt(folder);
    if (folder.isEmpty() || !folders::ensurePrivateFolder(folder)) {
        pressed.failure = stagingFolderFailureText(folder.isEmpty() ? folders::tempParentFolder() : folder);
        pressed.reason = error ? systemErrorText(error) : QString();
        return pressed;
    }
    // The files written for this upload, by row; the rows themselves stay as they are.
    QStringList staged;
    if (const std::optional<StagingFailure> failed = writeUploadStaging(press.staging, folder, &staged)) {
        pressed.failure = stagingFailureText(failed->fileName);
        pressed.reason = failed->error;
        return pressed;
    }

    UploadCheck &check = pressed.check;
    check.target = press.target;
    // Each row that is not sent, with the reason: the upload is then partial, and the report
    // names it.
    const auto leaveOut = [&check](const QString &name, const QString &reason) {
        check.rows.append({ name, reason });
    };
    // The REBOOT file: it makes the server restart every player, so it goes up last and
    // only once everything else has arrived.
    bool projectRowAbove = false;
    QStringList paths;
    for (qsizetype row = 0; row < press.rows.size(); ++row) {
        QString path = staged.value(row);
        const auto &[name, rowPath] = press.rows.at(row);
        if (filecontrol::isRebootName(name)) {
            if (check.rebootRow)
                continue; // one marker, whatever the number of rows
            check.rebootRow = true;
            const QString file = folder + QLatin1Char('/') + filecontrol::rebootName();
            QString why;
            if (!writeFileAtomically(file, filecontrol::rebootFileBytes(), &why, true)) {
                leaveOut(name,
                    QStringLiteral("the REBOOT file could not be written (") + why + QLatin1Char(')'));
                continue;
            }
            check.marker = file;
            continue;
        }
        if (filecontrol::generatedFileOf(name, rowPath, false) == deploy::GeneratedKind::Project)
            projectRowAbove = true;
        if (path.isEmpty())
            path = rowPath;
        const UploadPress::Listed listed = press.listed.value(row);
        if (path.isEmpty()) {
            if (!listed.missingReason.isEmpty())
                leaveOut(listed.missingName.isEmpty() ? name : listed.missingName, listed.missingReason);
            else if (filecontrol::generatedFileOf(name, rowPath, true) != deploy::GeneratedKind::Playlist)
                leaveOut(name, QStringLiteral("the file was not found when the list was built"));
            else if (press.projectBuilt)
                leaveOut(name, QStringLiteral("the playlist file could not be read"));
            else if (!projectRowAbove)
                leaveOut(name, QStringLiteral("it is written only with the DEFAULT.PRJ row above it"));
            else
                leaveOut(name, QStringLiteral("the playlist was not written"));
            continue;
        }
        if (listed.file) {
            // A row listed as a file is sent only as such a file: a folder, a pipe or an
            // emptied file in its place is named, not sent.
            lookAt(path);
            const SourceJudgement judgement = judgeSourceAt(path, listed.empty);
            if (!judgement.sendable()) {
                leaveOut(name, QStringLiteral("the file ") + judgement.reason());
                continue;
            }
        }
        check.rows.append({ name, QString(), paths.size() });
        paths << path;
    }
    pressed.items = examineDrop(paths, looking);
    return pressed;
}

void PlayerFilesPage::UploadButton_Action()
{
    Window1 *w = m_w;
    if (m_uploadTask || !connectionReady())
        return;
    UploadPress press;
    press.staging = gatherUploadStaging(w);
    press.target = filecontrol::uploadTargetFolder(w->ftpModeBool, w->myPath);
    press.projectBuilt = w->deployPage() && w->deployPage()->builtMode() == deploy::DeployMode::Schedule;
    ListBox *upload = w->localPortListbox;
    for (int row = 0; row < upload->rowCount(); ++row) {
        press.rows.append({ upload->cell(row, DeployListColumn::Name),
            upload->cell(row, DeployListColumn::Path).trimmed() });
        press.listed.append({ !upload->cell(row, DeployListColumn::SizeText).isEmpty(),
            upload->cell(row, DeployListColumn::Length).trimmed().toLongLong() > 0 ? EmptyFiles::Refused
                                                                                   : EmptyFiles::Sent,
            upload->cellTag(row, DeployListColumn::Name).toString(),
            upload->cellTag(row, DeployListColumn::Path).toString() });
    }
    // The files are staged and looked at on a thread of their own: a home or a share that
    // does not answer holds that thread, never the window. Meanwhile the page is held as
    // during the transfer, with Cancel and Disconnect live. A press dropped meanwhile leaves
    // no folder behind once its medium answers.
    auto looking = std::make_shared<LookingAt>();
    auto task = makeTask<MediumTask<PlayerFilesPage>>(this);
    const Window1::StagingTurn turn = w->nextStagingTurn();
    const bool started = startMediumTask(task, [press, looking, turn](MediumTask<PlayerFilesPage> &self) {
        {
            const std::lock_guard lock(looking->mutex);
            looking->path = folders::tempParentFolder();
        }
        turn.waitForBefore(); // a removal of the staging folder asked for before
        if (!self.wanted())
            return;
        UploadPressed pressed = stageUpload(press, looking.get());
        if (!self.answer([pressed = std::move(pressed)](PlayerFilesPage *page) { page->uploadStaged(pressed); }))
            Window1::removeTempFolderNow();
    });
    if (!started) { // no thread to stage and look with: nothing is sent
        w->ftpReports->message(mediumThreadRefusedText(), {});
        return;
    }
    m_uploadTask = std::move(task);
    m_uploadCheck.looking = looking;
    // Disabled before the progress holds the window: the hold's end gives every widget it
    // held back enabled, and the button is to stay off while the upload goes on.
    UploadButton->setEnabled(false);
    w->ShowProgress();
    w->myProgress->Update(QStringLiteral("Uploading File..."), QString());
    m_uploadWaitTimer.start();
}

bool PlayerFilesPage::uploadChecking() const
{
    return static_cast<bool>(m_uploadTask);
}

void PlayerFilesPage::showUploadWait()
{
    if (!m_uploadTask || !m_w->myProgress)
        return;
    QString path;
    {
        const std::lock_guard lock(m_uploadCheck.looking->mutex);
        path = m_uploadCheck.looking->path;
    }
    m_w->myProgress->Update(QStringLiteral("Uploading File..."),
        ftp::waitingText(path));
}

void PlayerFilesPage::dropUploadCheck()
{
    m_uploadWaitTimer.stop();
    m_uploadTask.reset();
    m_uploadCheck = UploadCheck();
}

void PlayerFilesPage::uploadStaged(const UploadPressed &pressed)
{
    dropUploadCheck();
    if (!pressed.failure.isEmpty() || !m_w->mySocket->isLoggedIn()) {
        // The files could not be staged, or the connection ended meanwhile, and said so:
        // nothing goes.
        m_w->CloseProgress();
        m_w->deleteTempFolder();
        enableUpload();
        if (!pressed.failure.isEmpty())
            m_w->ftpReports->message(pressed.failure, pressed.reason);
        return;
    }
    startUpload(pressed.check, pressed.items);
}

void PlayerFilesPage::startUpload(const UploadCheck &check, const QList<DroppedItem> &items)
{
    Window1 *w = m_w;
    FTPQueue queue;
    QStringList leftOut;
    const auto leaveOut = [&leftOut](const QString &name, const QString &reason) {
        leftOut << visibleName(name.trimmed()) + QStringLiteral(": ") + reason;
    };
    const QString &target = check.target;
    for (const UploadCheck::Row &row : check.rows) {
        if (row.item < 0) {
            leaveOut(row.name, row.reason);
            continue;
        }
        const DroppedItem &item = items.at(row.item);
        if (!hasNoControlChars(item.name)) {
            leaveOut(row.name, controlCharacterReason());
        } else if (item.folder) {
            queue.UploadFolder(item.path, target + item.name, false, false);
        } else if (item.file) {
            queue.UploadFile(item.path, target + item.name, false, false);
        } else {
            // Gone since it was listed, or not a file at all (a device, a pipe): not sent.
            leaveOut(row.name, QStringLiteral("the file ") + item.refusal);
        }
    }
    QString marker = check.marker;
    const QString markerTarget = target + filecontrol::rebootName();
    if (queue.isEmpty() && !marker.isEmpty() && leftOut.isEmpty()) {
        queue.UploadFile(marker, markerTarget, false, false); // nothing else to wait for
        marker.clear();
    }
    if (queue.isEmpty() && !leftOut.isEmpty()) {
        // Nothing to send but rows left out: that is the whole report.
        filecontrol::UploadFacts facts;
        facts.serverMode = w->ftpModeBool;
        facts.restartHeldBack
            = facts.serverMode ? check.rebootRow : w->autoRebootCheckBox && w->autoRebootCheckBox->isChecked();
        facts.leftOut = leftOut;
        const filecontrol::UploadOutcome outcome = filecontrol::uploadOutcome({}, facts);
        w->CloseProgress();
        w->deleteTempFolder();
        enableUpload();
        w->ftpReports->message(QStringLiteral("Nothing was uploaded.")
                + (outcome.restartNote.isEmpty() ? QString() : QLatin1Char(' ') + outcome.restartNote),
            outcome.details);
        return;
    }
    if (!w->performQueue(queue, Window1::QueueUpload)) {
        w->CloseProgress();
        enableUpload();
        reportRefusal();
        w->deleteTempFolder();
        return;
    }
    m_stagingOperation = w->QueueOperation;
    beginUpload(leftOut, check.rebootRow, marker, markerTarget);
    UploadButton->setEnabled(false);
}

void PlayerFilesPage::beginUpload(
    const QStringList &leftOut, bool rebootRow, const QString &marker, const QString &markerTarget)
{
    m_run = UploadRun();
    m_run.stage = UploadRun::Stage::Files;
    m_run.operation = m_w->QueueOperation;
    m_run.facts.serverMode = m_w->ftpModeBool;
    m_run.facts.leftOut = leftOut;
    m_run.rebootRow = rebootRow;
    m_run.marker = marker;
    m_run.markerTarget = markerTarget;
    if (m_run.facts.serverMode && rebootRow)
        m_run.facts.rebootTarget = markerTarget;
}

filecontrol::UploadOutcome PlayerFilesPage::uploadOutcomeNow()
{
    // Server mode: the REBOOT file of the list; player mode: Auto Reboot, read when the
    // files have gone.
    m_run.facts.restartHeldBack = m_run.facts.serverMode
        ? m_run.rebootRow
        : m_w->autoRebootCheckBox && m_w->autoRebootCheckBox->isChecked();
    return filecontrol::uploadOutcome(m_run.operations, m_run.facts);
}

bool PlayerFilesPage::uploadStepCompleted(const FTPQueue &finished, bool pendingUpload)
{
    using Stage = UploadRun::Stage;
    Window1 *w = m_w;
    if (m_run.stage == Stage::None || finished.id() != m_run.operation) {
        if (!pendingUpload)
            return false;
        // A queue handed over as the upload without the Upload button: its own files only.
        m_run = UploadRun();
        m_run.stage = Stage::Files;
        m_run.operation = finished.id();
        m_run.facts.serverMode = w->ftpModeBool;
    }
    const bool ok = finished.succeeded();
    switch (m_run.stage) {
    case Stage::Files: {
        m_run.operations += filecontrol::operationsOf(finished);
        const filecontrol::UploadOutcome outcome = uploadOutcomeNow();
        if (!outcome.whole) {
            m_run.headline = outcome.cancelled ? QStringLiteral("The upload was cancelled.")
                                               : QStringLiteral("The upload is incomplete.");
            listUploadedFolder();
            break;
        }
        // Everything arrived: now the restart it held back.
        if (!m_run.marker.isEmpty()) {
            FTPQueue queue;
            queue.UploadFile(std::exchange(m_run.marker, QString()), m_run.markerTarget, false, false);
            if (w->performQueue(queue, Window1::QueueUpload)) {
                // The staging folder stays until the REBOOT file is sent.
                m_stagingOperation = w->QueueOperation;
                m_run.operation = w->QueueOperation;
                break;
            }
            m_run.facts.leftOut << filecontrol::rebootName() + QStringLiteral(": it could not be sent");
            m_run.headline = QStringLiteral("The upload is incomplete.");
            listUploadedFolder();
            break;
        }
        if (!m_run.facts.serverMode && w->autoRebootCheckBox && w->autoRebootCheckBox->isChecked()) {
            if (const quint64 id = w->mySocket->Delete(QStringLiteral("/.Reboot"), false)) {
                m_run.stage = Stage::Reboot;
                m_run.operation = id;
                break;
            }
            m_run = UploadRun();
            w->ftpReports->message(
                QStringLiteral("Every file arrived, but the reboot request could not be sent."), {});
            enableUpload();
            break;
        }
        listUploadedFolder();
        enableUpload();
        break;
    }
    case Stage::Reboot:
        if (ok) {
            // The player restarts: Upload stays disabled.
            m_run = UploadRun();
            break;
        }
        if (finished.Count() > 0 && finished.Item(0).result == FTPQueue::Result::Aborted) {
            // The request goes in one command: once sent, the player may have taken it.
            w->ftpReports->message(finished.Item(0).begun
                    ? QStringLiteral("Every file arrived. The reboot request was cancelled after it "
                                     "was sent, so the player may restart.")
                    : QStringLiteral("Every file arrived. The reboot request was cancelled before it "
                                     "was sent: no reboot was requested."),
                {});
            m_run = UploadRun();
            enableUpload();
            break;
        }
        w->ftpReports->message(
            QStringLiteral("Every file arrived, but the player refused the reboot request."),
            finished.Count() > 0 ? finished.Item(0).error : QString());
        m_run = UploadRun();
        enableUpload();
        break;
    case Stage::Listing:
        if (ok) {
            // The folder the files went into, as it is now: which of them are there, and is a
            // REBOOT file there?
            m_run.facts.folderListed = true;
            m_run.facts.listedFolder = m_listing.Path;
            for (const FTPListItem &item : m_listing.items()) {
                if (!item.IsFile)
                    continue;
                m_run.facts.listedFiles << item.Name;
                if (!m_run.facts.rebootTarget.isEmpty() && item.Path == m_run.facts.rebootTarget)
                    m_run.facts.rebootListed = qint64(item.Size);
            }
        }
        if (ok || m_run.headline.isEmpty() || finished.Count() == 0
            || finished.Item(0).result == FTPQueue::Result::Aborted) {
            endUpload();
            break;
        }
        if (!m_run.facts.serverMode) {
            // Is the media folder missing, or only closed? The player's top folder tells.
            m_run.facts.folderProblem
                = QStringLiteral("The player's media folder (/media/) cannot be opened: ")
                + finished.Item(0).error;
            if (const quint64 id = w->mySocket->ListFiles(QStringLiteral("/"), false)) {
                m_run.stage = Stage::RootListing;
                m_run.operation = id;
                break;
            }
        } else {
            m_run.facts.folderProblem = QStringLiteral("The folder ( ") + visibleName(w->myPath)
                + QStringLiteral(" ) cannot be listed: ") + finished.Item(0).error;
        }
        endUpload();
        break;
    case Stage::RootListing: {
        bool mediaFolder = false;
        for (const FTPListItem &item : m_listing.items())
            mediaFolder = mediaFolder || (ok && item.IsDirectory && item.Name == QLatin1String("media"));
        if (ok && !mediaFolder)
            m_run.facts.folderProblem = QStringLiteral("The player has no media folder (/media/).");
        endUpload();
        break;
    }
    case Stage::None:
        break;
    }
    return true;
}

void PlayerFilesPage::listUploadedFolder()
{
    const quint64 id = m_w->listUploadFolder();
    if (!id) {
        endUpload();
        return;
    }
    m_run.stage = UploadRun::Stage::Listing;
    m_run.operation = id;
}

void PlayerFilesPage::endUpload()
{
    Window1 *w = m_w;
    const QString headline = m_run.headline;
    const filecontrol::UploadOutcome outcome = uploadOutcomeNow();
    m_run = UploadRun();
    if (headline.isEmpty())
        return;
    enableUpload();
    w->ftpReports->message(
        headline + (outcome.restartNote.isEmpty() ? QString() : QLatin1Char(' ') + outcome.restartNote),
        outcome.details);
}

bool PlayerFilesPage::takeUploadRefusal() const
{
    using Stage = UploadRun::Stage;
    if (m_run.operation == 0 || m_w->mySocket->currentOperation() != m_run.operation)
        return false;
    return m_run.stage == Stage::Reboot
        || ((m_run.stage == Stage::Listing || m_run.stage == Stage::RootListing)
            && !m_run.headline.isEmpty());
}

QString PlayerFilesPage::uploadCutOff()
{
    using Stage = UploadRun::Stage;
    dropUploadCheck();
    if (m_run.stage == Stage::None)
        return {};
    const FTPQueue *running = m_w->mySocket->runningQueue();
    if (!running || running->id() != m_run.operation) {
        // An upload left behind when the connection was closed on purpose: nothing to add.
        m_run = UploadRun();
        return {};
    }
    if (m_run.stage == Stage::Files)
        m_run.operations += filecontrol::operationsOf(*running);
    // The reboot request was the last step: the files had arrived.
    const bool filesArrived = m_run.stage == Stage::Reboot
        || ((m_run.stage == Stage::Listing || m_run.stage == Stage::RootListing) && m_run.headline.isEmpty());
    const filecontrol::UploadOutcome outcome = uploadOutcomeNow();
    m_run = UploadRun();
    if (filesArrived || outcome.whole)
        return {};
    return (outcome.restartNote.isEmpty() ? QString() : QLatin1Char(' ') + outcome.restartNote)
        + QStringLiteral("\n\n") + outcome.details;
}

void PlayerFilesPage::uploadDisconnected()
{
    using Stage = UploadRun::Stage;
    // Upload comes back only for an upload this stops: after a reboot request that went, the
    // player restarts, and Upload stays off.
    const bool underWay = uploadChecking() || m_run.stage != Stage::None;
    dropUploadCheck(); // an Upload press still looking at its files: nothing went
    dropDownloadCheck(); // nor a Download still looking at its folder
    FTPSocket *socket = m_w->mySocket;
    const FTPQueue *running = socket->runningQueue();
    const bool own = m_run.stage != Stage::None && running && running->id() == m_run.operation;
    if (own && (m_run.stage == Stage::Files || m_run.stage == Stage::Reboot)) {
        // Stopped first as a Cancel stops it, so that its queue tells which file the server
        // took only in part; the connection is closed next, whatever the server does.
        socket->Abort(true);
        running = socket->runningQueue();
    }
    QString text, details;
    if (m_run.stage == Stage::Reboot) {
        // The files had arrived; the request goes in one command.
        const bool sent = own && running && running->Count() > 0 && running->Item(0).begun;
        text = sent
            ? QStringLiteral("Every file arrived. The connection was closed after the reboot request "
                             "was sent, so the player may restart.")
            : QStringLiteral("Every file arrived. The connection was closed before the reboot request "
                             "was sent: no reboot was requested.");
    } else if (m_run.stage != Stage::None) {
        if (m_run.stage == Stage::Files && own && running)
            m_run.operations += filecontrol::operationsOf(*running);
        const filecontrol::UploadOutcome outcome = uploadOutcomeNow();
        // An upload whose files all arrived was only being listed: nothing to tell.
        if (!outcome.whole) {
            text = (m_run.headline.isEmpty() ? QStringLiteral("The upload was stopped by the Disconnect.")
                                             : m_run.headline)
                + (outcome.restartNote.isEmpty() ? QString() : QLatin1Char(' ') + outcome.restartNote);
            QStringList paragraphs;
            if (!outcome.sent.isEmpty())
                paragraphs << QStringLiteral("Sent:\n") + outcome.sent.join(QLatin1Char('\n'));
            if (!outcome.details.isEmpty())
                paragraphs << outcome.details;
            details = paragraphs.join(QStringLiteral("\n\n"));
        }
    }
    m_run = UploadRun();
    if (underWay)
        enableUpload();
    if (!text.isEmpty())
        m_w->ftpReports->message(text, details);
}

void PlayerFilesPage::enableUpload()
{
    if (m_w->UploadButton)
        m_w->UploadButton->setEnabled(true);
}

bool PlayerFilesPage::saveFTPUploadFiles(const QString &folder, QStringList *staged)
{
    const std::optional<StagingFailure> failed = writeUploadStaging(gatherUploadStaging(m_w), folder, staged);
    if (failed)
        Dialogs::instance().message(m_w, stagingFailureText(failed->fileName), failed->error);
    return !failed;
}

void PlayerFilesPage::rebootRequest()
{
    if (!connectionReady())
        return;
    if (!m_w->mySocket->Delete(QStringLiteral("/.Reboot"), false)) {
        reportRefusal();
        return;
    }
    rebootOrClearAllButton->setEnabled(false);
}

// ---- staging folder ----

// ---- login setup ----

void PlayerFilesPage::loginSetButton_Action()
{
    if (!m_loginSetupBox) {
        m_loginSetupBox = new LoginSetupBox(m_w);
        connect(m_loginSetupBox, &QDialog::finished, this, [this] { m_loginSetupBox = nullptr; });
    }
    m_loginSetupBox->open();
}

bool PlayerFilesPage::ChangeLoginSetup()
{
    Window1 *w = m_w;
    if (!connectionReady())
        return false;
    if (!filecontrol::isSendable(w->newUnameStr) || !filecontrol::isSendable(w->newPwordStr)) {
        Dialogs::instance().message(
            w, QStringLiteral("The username and the password cannot hold line breaks."));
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
    const Window1::StagingTurn turn = w->nextStagingTurn();
    const QByteArray userBytes = filecontrol::loginFileBytes(w->newUnameStr);
    const QByteArray passwordBytes = filecontrol::loginFileBytes(w->newPwordStr);
    const std::optional<Staged> staged = waitForMediumResult(
        w, folders::tempParentFolder(), MediumAccess::Write, [turn, userBytes, passwordBytes] {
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
            if (!writeFileAtomically(usr, userBytes, &done.error, true))
                done.failed = usr;
            else if (!writeFileAtomically(pwd, passwordBytes, &done.error, true))
                done.failed = pwd;
            return done;
        });
    if (!staged)
        return false; // said as the wait ended
    if (!staged->folderMade) {
        Dialogs::instance().message(m_w, stagingFolderFailureText(staged->failed), staged->error);
        return false;
    }
    const QString usr = staged->folder + QStringLiteral("/usr.kp4");
    const QString pwd = staged->folder + QStringLiteral("/pwd.kp4");
    const QString failed = staged->failed;
    const QString error = staged->error;
    w->myPath = QStringLiteral("/");
    if (!failed.isEmpty()) {
        w->deleteTempFolder();
        Dialogs::instance().message(w,
            QStringLiteral("The login file ( ") + QFileInfo(failed).fileName()
                + QStringLiteral(" ) could not be written, so the login is not changed."),
            error);
        return false;
    }
    FTPQueue queue;
    queue.UploadFile(usr, w->myPath + QStringLiteral("usr.kp4"), false, false);
    queue.UploadFile(pwd, w->myPath + QStringLiteral("pwd.kp4"), false, false);
    if (!w->performQueue(queue, Window1::QueueLoginChange)) {
        reportRefusal();
        w->deleteTempFolder();
        return false;
    }
    m_stagingOperation = w->QueueOperation;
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
            m_w, QStringLiteral("The name of the directory cannot hold line breaks."));
        return;
    }
    if (!connectionReady())
        return;
    const quint64 id = m_w->mySocket->CreateDirectory(name);
    if (!id) {
        reportRefusal();
        return;
    }
    // Pending from the request on: its own completion closes the dialog and lists again.
    m_w->QueueID = Window1::QueueNewDirectory;
    m_w->QueueOperation = id;
}

} // namespace marlow2
