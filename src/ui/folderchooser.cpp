#include "ui/folderchooser.h"

#include "core/folderlister.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeDatabase>
#include <QPushButton>
#include <QSignalBlocker>

#include <cerrno>
#include <system_error>

#include <sys/stat.h>

namespace marlow2 {

namespace {
constexpr int kPathRole = Qt::UserRole;
constexpr int kOrderRole = Qt::UserRole + 1;
constexpr int kFolderRole = Qt::UserRole + 2;

// Where the last chooser of this run closed: a chooser asked for no folder opens there.
QString g_lastFolder;

// A row of the list: folders before files, each in name order as a file manager gives it
// (numbers in names by their value, letter case aside).
class EntryItem : public QListWidgetItem
{
public:
    EntryItem(const QString &name, const QString &path, bool isFolder, const QIcon &icon)
        : QListWidgetItem(icon, name)
    {
        setData(kPathRole, path);
        setData(kFolderRole, isFolder);
    }

    bool operator<(const QListWidgetItem &other) const override
    {
        const bool folder = data(kFolderRole).toBool();
        if (folder != other.data(kFolderRole).toBool())
            return folder;
        return nameOrderLess(text(), other.text());
    }
};

// Makes folder path; empty when made, else the system's reason. On a thread of its own:
// the medium may not answer.
QString makeFolder(const QString &path)
{
    if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0)
        return {};
    const int error = errno;
    return QString::fromStdString(std::generic_category().message(error));
}

// The icon a file manager shows for a file of this name, by its name alone (the file is not
// read): the desktop theme's icon of its type, else fallback.
QIcon iconForName(const QString &name, const QIcon &fallback)
{
    static const QMimeDatabase mimes;
    const QMimeType type = mimes.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return fallback;
    return QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(), fallback));
}

} // namespace

QString FolderChooser::readingText()
{
    return QStringLiteral("Reading …");
}

QString FolderChooser::notAnsweringText()
{
    return QStringLiteral("This folder does not answer.");
}

FolderChooser::FolderChooser(QWidget *parent, const Dialogs::FileRequest &request)
    : FolderChooser(parent, request, Dialogs::FileMode::Folder, QStringLiteral("Choose a Folder"),
        QStringLiteral("Choose"))
{ }

FolderChooser::FolderChooser(QWidget *parent, const Dialogs::FileRequest &request, Dialogs::FileMode mode,
    const QString &defaultTitle, const QString &defaultAccept)
    : QDialog(parent)
    , m_mode(mode)
    , m_grid(new QGridLayout(this))
    , m_lister(new FolderLister(this))
    , m_path(new QLineEdit(this))
    , m_list(new QListWidget(this))
    , m_places(new QListWidget(this))
    , m_status(new QLabel(this))
    , m_up(new QPushButton(QStringLiteral("Up"), this))
    , m_newFolder(new QPushButton(QStringLiteral("New Folder"), this))
{
    setWindowTitle(request.title.isEmpty() ? defaultTitle : request.title);
    // The icons are the toolkit's own for a folder and a file, never one read from the entry.
    const QFileIconProvider icons;
    m_folderIcon = icons.icon(QAbstractFileIconProvider::Folder);
    m_fileIcon = icons.icon(QAbstractFileIconProvider::File);
    m_up->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
    m_newFolder->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));

    auto *buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(request.acceptLabel.isEmpty() ? defaultAccept : request.acceptLabel,
        QDialogButtonBox::AcceptRole);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    m_ok->setDefault(true);

    auto *pathLabel = new QLabel(QStringLiteral("Folder:"), this);
    pathLabel->setBuddy(m_path);
    m_list->setSortingEnabled(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_places->setMaximumWidth(fontMetrics().averageCharWidth() * 22);
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);

    // Rows 2 and 3 are the file chooser's (name and type).
    m_grid->addWidget(pathLabel, 0, 0);
    m_grid->addWidget(m_path, 0, 1, 1, 2);
    m_grid->addWidget(m_up, 0, 3);
    m_grid->addWidget(m_newFolder, 0, 4);
    m_grid->addWidget(m_places, 1, 0, 1, 2);
    m_grid->addWidget(m_list, 1, 2, 1, 3);
    m_grid->addWidget(m_status, 4, 0, 1, 5);
    m_grid->addWidget(buttons, 5, 0, 1, 5);
    m_grid->setColumnStretch(2, 1);
    m_grid->setRowStretch(1, 1);
    resize(fontMetrics().averageCharWidth() * 90, fontMetrics().height() * 24);

    // Tab goes as the eye reads: the folder line, Up, New Folder, the places, the list, the
    // buttons. Return on a focused button presses that button, never Choose in its stead.
    setTabOrder(m_path, m_up);
    setTabOrder(m_up, m_newFolder);
    setTabOrder(m_newFolder, m_places);
    setTabOrder(m_places, m_list);
    setTabOrder(m_list, m_ok);
    setTabOrder(m_ok, cancel);

    // New Folder's keys, as the desktop's file managers have them.
    auto *newFolder = new QAction(this);
    newFolder->setShortcuts({ QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N), QKeySequence(Qt::Key_F10) });
    newFolder->setShortcutContext(Qt::WindowShortcut);
    addAction(newFolder);
    m_newFolder->setToolTip(QStringLiteral("New Folder (Ctrl+Shift+N)"));
    connect(newFolder, &QAction::triggered, this, &FolderChooser::startNewFolder);
    connect(m_newFolder, &QPushButton::clicked, this, &FolderChooser::startNewFolder);
    connect(m_list->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
        [this](QWidget *, QAbstractItemDelegate::EndEditHint hint) {
            if (QListWidgetItem *item = m_newItem) {
                m_newItem = nullptr;
                newFolderNamed(item, hint != QAbstractItemDelegate::RevertModelCache);
            }
        });

    m_path->installEventFilter(this);
    m_list->installEventFilter(this);
    m_places->installEventFilter(this);
    m_slow.setSingleShot(true);
    m_slow.setInterval(1000);
    connect(&m_slow, &QTimer::timeout, this, [this] {
        const QString subject = m_question ? m_subject : m_folder;
        say(subject == m_folder ? notAnsweringText()
                                : QStringLiteral("“") + subject + QStringLiteral("” does not answer."));
        m_waitShown = true;
    });

    connect(m_ok, &QPushButton::clicked, this, [this] { accepting(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_up, &QPushButton::clicked, this, &FolderChooser::goUp);
    // A typed folder is chosen as typed: the selection below gives way to it.
    connect(m_path, &QLineEdit::textEdited, this, [this] {
        if (m_mode != Dialogs::FileMode::Folder)
            return;
        const QSignalBlocker block(m_list);
        m_list->clearSelection();
    });
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem *> rows = m_list->selectedItems();
        selected(rows.isEmpty() ? nullptr : rows.first());
    });
    connect(m_list, &QListWidget::itemDoubleClicked, this, &FolderChooser::activate);
    connect(m_places, &QListWidget::itemClicked, this,
        [this](QListWidgetItem *item) { openFolder(item->data(kPathRole).toString()); });

    connect(m_lister, &FolderLister::entriesFound, this, &FolderChooser::onEntries);
    connect(m_lister, &FolderLister::finished, this, &FolderChooser::answered);
    connect(m_lister, &FolderLister::cannotOpen, this, [this] {
        answered();
        say(QStringLiteral("This folder cannot be opened."));
    });

    // The places, each shown once the file system has said that it is a folder.
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = QDir::home().dirName();
    const QIcon home = QIcon::fromTheme(QStringLiteral("user-home"), style()->standardIcon(QStyle::SP_DirHomeIcon));
    const QList<std::tuple<QString, QString, QIcon>> places {
        { QStringLiteral("Home"), QDir::homePath(), home },
        { QStringLiteral("/media"), QStringLiteral("/media"), m_folderIcon },
        { QStringLiteral("/run/media/") + user, QStringLiteral("/run/media/") + user, m_folderIcon },
        { QStringLiteral("/mnt"), QStringLiteral("/mnt"), m_folderIcon },
        { QStringLiteral("/"), QStringLiteral("/"), icons.icon(QAbstractFileIconProvider::Drive) },
    };
    for (int i = 0; i < places.size(); ++i) {
        const auto &[text, path, icon] = places.at(i);
        m_placeQuestions.push_back(askMedium(
            this, [path = path] { return QFileInfo(path).isDir(); },
            [i, text = text, path = path, icon = icon](FolderChooser *chooser, bool there) {
                if (there)
                    chooser->addPlace(i, text, path, icon);
            }));
    }

    QString first = request.folder;
    if (first.isEmpty())
        first = g_lastFolder.isEmpty() ? QDir::homePath() : g_lastFolder;
    openFolder(first);
    m_path->setFocus();
}

void FolderChooser::dropAll()
{
    endQuestion();
    m_placeQuestions.clear();
    m_lister->cancel();
}

void FolderChooser::done(int result)
{
    // The folder of a file chosen, else the folder shown.
    if (result == QDialog::Accepted && m_mode != Dialogs::FileMode::Folder && !m_chosen.isEmpty())
        g_lastFolder = parentOf(m_chosen);
    else
        g_lastFolder = m_folder;
    dropAll();
    QDialog::done(result);
}

QString FolderChooser::absolute(const QString &typed) const
{
    if (typed.isEmpty())
        return m_folder;
    // "~" stands for the home folder, as in a shell.
    if (typed == QLatin1String("~") || typed.startsWith(QLatin1String("~/")))
        return QDir::cleanPath(QDir::homePath() + typed.mid(1));
    return QDir::cleanPath(QDir::isAbsolutePath(typed) ? typed : m_folder + u'/' + typed);
}

QString FolderChooser::pathOf(const QListWidgetItem *item)
{
    return item ? item->data(kPathRole).toString() : QString();
}

bool FolderChooser::isFolderRow(const QListWidgetItem *item)
{
    return item && item->data(kFolderRole).toBool();
}

QString FolderChooser::parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

void FolderChooser::openFolder(const QString &folder)
{
    m_folder = absolute(folder);
    endQuestion(); // a question about the folder left gives way
    m_newItem = nullptr;
    m_madeHere.clear();
    {
        const QSignalBlocker block(m_list);
        m_list->clear();
    }
    m_path->setText(m_folder);
    m_up->setEnabled(m_folder != QLatin1String("/"));
    highlightPlace();
    m_lister->start(m_folder);
    waiting();
    selected(nullptr);
}

void FolderChooser::goUp()
{
    if (m_folder != QLatin1String("/"))
        openFolder(parentOf(m_folder));
}

void FolderChooser::activate(QListWidgetItem *item)
{
    if (pathOf(item).isEmpty())
        return;
    if (isFolderRow(item))
        openFolder(pathOf(item));
    else
        fileActivated(item);
}

void FolderChooser::accepting()
{
    takeTypedFolder(true);
}

void FolderChooser::fileActivated(QListWidgetItem *) { }

void FolderChooser::selected(QListWidgetItem *item)
{
    // The line shows what Choose chooses: a selected sub-folder, else the folder shown.
    if (m_mode == Dialogs::FileMode::Folder && (!item || !pathOf(item).isEmpty()))
        m_path->setText(item ? pathOf(item) : m_folder);
}

void FolderChooser::takeTypedFolder(bool choose)
{
    const QString target = absolute(m_path->text());
    ask(
        target, [target] { return QFileInfo(target).isDir(); },
        [this, target, choose](bool isFolder) {
            if (!isFolder)
                say(QStringLiteral("There is no folder of that name."));
            else if (choose)
                finish(target);
            else
                openFolder(target);
        });
}

void FolderChooser::finish(const QString &path)
{
    m_chosen = path;
    accept();
}

void FolderChooser::say(const QString &text)
{
    m_waitShown = false;
    m_status->setText(text);
}

void FolderChooser::waiting()
{
    say(readingText());
    m_waitShown = true;
    m_slow.start();
}

void FolderChooser::answered()
{
    if (m_lister->isRunning() || m_question)
        return;
    m_slow.stop();
    // What was said meanwhile (a typed name that is no folder) stays.
    if (m_waitShown)
        say(QString());
}

void FolderChooser::endQuestion()
{
    m_question.reset();
}

void FolderChooser::addPlace(int order, const QString &text, const QString &path, const QIcon &icon)
{
    int row = 0;
    while (row < m_places->count() && m_places->item(row)->data(kOrderRole).toInt() < order)
        ++row;
    auto *item = new QListWidgetItem(icon, text);
    item->setData(kPathRole, path);
    item->setData(kOrderRole, order);
    m_places->insertItem(row, item);
    highlightPlace();
}

void FolderChooser::highlightPlace()
{
    for (int row = 0; row < m_places->count(); ++row) {
        QListWidgetItem *item = m_places->item(row);
        if (QDir::cleanPath(item->data(kPathRole).toString()) == m_folder) {
            m_places->setCurrentItem(item);
            return;
        }
    }
    m_places->clearSelection();
    m_places->setCurrentItem(nullptr);
}

bool FolderChooser::showsFile(const QString &name) const
{
    for (const QRegularExpression &pattern : m_filePatterns) {
        if (pattern.match(name).hasMatch())
            return true;
    }
    return false;
}

void FolderChooser::setFilePatterns(const QList<QRegularExpression> &patterns)
{
    m_filePatterns = patterns;
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem *item = m_list->item(row);
        if (!isFolderRow(item))
            item->setHidden(!showsFile(item->text()));
    }
}

void FolderChooser::onEntries(const QList<FolderEntry> &entries)
{
    const QSignalBlocker block(m_list);
    for (const FolderEntry &entry : entries) {
        if (!entry.isFolder && m_mode == Dialogs::FileMode::Folder)
            continue;
        // A folder made here meanwhile is listed already.
        if (entry.isFolder && m_madeHere.contains(entry.name))
            continue;
        auto *item = new EntryItem(entry.name, entry.path, entry.isFolder,
            entry.isFolder ? m_folderIcon : iconForName(entry.name, m_fileIcon));
        m_list->addItem(item);
        if (!entry.isFolder)
            item->setHidden(!showsFile(entry.name));
    }
}

void FolderChooser::startNewFolder()
{
    if (m_newItem)
        return;
    QString name = QStringLiteral("New Folder");
    for (int n = 2; !m_list->findItems(name, Qt::MatchFixedString | Qt::MatchCaseSensitive).isEmpty(); ++n)
        name = QStringLiteral("New Folder ") + QString::number(n);
    auto *item = new EntryItem(name, QString(), true, m_folderIcon);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    {
        const QSignalBlocker block(m_list);
        m_list->addItem(item);
        m_list->clearSelection();
    }
    m_newItem = item;
    m_list->setFocus();
    m_list->scrollToItem(item);
    m_list->editItem(item);
}

void FolderChooser::newFolderNamed(QListWidgetItem *item, bool given)
{
    const QString name = item->text();
    if (!given || name.isEmpty()) {
        removeNewRow(item);
        return;
    }
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    if (name.contains(u'/') || name == QLatin1String(".") || name == QLatin1String("..")) {
        removeNewRow(item);
        say(QStringLiteral("The folder “") + name
            + QStringLiteral("” cannot be made: a folder's name cannot be “.” or “..” or hold “/”."));
        return;
    }
    const QString path = (m_folder == QLatin1String("/") ? QString() : m_folder) + u'/' + name;
    ask(
        m_folder, [path] { return makeFolder(path); },
        [this, name, path](const QString &reason) {
            QListWidgetItem *made = nullptr;
            for (QListWidgetItem *row : m_list->findItems(name, Qt::MatchFixedString | Qt::MatchCaseSensitive)) {
                if (pathOf(row).isEmpty())
                    made = row;
            }
            if (!reason.isEmpty()) {
                removeNewRow(made);
                say(QStringLiteral("The folder “") + name + QStringLiteral("” cannot be made: ") + reason
                    + u'.');
                return;
            }
            m_madeHere.append(name);
            if (!made)
                return;
            made->setData(kPathRole, path);
            m_list->setCurrentItem(made);
            m_list->scrollToItem(made);
        });
}

void FolderChooser::removeNewRow(QListWidgetItem *item)
{
    // No other row is selected in its stead: the line shows the folder shown again.
    {
        const QSignalBlocker block(m_list);
        delete item;
        m_list->clearSelection();
        m_list->setCurrentItem(nullptr);
    }
    selected(nullptr);
}

bool FolderChooser::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto *press = static_cast<QKeyEvent *>(event);
    const int key = press->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (watched == m_path && enter) {
        // Return chooses the folder typed; in the file chooser, it goes there.
        takeTypedFolder(m_mode == Dialogs::FileMode::Folder);
        return true;
    }
    if (watched == m_list && enter) {
        const QList<QListWidgetItem *> rows = m_list->selectedItems();
        QListWidgetItem *item = rows.isEmpty() ? nullptr : rows.first();
        if (item)
            activate(item);
        else
            accepting(); // nothing selected: Return is Choose
        return true;
    }
    if (watched == m_list && key == Qt::Key_Backspace) {
        goUp();
        return true;
    }
    if (watched == m_list && (key == Qt::Key_Down || key == Qt::Key_Up) && press->modifiers() == Qt::NoModifier
        && m_list->selectedItems().isEmpty()) {
        // Nothing selected yet: the first arrow selects the row the list stands on (the first
        // row when the list got the focus), never the one after it.
        QListWidgetItem *item = m_list->currentItem();
        for (int row = 0; (!item || item->isHidden()) && row < m_list->count(); ++row)
            item = m_list->item(row);
        if (item && !item->isHidden())
            m_list->setCurrentItem(item);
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
