#include "ui/folderchooser.h"

#include "core/clock.h"
#include "core/filetexts.h"
#include "core/folderlister.h"
#include "core/folders.h"
#include "core/nameorder.h"
#include "core/visiblename.h"
#include "ui/listbox.h"
#include "ui/pathcompleter.h"

#include <QAbstractItemDelegate>
#include <QAbstractTableModel>
#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHash>
#include <QItemSelectionModel>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QCompleter>
#include <QHeaderView>
#include <QMenu>
#include <QStandardPaths>
#include <QTreeView>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <numeric>
#include <system_error>

#include <sys/stat.h>

namespace marlow2 {

namespace {
constexpr int kPathRole = Qt::UserRole;
constexpr int kOrderRole = Qt::UserRole + 1;
constexpr int kFolderRole = Qt::UserRole + 2;

// Where the last chooser of this run closed: a chooser asked for no folder opens there.
QString g_lastFolder;
// The column the operator last sorted a chooser's list by, and its order: every chooser of
// this run opens sorted so.
int g_sortColumn = 0;
Qt::SortOrder g_sortOrder = Qt::AscendingOrder;

// Makes folder path; empty when made, else the system's reason. On a thread of its own:
// the medium may not answer.
QString makeFolder(const QString &path)
{
    if (::mkdir(QFile::encodeName(path).constData(), 0777) == 0)
        return {};
    const int error = errno;
    return QString::fromStdString(std::generic_category().message(error));
}

} // namespace

// The rows of the list: folders before files, the files of the types shown only, each group
// in the order of the column sorted on: by default by name as a file manager gives it
// (numbers in names by their value, letter case aside); by size, type or date with the name
// after it. The lister hands out a folder's entries in name order, a batch at a time: each
// batch goes in as one insertion of its folders and one of its files while the list is in
// name order, and nothing already in the list is measured or sorted again (the rows are of
// one height). In another order each batch's rows go in at their places.
class ChooserRows : public QAbstractTableModel
{
public:
    enum Column { NameColumn, SizeColumn, TypeColumn, DateColumn, ColumnCount };

    struct Row
    {
        QString name;
        QString path; // empty while a new folder's name is typed
        bool folder = false;
        QStringList typeIcons; // a file's, as the lister gives them
        QString typeName; // a file's
        qint64 size = 0;
        QDateTime modified;
    };

    ChooserRows(QObject *parent, const QIcon &folderIcon, const QIcon &fileIcon)
        : QAbstractTableModel(parent)
        , m_folderIcon(folderIcon)
        , m_fileIcon(fileIcon)
    { }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_folders.size() + m_shown.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : ColumnCount; }

    QModelIndex rowIndex(int row) const { return index(row, NameColumn); }

    const Row &at(int row) const
    {
        return row < m_folders.size() ? m_folders.at(row) : m_files.at(m_shown.at(row - m_folders.size()));
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QAbstractTableModel::headerData(section, orientation, role);
        switch (section) {
        case NameColumn:
            return QStringLiteral("Name");
        case SizeColumn:
            return QStringLiteral("Size");
        case TypeColumn:
            return QStringLiteral("Type");
        case DateColumn:
            return QStringLiteral("Date Modified");
        default:
            return {};
        }
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // Judged by the rows held, not by rowCount(): a row this model does not hold has nothing.
        if (!checkIndex(index, CheckIndexOption::IndexIsValid) || index.row() >= m_folders.size() + m_shown.size())
            return {};
        const Row &row = at(index.row());
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return cellText(row, index.column());
        case Qt::DecorationRole:
            if (index.column() != NameColumn)
                return {};
            return row.folder ? m_folderIcon : fileIcon(row.typeIcons);
        case Qt::TextAlignmentRole:
            if (index.column() == SizeColumn)
                return QVariant(Qt::AlignRight | Qt::AlignVCenter);
            return {};
        case kPathRole:
            return row.path;
        case kFolderRole:
            return row.folder;
        default:
            return {};
        }
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags flags = QAbstractTableModel::flags(index);
        if (index.isValid() && index.column() == NameColumn && index.row() < m_folders.size()
            && at(index.row()).path.isEmpty())
            flags |= Qt::ItemIsEditable;
        return flags;
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
            return false;
        m_folders[index.row()].name = value.toString();
        Q_EMIT dataChanged(index, index);
        return true;
    }

    // A click on a column's heading: its rows in that column's order, folders first.
    void sort(int column, Qt::SortOrder order) override
    {
        if (column < 0 || column >= ColumnCount || (column == m_sortColumn && order == m_order))
            return;
        Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        const QModelIndexList persistent = persistentIndexList();
        m_sortColumn = column;
        m_order = order;
        // Where each row was: folders by their old place, files by their index in m_files.
        QList<int> folderFrom(m_folders.size());
        std::iota(folderFrom.begin(), folderFrom.end(), 0);
        std::stable_sort(folderFrom.begin(), folderFrom.end(),
            [this](int a, int b) { return before(m_folders.at(a), m_folders.at(b)); });
        QList<Row> folders;
        folders.reserve(m_folders.size());
        for (int from : std::as_const(folderFrom))
            folders.append(m_folders.at(from));
        const QList<int> shownBefore = m_shown;
        sortShown(m_shown);
        m_folders = std::move(folders);
        QList<int> newRow(rowCount());
        for (int i = 0; i < folderFrom.size(); ++i)
            newRow[folderFrom.at(i)] = i;
        QHash<int, int> fileRow;
        for (int i = 0; i < m_shown.size(); ++i)
            fileRow.insert(m_shown.at(i), int(m_folders.size()) + i);
        for (int i = 0; i < shownBefore.size(); ++i)
            newRow[int(m_folders.size()) + i] = fileRow.value(shownBefore.at(i));
        QModelIndexList moved;
        for (const QModelIndex &index : persistent)
            moved.append(this->index(newRow.value(index.row(), index.row()), index.column()));
        changePersistentIndexList(persistent, moved);
        Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

    void clear()
    {
        beginResetModel();
        m_folders.clear();
        m_files.clear();
        m_shown.clear();
        endResetModel();
    }

    // Dates are told against now ("Today 14:05:09").
    void setNow(const QDateTime &now) { m_now = now; }

    // Adds a batch of entries in name order, each after those of the batches before.
    // skipFolder(name): a folder listed already (one made here meanwhile).
    void add(const QList<FolderEntry> &entries, bool withFiles, const std::function<bool(const QString &)> &skipFolder)
    {
        QList<Row> folders;
        const qsizetype firstFile = m_files.size();
        for (const FolderEntry &entry : entries) {
            if (entry.isFolder && !skipFolder(entry.name))
                folders.append({ entry.name, entry.path, true, {}, {}, 0, entry.modified });
            else if (!entry.isFolder && withFiles)
                m_files.append({ entry.name, entry.path, false, entry.typeIcons, entry.typeName, entry.size,
                    entry.modified });
        }
        if (!byName())
            std::stable_sort(folders.begin(), folders.end(), [this](const Row &a, const Row &b) { return before(a, b); });
        insertFolders(folders);
        QList<int> shown;
        for (qsizetype i = firstFile; i < m_files.size(); ++i) {
            if (m_showsFile(m_files.at(i).name))
                shown.append(int(i));
        }
        if (!byName())
            sortShown(shown);
        insertFiles(shown);
    }

    // The file rows shown: those whose names showsFile() takes. The folders' rows stay as
    // they are.
    void setFileFilter(std::function<bool(const QString &)> showsFile)
    {
        m_showsFile = std::move(showsFile);
        const int folders = int(m_folders.size());
        if (!m_shown.isEmpty()) {
            beginRemoveRows({}, folders, folders + int(m_shown.size()) - 1);
            m_shown.clear();
            endRemoveRows();
        }
        QList<int> shown;
        for (qsizetype i = 0; i < m_files.size(); ++i) {
            if (m_showsFile(m_files.at(i).name))
                shown.append(int(i));
        }
        if (shown.isEmpty())
            return;
        if (!byName())
            sortShown(shown);
        beginInsertRows({}, folders, folders + int(shown.size()) - 1);
        m_shown = std::move(shown);
        endInsertRows();
    }

    // A folder's row in the list's order (path empty: a new folder whose name is being typed).
    QModelIndex addFolder(const QString &name, const QString &path)
    {
        Row added { name, path, true, {}, {}, 0, m_now };
        const int row = folderPlace(added);
        beginInsertRows({}, row, row);
        m_folders.insert(row, std::move(added));
        endInsertRows();
        return rowIndex(row);
    }

    // Moves the folder's row to its place in the list's order.
    void placeFolder(const QModelIndex &index)
    {
        const int from = index.row();
        const Row row = m_folders.at(from);
        int to = 0;
        for (int i = 0; i < m_folders.size(); ++i) {
            if (i != from && before(m_folders.at(i), row))
                ++to;
        }
        if (to == from || !beginMoveRows({}, from, from, {}, to > from ? to + 1 : to))
            return;
        m_folders.move(from, to);
        endMoveRows();
    }

    void setPath(const QModelIndex &index, const QString &path)
    {
        m_folders[index.row()].path = path;
        Q_EMIT dataChanged(index, index, { kPathRole });
    }

    void removeFolder(const QModelIndex &index)
    {
        beginRemoveRows({}, index.row(), index.row());
        m_folders.removeAt(index.row());
        endRemoveRows();
    }

    // Whether an entry listed or made here has this name (a file of a type not shown too).
    bool hasName(const QString &name) const
    {
        const auto named = [&](const Row &row) { return row.name == name; };
        return std::any_of(m_folders.cbegin(), m_folders.cend(), named)
            || std::any_of(m_files.cbegin(), m_files.cend(), named);
    }

    // The row of a new folder named name whose path is not set yet (invalid: none).
    QModelIndex unmadeFolder(const QString &name) const
    {
        for (int row = 0; row < m_folders.size(); ++row) {
            if (m_folders.at(row).name == name && m_folders.at(row).path.isEmpty())
                return rowIndex(row);
        }
        return {};
    }

private:
    bool byName() const { return m_sortColumn == NameColumn && m_order == Qt::AscendingOrder; }

    // Whether row a comes before row b in the list's order (of one group: folders or files).
    bool before(const Row &a, const Row &b) const
    {
        const Row &first = m_order == Qt::AscendingOrder ? a : b;
        const Row &second = m_order == Qt::AscendingOrder ? b : a;
        int order = 0;
        switch (m_sortColumn) {
        case SizeColumn:
            order = first.size < second.size ? -1 : first.size > second.size ? 1 : 0;
            break;
        case TypeColumn:
            order = QString::compare(first.typeName, second.typeName, Qt::CaseInsensitive);
            break;
        case DateColumn:
            order = first.modified < second.modified ? -1 : second.modified < first.modified ? 1 : 0;
            break;
        default:
            break;
        }
        return order != 0 ? order < 0 : nameOrderLess(first.name, second.name);
    }

    QString cellText(const Row &row, int column) const
    {
        switch (column) {
        case NameColumn:
            return row.name;
        case SizeColumn:
            return row.folder ? QString() : sizeCount(double(row.size));
        case TypeColumn:
            return row.folder ? QStringLiteral("Folder") : row.typeName;
        case DateColumn:
            return dateTimeText(row.modified, m_now);
        default:
            return {};
        }
    }

    void sortShown(QList<int> &shown) const
    {
        std::stable_sort(shown.begin(), shown.end(),
            [this](int a, int b) { return before(m_files.at(a), m_files.at(b)); });
    }

    // Where a folder row goes: after every folder not after it in the list's order.
    int folderPlace(const Row &row) const
    {
        // A listing's folders come in order: the place is at the end but where a folder
        // made here stands after it.
        if (m_folders.isEmpty() || !before(row, m_folders.constLast()))
            return int(m_folders.size());
        return int(std::upper_bound(m_folders.cbegin(), m_folders.cend(), row,
                       [this](const Row &r, const Row &other) { return before(r, other); })
            - m_folders.cbegin());
    }

    // Where a file row goes among the files shown (a row of the list less the folders').
    int filePlace(int file) const
    {
        const Row &row = m_files.at(file);
        if (m_shown.isEmpty() || !before(row, m_files.at(m_shown.constLast())))
            return int(m_shown.size());
        return int(std::upper_bound(m_shown.cbegin(), m_shown.cend(), file,
                       [this](int r, int other) { return before(m_files.at(r), m_files.at(other)); })
            - m_shown.cbegin());
    }

    // Folders in the list's order, each group that goes in at one place as one insertion.
    void insertFolders(const QList<Row> &folders)
    {
        for (qsizetype i = 0; i < folders.size();) {
            const int place = folderPlace(folders.at(i));
            qsizetype end = i + 1;
            while (end < folders.size() && folderPlace(folders.at(end)) == place)
                ++end;
            beginInsertRows({}, place, place + int(end - i) - 1);
            m_folders.insert(place, end - i, Row());
            std::copy(folders.cbegin() + i, folders.cbegin() + end, m_folders.begin() + place);
            endInsertRows();
            i = end;
        }
    }

    // Files shown (indices into m_files) in the list's order, likewise.
    void insertFiles(const QList<int> &files)
    {
        const int folders = int(m_folders.size());
        for (qsizetype i = 0; i < files.size();) {
            const int place = filePlace(files.at(i));
            qsizetype end = i + 1;
            while (end < files.size() && filePlace(files.at(end)) == place)
                ++end;
            beginInsertRows({}, folders + place, folders + place + int(end - i) - 1);
            m_shown.insert(place, end - i, 0);
            std::copy(files.cbegin() + i, files.cbegin() + end, m_shown.begin() + place);
            endInsertRows();
            i = end;
        }
    }

    // The icon a file manager shows for a file of its type (the theme's icon of the type, else
    // of its group, else the plain file's), made once per type.
    QIcon fileIcon(const QStringList &typeIcons) const
    {
        if (typeIcons.isEmpty())
            return m_fileIcon;
        auto known = m_icons.constFind(typeIcons.first());
        if (known == m_icons.cend()) {
            known = m_icons.insert(typeIcons.first(),
                QIcon::fromTheme(typeIcons.first(), QIcon::fromTheme(typeIcons.value(1), m_fileIcon)));
        }
        return *known;
    }

    QIcon m_folderIcon;
    QIcon m_fileIcon;
    QList<Row> m_folders; // in the list's order
    QList<Row> m_files; // every file listed, in name order
    QList<int> m_shown; // the files shown: indices into m_files, in the list's order
    int m_sortColumn = NameColumn;
    Qt::SortOrder m_order = Qt::AscendingOrder;
    QDateTime m_now;
    std::function<bool(const QString &)> m_showsFile = [](const QString &) { return false; };
    mutable QHash<QString, QIcon> m_icons; // per type's icon name
};


QString FolderChooser::readingText()
{
    return QStringLiteral("Reading …");
}

QString FolderChooser::notAnsweringText()
{
    return QStringLiteral("This folder does not answer.");
}

QString FolderChooser::notWritableText(const QString &folder, const QString &reason)
{
    return QStringLiteral("The folder “") + visibleName(folder) + QStringLiteral("” cannot be written: ") + reason
        + u'.';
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
    , m_list(new QTreeView(this))
    , m_places(new QListWidget(this))
    , m_status(new QLabel(this))
    , m_up(new QPushButton(QStringLiteral("Up"), this))
    , m_newFolder(new QPushButton(QStringLiteral("New Folder"), this))
{
    setWindowTitle(request.title.isEmpty() ? defaultTitle : request.title);
    // The icons are the toolkit's own for a folder and a file, never one read from the entry.
    const QFileIconProvider icons;
    m_folderIcon = icons.icon(QAbstractFileIconProvider::Folder);
    m_rows = new ChooserRows(this, m_folderIcon, icons.icon(QAbstractFileIconProvider::File));
    m_list->setModel(m_rows);
    // The entries' names are shown as every name from outside is (the cells keep them).
    m_list->setItemDelegate(new ShownTextDelegate(m_list));
    // Rows of one height: a long folder's rows are never measured one by one, nor are the
    // columns measured for their texts.
    m_list->setUniformRowHeights(true);
    m_list->setRootIsDecorated(false);
    m_list->setItemsExpandable(false);
    m_list->setAllColumnsShowFocus(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->header()->setSortIndicator(g_sortColumn, g_sortOrder);
    m_list->setSortingEnabled(true);
    connect(m_list->header(), &QHeaderView::sortIndicatorChanged, this, [](int column, Qt::SortOrder order) {
        g_sortColumn = column;
        g_sortOrder = order;
    });
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(QHeaderView::Interactive);
    m_list->header()->setSectionResizeMode(ChooserRows::NameColumn, QHeaderView::Stretch);
    const int digit = fontMetrics().horizontalAdvance(u'0');
    m_list->header()->resizeSection(ChooserRows::SizeColumn, digit * 11);
    m_list->header()->resizeSection(ChooserRows::TypeColumn, digit * 16);
    m_list->header()->resizeSection(ChooserRows::DateColumn, digit * 20);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_up->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
    m_newFolder->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));

    auto *buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(request.acceptLabel.isEmpty() ? defaultAccept : request.acceptLabel,
        QDialogButtonBox::AcceptRole);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    m_ok->setDefault(true);

    auto *pathLabel = new QLabel(QStringLiteral("Folder:"), this);
    pathLabel->setBuddy(m_path);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_rows->setFileFilter([this](const QString &name) { return showsFile(name); });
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
    resize(fontMetrics().averageCharWidth() * 120, fontMetrics().height() * 26);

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
    connect(newFolder, &QAction::triggered, this, &FolderChooser::startNewFolder);

    // The folders' keys, as the desktop's file managers have them.
    const auto addKey = [this](const QKeySequence &key, void (FolderChooser::*go)()) {
        auto *action = new QAction(this);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        connect(action, &QAction::triggered, this, go);
    };
    addKey(QKeySequence(Qt::ALT | Qt::Key_Up), &FolderChooser::goUp);
    addKey(QKeySequence(Qt::ALT | Qt::Key_Left), &FolderChooser::goBack);
    addKey(QKeySequence(Qt::ALT | Qt::Key_Right), &FolderChooser::goForward);
    m_hiddenAction = new QAction(QStringLiteral("Show Hidden Files"), this);
    m_hiddenAction->setCheckable(true);
    m_hiddenAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    m_hiddenAction->setShortcutContext(Qt::WindowShortcut);
    addAction(m_hiddenAction);
    connect(m_hiddenAction, &QAction::toggled, this, &FolderChooser::setShowHidden);
    m_newFolderAction = newFolder;
    newFolder->setText(QStringLiteral("New Folder"));
    connect(m_list, &QWidget::customContextMenuRequested, this, &FolderChooser::showContextMenu);

    // A typed path is completed from the folders of the folder it lies in, listed off this
    // thread as the folder shown is.
    m_pathCompletion = new PathCompleter(
        m_path, [this](const QString &prefix) { return absolute(prefix); },
        [](const FolderEntry &entry) { return entry.isFolder; },
        [this] { takeTypedFolder(m_mode == Dialogs::FileMode::Folder); });
    m_completions.append(m_pathCompletion);
    connect(m_newFolder, &QPushButton::clicked, this, &FolderChooser::startNewFolder);
    connect(m_list->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
        [this](QWidget *, QAbstractItemDelegate::EndEditHint hint) {
            if (m_newRow) {
                const QModelIndex row = *std::exchange(m_newRow, nullptr);
                newFolderNamed(row, hint != QAbstractItemDelegate::RevertModelCache);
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
        const QSignalBlocker block(m_list->selectionModel());
        m_list->clearSelection();
    });
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        [this] { selected(selectedRow()); });
    connect(m_list, &QTreeView::doubleClicked, this, &FolderChooser::activate);
    connect(m_places, &QListWidget::itemClicked, this,
        [this](QListWidgetItem *item) { openFolder(item->data(kPathRole).toString()); });

    // Whether the folder can be written is known from the listing's thread.
    connect(m_lister, &FolderLister::opened, this, [this] { takeWriteRefusal(m_lister->writeRefusal()); });
    connect(m_lister, &FolderLister::entriesFound, this, &FolderChooser::onEntries);
    connect(m_lister, &FolderLister::finished, this, &FolderChooser::answered);
    connect(m_lister, &FolderLister::cannotOpen, this, [this](const QString &reason) {
        answered();
        say(QStringLiteral("This folder cannot be opened. ") + reason);
    });

    askPlaces();

    QString first = request.folder;
    if (first.isEmpty())
        first = g_lastFolder.isEmpty() ? QDir::homePath() : g_lastFolder;
    openFolder(first);
    m_path->setFocus();
}

FolderChooser::~FolderChooser() = default;

void FolderChooser::askPlaces()
{
    // The places, each shown once the file system has said that it is a folder. Where the
    // desktop's folders are is read from the user's settings, so on the question's thread too.
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = QDir::home().dirName();
    const QFileIconProvider icons;
    const QIcon home = QIcon::fromTheme(QStringLiteral("user-home"), style()->standardIcon(QStyle::SP_DirHomeIcon));
    const QIcon desktop = QIcon::fromTheme(QStringLiteral("user-desktop"), style()->standardIcon(QStyle::SP_DesktopIcon));
    const QIcon documents = QIcon::fromTheme(QStringLiteral("folder-documents"), m_folderIcon);
    const auto fixed = [](const QString &path) { return std::function<QString()>([path] { return path; }); };
    const QList<std::tuple<QString, std::function<QString()>, QIcon>> places {
        { QStringLiteral("Home"), fixed(QDir::homePath()), home },
        { QStringLiteral("Desktop"), [] { return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation); },
            desktop },
        { QStringLiteral("Documents"), [] { return folders::documentsFolder(); }, documents },
        { QStringLiteral("Marlow2"), [] { return folders::workFolder(); }, m_folderIcon },
        { QStringLiteral("/media"), fixed(QStringLiteral("/media")), m_folderIcon },
        { QStringLiteral("/run/media/") + user, fixed(QStringLiteral("/run/media/") + user), m_folderIcon },
        { QStringLiteral("/mnt"), fixed(QStringLiteral("/mnt")), m_folderIcon },
        { QStringLiteral("/"), fixed(QStringLiteral("/")), icons.icon(QAbstractFileIconProvider::Drive) },
    };
    for (int i = 0; i < places.size(); ++i) {
        const auto &[text, where, icon] = places.at(i);
        m_placeQuestions.push_back(askMedium(
            this,
            [where = where] {
                const QString path = where();
                return !path.isEmpty() && QFileInfo(path).isDir() ? QDir::cleanPath(path) : QString();
            },
            [i, text = text, icon = icon](FolderChooser *chooser, const QString &path) {
                // A desktop folder that is the home folder itself is no place of its own.
                if (!path.isEmpty() && (i == 0 || path != QDir::cleanPath(QDir::homePath())))
                    chooser->addPlace(i, text, path, icon);
            }));
        if (!m_placeQuestions.back()->wanted()) {
            // No thread could be made: the place is not looked for, and the chooser says so.
            m_placeQuestions.pop_back();
            say(mediumThreadRefusedText());
        }
    }
}

void FolderChooser::dropAll()
{
    endQuestion();
    m_placeQuestions.clear();
    m_lister->cancel();
    for (PathCompleter *completion : std::as_const(m_completions))
        completion->cancel();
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

QString FolderChooser::nameOf(const QModelIndex &row)
{
    return row.data(Qt::DisplayRole).toString();
}

QString FolderChooser::pathOf(const QModelIndex &row)
{
    return row.data(kPathRole).toString();
}

bool FolderChooser::isFolderRow(const QModelIndex &row)
{
    return row.data(kFolderRole).toBool();
}

QModelIndex FolderChooser::selectedRow() const
{
    const QModelIndexList rows = m_list->selectionModel()->selectedRows();
    return rows.isEmpty() ? QModelIndex() : rows.first();
}

QString FolderChooser::parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

void FolderChooser::openFolder(const QString &folder)
{
    const QString target = absolute(folder);
    if (!m_folder.isEmpty() && target != m_folder) {
        m_back.append(m_folder);
        m_forward.clear();
    }
    showFolder(target);
}

void FolderChooser::goBack()
{
    if (m_back.isEmpty())
        return;
    m_forward.append(m_folder);
    showFolder(m_back.takeLast());
}

void FolderChooser::goForward()
{
    if (m_forward.isEmpty())
        return;
    m_back.append(m_folder);
    showFolder(m_forward.takeLast());
}

bool FolderChooser::showsHidden() const
{
    return m_lister->withHidden();
}

void FolderChooser::setShowHidden(bool show)
{
    if (show == showsHidden())
        return;
    {
        const QSignalBlocker block(m_hiddenAction);
        m_hiddenAction->setChecked(show);
    }
    m_lister->setWithHidden(show);
    for (PathCompleter *completion : std::as_const(m_completions))
        completion->setWithHidden(show);
    showFolder(m_folder);
}

void FolderChooser::showContextMenu(const QPoint &at)
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(m_hiddenAction);
    menu->addSeparator();
    menu->addAction(m_newFolderAction);
    // Shown without waiting for it: the chooser goes on answering.
    menu->popup(m_list->viewport()->mapToGlobal(at));
}

QCompleter *FolderChooser::pathCompleter() const
{
    return m_pathCompletion->completer();
}

PathCompleter *FolderChooser::completeNames(QLineEdit *line, std::function<void()> returned)
{
    auto *completion = new PathCompleter(
        line, [this](const QString &prefix) { return absolute(prefix); },
        [this](const FolderEntry &entry) { return entry.isFolder || showsFile(entry.name); }, std::move(returned));
    completion->setWithHidden(showsHidden());
    m_completions.append(completion);
    return completion;
}

void FolderChooser::showFolder(const QString &folder)
{
    m_folder = folder;
    endQuestion(); // a question about the folder left gives way
    m_newRow.reset();
    m_madeHere.clear();
    takeWriteRefusal(QString()); // said once the folder is listed
    {
        const QSignalBlocker block(m_list->selectionModel());
        m_rows->clear();
        m_rows->setNow(Clock::instance().now());
    }
    m_path->setText(m_folder);
    m_up->setEnabled(m_folder != QLatin1String("/"));
    highlightPlace();
    m_lister->start(m_folder);
    waiting();
    selected({});
}

void FolderChooser::goUp()
{
    if (m_folder != QLatin1String("/"))
        openFolder(parentOf(m_folder));
}

void FolderChooser::activate(const QModelIndex &row)
{
    if (pathOf(row).isEmpty())
        return;
    if (isFolderRow(row))
        openFolder(pathOf(row));
    else
        fileActivated(row);
}

void FolderChooser::accepting()
{
    // A selected sub-folder is chosen; else what the folder line names.
    const QModelIndex row = selectedRow();
    if (m_mode == Dialogs::FileMode::Folder && isFolderRow(row) && !pathOf(row).isEmpty())
        takeFolder(pathOf(row), true);
    else
        takeTypedFolder(true);
}

void FolderChooser::fileActivated(const QModelIndex &) { }

void FolderChooser::selected(const QModelIndex &) { }

void FolderChooser::takeTypedFolder(bool choose)
{
    takeFolder(absolute(m_path->text()), choose);
}

void FolderChooser::takeFolder(const QString &target, bool choose)
{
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
        say(m_folderNote);
}

void FolderChooser::takeWriteRefusal(const QString &reason)
{
    // Nothing can be made here: New Folder is disabled, its tip and the status line say why.
    m_folderNote = reason.isEmpty() ? QString() : notWritableText(m_folder, reason);
    m_newFolderAction->setEnabled(reason.isEmpty());
    m_newFolder->setEnabled(reason.isEmpty());
    m_newFolder->setToolTip(reason.isEmpty() ? QStringLiteral("New Folder (Ctrl+Shift+N)") : m_folderNote);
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
    m_rows->setFileFilter([this](const QString &name) { return showsFile(name); });
    // The names completed are those shown.
    for (PathCompleter *completion : std::as_const(m_completions))
        completion->forget();
}

void FolderChooser::onEntries(const QList<FolderEntry> &entries)
{
    const QSignalBlocker block(m_list->selectionModel());
    // A folder made here meanwhile is listed already.
    m_rows->add(entries, m_mode != Dialogs::FileMode::Folder,
        [this](const QString &name) { return m_madeHere.contains(name); });
}

void FolderChooser::startNewFolder()
{
    if (m_newRow)
        return;
    if (!m_folderNote.isEmpty()) {
        say(m_folderNote);
        return;
    }
    QString name = QStringLiteral("New Folder");
    for (int n = 2; m_rows->hasName(name); ++n)
        name = QStringLiteral("New Folder ") + QString::number(n);
    QModelIndex row;
    {
        const QSignalBlocker block(m_list->selectionModel());
        row = m_rows->addFolder(name, QString());
        m_list->clearSelection();
    }
    m_newRow = std::make_unique<QPersistentModelIndex>(row);
    m_list->setFocus();
    m_list->scrollTo(row);
    m_list->edit(row);
}

void FolderChooser::newFolderNamed(const QModelIndex &row, bool given)
{
    const QString name = nameOf(row);
    if (!given || name.isEmpty()) {
        removeNewRow(row);
        return;
    }
    if (name.contains(u'/') || name == QLatin1String(".") || name == QLatin1String("..")) {
        removeNewRow(row);
        say(QStringLiteral("The folder “") + name
            + QStringLiteral("” cannot be made: a folder's name cannot be “.” or “..” or hold “/”."));
        return;
    }
    m_rows->placeFolder(row);
    const QString path = (m_folder == QLatin1String("/") ? QString() : m_folder) + u'/' + name;
    ask(
        m_folder, [path] { return makeFolder(path); },
        [this, name, path](const QString &reason) {
            const QModelIndex made = m_rows->unmadeFolder(name);
            if (!reason.isEmpty()) {
                removeNewRow(made);
                say(QStringLiteral("The folder “") + name + QStringLiteral("” cannot be made: ") + reason
                    + u'.');
                return;
            }
            m_madeHere.append(name);
            if (!made.isValid())
                return;
            m_rows->setPath(made, path);
            m_list->setCurrentIndex(made);
            m_list->scrollTo(made);
        });
}

void FolderChooser::removeNewRow(const QModelIndex &row)
{
    // No other row is selected in its stead: the line shows the folder shown again.
    {
        const QSignalBlocker block(m_list->selectionModel());
        if (row.isValid())
            m_rows->removeFolder(row);
        m_list->clearSelection();
        m_list->setCurrentIndex({});
    }
    selected({});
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
        if (const QModelIndex row = selectedRow(); row.isValid())
            activate(row);
        else
            accepting(); // nothing selected: Return is Choose
        return true;
    }
    if (watched == m_list && key == Qt::Key_Backspace) {
        goUp();
        return true;
    }
    if (watched == m_list && (key == Qt::Key_Down || key == Qt::Key_Up) && press->modifiers() == Qt::NoModifier
        && !selectedRow().isValid()) {
        // Nothing selected yet: the first arrow selects the row the list stands on (the first
        // row when the list got the focus), never the one after it.
        const QModelIndex current = m_list->currentIndex();
        const QModelIndex row = current.isValid() ? current : m_rows->rowIndex(0);
        if (row.isValid())
            m_list->setCurrentIndex(row);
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
