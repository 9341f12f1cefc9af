#include "ui/folderchooser.h"

#include "core/receiverlink.h"
#include "media/folderlister.h"
#include "media/mediumthread.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

#include <functional>
#include <mutex>

namespace marlow2 {

namespace {
constexpr int kPathRole = Qt::UserRole;
constexpr int kOrderRole = Qt::UserRole + 1;

QString readingText()
{
    return QStringLiteral("Reading …");
}
QString notAnsweringText()
{
    return QStringLiteral("Not answering");
}
} // namespace

// What the threads that ask the file system share with the chooser: their answers reach it
// through its event loop while it exists, and are dropped once it has gone.
struct FolderChooser::Link : ReceiverLink<FolderChooser>
{
    // Asks question on a thread of its own and hands its answer to then, on the chooser's
    // thread. Detached: a medium that does not answer holds that thread until it does, and
    // nothing, the program's end included, waits for it.
    static void ask(const std::shared_ptr<Link> &link, std::function<bool()> question,
        std::function<void(FolderChooser *, bool)> then)
    {
        const bool started = media::runOnMediumThread([link, question = std::move(question), then] {
            const bool yes = question();
            link->post([then, yes](FolderChooser *chooser) { then(chooser, yes); });
        });
        if (!started)
            link->post([then](FolderChooser *chooser) { then(chooser, false); });
    }
};

FolderChooser::FolderChooser(QWidget *parent, const Dialogs::FileRequest &request)
    : QDialog(parent)
    , m_link(std::make_shared<Link>())
    , m_lister(new media::FolderLister(this))
    , m_path(new QLineEdit(this))
    , m_list(new QListWidget(this))
    , m_places(new QListWidget(this))
    , m_status(new QLabel(this))
    , m_up(new QPushButton(QStringLiteral("Up"), this))
{
    m_link->setReceiver(this);
    setWindowTitle(request.title.isEmpty() ? QStringLiteral("Choose a Folder") : request.title);

    auto *buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(request.acceptLabel.isEmpty() ? QStringLiteral("Choose") : request.acceptLabel,
        QDialogButtonBox::AcceptRole);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    m_ok->setDefault(true);

    auto *pathLabel = new QLabel(QStringLiteral("Folder:"), this);
    pathLabel->setBuddy(m_path);
    m_list->setSortingEnabled(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_places->setMaximumWidth(fontMetrics().averageCharWidth() * 22);
    m_status->setTextFormat(Qt::PlainText);

    auto *layout = new QGridLayout(this);
    layout->addWidget(pathLabel, 0, 0);
    layout->addWidget(m_path, 0, 1, 1, 2);
    layout->addWidget(m_up, 0, 3);
    layout->addWidget(m_places, 1, 0, 1, 2);
    layout->addWidget(m_list, 1, 2, 1, 2);
    layout->addWidget(m_status, 2, 0, 1, 3);
    layout->addWidget(buttons, 3, 0, 1, 4);
    layout->setColumnStretch(2, 1);
    layout->setRowStretch(1, 1);
    resize(fontMetrics().averageCharWidth() * 80, fontMetrics().height() * 22);

    // Tab goes as the eye reads: the folder line, Up, the places, the folders, the buttons.
    // Return on a focused button presses that button, Up included, never Choose in its stead.
    setTabOrder(m_path, m_up);
    setTabOrder(m_up, m_places);
    setTabOrder(m_places, m_list);
    setTabOrder(m_list, m_ok);
    setTabOrder(m_ok, cancel);

    m_path->installEventFilter(this);
    m_list->installEventFilter(this);
    m_places->installEventFilter(this);
    m_slow.setSingleShot(true);
    m_slow.setInterval(1000);
    connect(&m_slow, &QTimer::timeout, this, [this] { m_status->setText(notAnsweringText()); });

    connect(m_ok, &QPushButton::clicked, this, &FolderChooser::tryAccept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_up, &QPushButton::clicked, this, &FolderChooser::goUp);
    // A typed folder is chosen as typed: the selection below gives way to it.
    connect(m_path, &QLineEdit::textEdited, this, [this] {
        const QSignalBlocker block(m_list);
        m_list->clearSelection();
    });
    // The line shows what OK chooses: a selected sub-folder, else the folder shown.
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem *> selected = m_list->selectedItems();
        m_path->setText(selected.isEmpty() ? m_folder : selected.first()->data(kPathRole).toString());
    });
    connect(m_list, &QListWidget::itemDoubleClicked, this,
        [this](QListWidgetItem *item) { openFolder(item->data(kPathRole).toString()); });
    connect(m_places, &QListWidget::itemClicked, this,
        [this](QListWidgetItem *item) { openFolder(item->data(kPathRole).toString()); });

    connect(m_lister, &media::FolderLister::entriesFound, this, &FolderChooser::onEntries);
    connect(m_lister, &media::FolderLister::finished, this, &FolderChooser::answered);
    connect(m_lister, &media::FolderLister::cannotOpen, this, [this] {
        answered();
        m_status->setText(QStringLiteral("Cannot open."));
    });

    // The places, each shown once the file system has said that it is a folder.
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = QDir::home().dirName();
    const QList<std::pair<QString, QString>> places { { QStringLiteral("Home"), QDir::homePath() },
        { QStringLiteral("/media"), QStringLiteral("/media") },
        { QStringLiteral("/run/media/") + user, QStringLiteral("/run/media/") + user },
        { QStringLiteral("/mnt"), QStringLiteral("/mnt") }, { QStringLiteral("/"), QStringLiteral("/") } };
    for (int i = 0; i < places.size(); ++i) {
        const QString text = places.at(i).first;
        const QString path = places.at(i).second;
        Link::ask(
            m_link, [path] { return QFileInfo(path).isDir(); },
            [i, text, path](FolderChooser *chooser, bool there) {
                if (there)
                    chooser->addPlace(i, text, path);
            });
    }

    openFolder(request.folder.isEmpty() ? QDir::homePath() : request.folder);
    m_path->setFocus();
}

FolderChooser::~FolderChooser()
{
    m_link->end();
}

QString FolderChooser::absolute(const QString &typed) const
{
    if (typed.isEmpty())
        return m_folder;
    return QDir::cleanPath(QDir::isAbsolutePath(typed) ? typed : m_folder + u'/' + typed);
}

void FolderChooser::openFolder(const QString &folder)
{
    m_folder = absolute(folder);
    m_check = 0; // an OK waiting for its answer gives way
    {
        const QSignalBlocker block(m_list);
        m_list->clear();
    }
    m_path->setText(m_folder);
    m_up->setEnabled(m_folder != QLatin1String("/"));
    m_lister->start(m_folder);
    waiting();
}

void FolderChooser::goUp()
{
    if (m_folder == QLatin1String("/"))
        return;
    const qsizetype slash = m_folder.lastIndexOf(u'/');
    openFolder(slash <= 0 ? QStringLiteral("/") : m_folder.left(slash));
}

void FolderChooser::enterCurrent()
{
    if (QListWidgetItem *item = m_list->currentItem())
        openFolder(item->data(kPathRole).toString());
}

void FolderChooser::tryAccept()
{
    const QString target = absolute(m_path->text());
    const quint64 question = ++m_questions;
    m_check = question;
    waiting();
    Link::ask(
        m_link, [target] { return QFileInfo(target).isDir(); },
        [question, target](FolderChooser *chooser, bool isFolder) {
            if (chooser->m_check != question)
                return; // the operator went elsewhere meanwhile
            chooser->m_check = 0;
            chooser->answered();
            if (!isFolder) {
                chooser->m_status->setText(QStringLiteral("There is no folder of that name."));
                return;
            }
            chooser->m_chosen = target;
            chooser->accept();
        });
}

void FolderChooser::waiting()
{
    m_status->setText(readingText());
    m_slow.start();
}

void FolderChooser::answered()
{
    if (m_lister->isRunning() || m_check != 0)
        return;
    m_slow.stop();
    // What was said meanwhile (a typed name that is no folder) stays.
    if (m_status->text() == readingText() || m_status->text() == notAnsweringText())
        m_status->clear();
}

void FolderChooser::addPlace(int order, const QString &text, const QString &path)
{
    int row = 0;
    while (row < m_places->count() && m_places->item(row)->data(kOrderRole).toInt() < order)
        ++row;
    auto *item = new QListWidgetItem(text);
    item->setData(kPathRole, path);
    item->setData(kOrderRole, order);
    m_places->insertItem(row, item);
}

void FolderChooser::onEntries(const QList<media::FolderEntry> &entries)
{
    const QSignalBlocker block(m_list);
    for (const media::FolderEntry &entry : entries) {
        if (!entry.isFolder)
            continue;
        auto *item = new QListWidgetItem(entry.name, m_list);
        item->setData(kPathRole, entry.path);
    }
}

bool FolderChooser::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (watched == m_path && enter) {
        // Return goes to the folder typed; on the folder shown already, it chooses it.
        if (absolute(m_path->text()) == m_folder)
            tryAccept();
        else
            openFolder(m_path->text());
        return true;
    }
    if (watched == m_list && enter) {
        enterCurrent();
        return true;
    }
    if (watched == m_list && key == Qt::Key_Backspace) {
        goUp();
        return true;
    }
    if (watched == m_places && enter) {
        if (QListWidgetItem *item = m_places->currentItem())
            openFolder(item->data(kPathRole).toString());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace marlow2
