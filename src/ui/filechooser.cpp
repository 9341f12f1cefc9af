#include "ui/filechooser.h"

#include "core/folderlister.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTreeView>
#include <QPointer>
#include <QPushButton>

#include <algorithm>

namespace marlow2 {

namespace {

// The entries of a filter: "Play List Files (*.pll *.PLL)" gives one, its text and its
// patterns; several are joined by ";;". No filter: all files.
QList<std::pair<QString, QStringList>> filterEntries(const QString &filter)
{
    static const QRegularExpression patternsAtEnd(QStringLiteral("\\(([^()]*)\\)\\s*$"));
    QList<std::pair<QString, QStringList>> entries;
    for (const QString &entry : filter.split(QStringLiteral(";;"), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = patternsAtEnd.match(entry);
        const QString patterns = m.hasMatch() ? m.captured(1) : entry;
        entries.append({ entry.trimmed(), patterns.split(u' ', Qt::SkipEmptyParts) });
    }
    // Every file can be shown, whatever the type asked for.
    const bool allFiles = std::any_of(
        entries.cbegin(), entries.cend(), [](const auto &entry) { return entry.second.contains(QStringLiteral("*")); });
    if (!allFiles)
        entries.append({ QStringLiteral("All Files (*)"), { QStringLiteral("*") } });
    return entries;
}

// The extensions that patterns name, without their dots: "*.pll" gives pll.
QStringList extensionsOf(const QStringList &patterns)
{
    static const QRegularExpression extension(QStringLiteral("^\\*\\.(\\w+)$"));
    QStringList extensions;
    for (const QString &pattern : patterns) {
        const QRegularExpressionMatch m = extension.match(pattern);
        if (m.hasMatch())
            extensions.append(m.captured(1));
    }
    return extensions;
}

bool hasExtension(const QString &path, const QStringList &extensions)
{
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    for (const QString &extension : extensions) {
        if (name.endsWith(u'.' + extension, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool isNavigation(QString typed)
{
    while (typed.size() > 1 && typed.endsWith(u'/'))
        typed.chop(1);
    return typed == QLatin1String(".") || typed == QLatin1String("..");
}

// What the file system says about a name typed (asked on a thread of its own).
struct Found
{
    QString target; // the file to open or write
    bool folder = false; // the path typed is a folder
    bool document = false; // ... that is a document of its own (FileRequest::documentFolder)
    bool targetFolder = false; // the file to open or write is a folder
    bool targetFile = false; // ... is there
    bool parentThere = false; // its folder is there
    QString notWritable; // Save: why the folder written into cannot be written (empty: it can)
};

} // namespace

FileChooser::FileChooser(QWidget *parent, Dialogs::FileMode mode, const Dialogs::FileRequest &request)
    : FolderChooser(parent, request, mode,
        mode == Dialogs::FileMode::Save ? QStringLiteral("Save As") : QStringLiteral("Open"),
        mode == Dialogs::FileMode::Save ? QStringLiteral("Save") : QStringLiteral("Open"))
    , m_name(new QLineEdit(this))
    , m_types(new QComboBox(this))
    , m_documentFolder(mode == Dialogs::FileMode::Save ? request.documentFolder : nullptr)
    , m_nameRefusal(mode == Dialogs::FileMode::Save ? request.nameRefusal : nullptr)
{
    auto *nameLabel = new QLabel(QStringLiteral("File name:"), this);
    nameLabel->setBuddy(m_name);
    auto *typeLabel = new QLabel(QStringLiteral("Files of type:"), this);
    typeLabel->setBuddy(m_types);
    grid()->addWidget(nameLabel, 2, 0);
    grid()->addWidget(m_name, 2, 1, 1, 4);
    grid()->addWidget(typeLabel, 3, 0);
    grid()->addWidget(m_types, 3, 1, 1, 4);
    setTabOrder(folderList(), m_name);
    setTabOrder(m_name, m_types);
    setTabOrder(m_types, okButton());

    for (const auto &[text, patterns] : filterEntries(request.filter)) {
        m_types->addItem(text);
        m_typePatterns.append(patterns);
    }
    connect(m_types, &QComboBox::currentIndexChanged, this, &FileChooser::typeChosen);
    typeChosen(0);

    // Names and paths typed are completed as on the folder line, with the files shown too.
    completeNames(m_name, [this] { accepting(); });
    m_name->installEventFilter(this);
    if (mode == Dialogs::FileMode::Save) {
        m_name->setText(request.suggestedName);
        m_name->selectAll();
    }
    m_name->setFocus();
}

QString FileChooser::replaceQuestion(const QString &name)
{
    return name + QStringLiteral(" already exists.\nDo you want to replace it?");
}

void FileChooser::typeChosen(int index)
{
    QList<QRegularExpression> expressions;
    for (const QString &pattern : m_typePatterns.value(index))
        expressions.append(QRegularExpression(
            QRegularExpression::wildcardToRegularExpression(pattern), QRegularExpression::CaseInsensitiveOption));
    setFilePatterns(expressions);
}

void FileChooser::selected(const QModelIndex &row)
{
    if (row.isValid() && !isFolderRow(row) && !pathOf(row).isEmpty())
        m_name->setText(nameOf(row));
}

void FileChooser::fileActivated(const QModelIndex &row)
{
    m_name->setText(nameOf(row));
    accepting();
}

void FileChooser::accepting()
{
    const QString typed = m_name->text();
    if (typed.isEmpty()) {
        // Nothing typed: a selected folder is entered.
        const QModelIndex row = selectedRow();
        if (isFolderRow(row) && !pathOf(row).isEmpty())
            openFolder(pathOf(row));
        return;
    }
    if (isNavigation(typed)) {
        // "." and ".." name no file, not even a document kept as a folder: the chooser goes there.
        openFolder(absolute(typed));
        m_name->clear();
        return;
    }
    const bool save = mode() == Dialogs::FileMode::Save;
    const QString path = absolute(typed);
    QStringList extensions = extensionsOf(m_typePatterns.value(m_types->currentIndex()));
    if (hasExtension(path, extensions))
        extensions.clear();
    ask(
        parentOf(path),
        [path, save, extensions, document = m_documentFolder] {
            Found found;
            found.folder = QFileInfo(path).isDir();
            if (found.folder) {
                found.document = document && document(path);
                if (save && found.document)
                    found.notWritable = FolderLister::whyNotWritable(path);
                return found;
            }
            // A name without the type's extension takes its first one (Save: the file really
            // written, so that the question asks about it; Open: the one of the type's
            // extensions that is there, when the bare name is not).
            found.target = path;
            if (save && !extensions.isEmpty()) {
                found.target = path + u'.' + extensions.first();
            } else if (!save && !QFileInfo::exists(path)) {
                for (const QString &extension : extensions) {
                    if (QFileInfo::exists(path + u'.' + extension)) {
                        found.target = path + u'.' + extension;
                        break;
                    }
                }
            }
            const QFileInfo file(found.target);
            found.targetFolder = file.isDir();
            found.targetFile = !found.targetFolder && file.exists();
            found.parentThere = QFileInfo(parentOf(found.target)).isDir();
            if (save && found.parentThere && !found.targetFolder)
                found.notWritable = FolderLister::whyNotWritable(parentOf(found.target));
            return found;
        },
        [this, save, path](const Found &found) {
            const QString &target = found.target;
            const QString refusal = save && !found.folder && !found.targetFolder && m_nameRefusal
                ? m_nameRefusal(target.mid(target.lastIndexOf(u'/') + 1))
                : QString();
            if (!found.notWritable.isEmpty()) {
                // Said before the name is taken, naming the folder: the operator chooses another.
                say(notWritableText(found.document ? path : parentOf(target), found.notWritable));
            } else if (found.folder && save && found.document) {
                finish(path); // chosen as it stands
            } else if (found.folder || found.targetFolder) {
                openFolder(found.folder ? path : target);
                m_name->clear();
            } else if (!found.parentThere) {
                say(QStringLiteral("There is no folder “") + parentOf(target) + QStringLiteral("”."));
            } else if (!save) {
                if (found.targetFile)
                    finish(target);
                else
                    say(QStringLiteral("There is no file of that name."));
            } else if (!refusal.isEmpty()) {
                // Said here, so that the operator gives another name at once.
                say(refusal);
            } else if (found.targetFile && !m_documentFolder) {
                askReplace(target);
            } else {
                finish(target);
            }
        });
}

void FileChooser::askReplace(const QString &path)
{
    Dialogs::MessageRequest request;
    request.title = windowTitle();
    request.text = replaceQuestion(path.mid(path.lastIndexOf(u'/') + 1));
    request.icon = Dialogs::Icon::Caution;
    request.buttons = { QStringLiteral("Yes"), QStringLiteral("No") };
    request.defaultButton = 1;
    request.escapeButton = 1;
    QPointer<FileChooser> self(this);
    Dialogs::openMessage(this, request, [self, path](int pressed) {
        if (self && pressed == 0)
            self->finish(path);
    });
}

bool FileChooser::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_name && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            accepting();
            return true;
        }
    }
    return FolderChooser::eventFilter(watched, event);
}

} // namespace marlow2
