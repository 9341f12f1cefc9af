#include "ui/pathcompleter.h"

#include "core/folderlister.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringListModel>

#include <algorithm>

namespace marlow2 {

namespace {

// What goes before the name being typed: the text up to its last "/".
QString prefixOf(const QString &text)
{
    const qsizetype slash = text.lastIndexOf(u'/');
    return slash >= 0 ? text.left(slash + 1) : QString();
}

// "~" and "~name" name no folder to list yet.
bool homeWordOnly(const QString &text)
{
    return text.startsWith(u'~') && !text.contains(u'/');
}

} // namespace

PathCompleter::PathCompleter(QLineEdit *line, std::function<QString(const QString &)> folderOf,
    std::function<bool(const FolderEntry &)> offers, std::function<void()> returned)
    : QObject(line)
    , m_line(line)
    , m_folderOf(std::move(folderOf))
    , m_offers(std::move(offers))
    , m_returned(std::move(returned))
    , m_completions(new QStringListModel(this))
    , m_lister(new FolderLister(this))
{
    m_completer = new QCompleter(m_completions, this);
    m_completer->setCompletionMode(QCompleter::PopupCompletion);
    m_completer->setModelSorting(QCompleter::UnsortedModel);
    m_line->setCompleter(m_completer);
    // Installed after the completer's own: asked first.
    m_completer->popup()->installEventFilter(this);
    m_line->installEventFilter(this);
    connect(m_line, &QLineEdit::textEdited, this, &PathCompleter::typed);
    connect(m_lister, &FolderLister::entriesFound, this, &PathCompleter::onEntries);
    connect(m_lister, &FolderLister::finished, this, &PathCompleter::listingEnded);
    connect(m_lister, &FolderLister::cannotOpen, this, &PathCompleter::listingEnded);
}

void PathCompleter::setWithHidden(bool withHidden)
{
    m_lister->setWithHidden(withHidden);
    forget();
}

void PathCompleter::forget()
{
    m_folder.clear();
}

void PathCompleter::cancel()
{
    m_lister->cancel();
    m_tabWaits = false;
}

void PathCompleter::typed(const QString &text)
{
    m_typed = text;
    if (homeWordOnly(text))
        return; // nothing to complete yet
    const QString prefix = prefixOf(text);
    const QString folder = m_folderOf(prefix);
    if (folder == m_folder && prefix == m_prefix)
        return;
    m_folder = folder;
    m_prefix = prefix;
    m_folders.clear();
    m_completions->setStringList({});
    m_lister->start(folder);
}

void PathCompleter::onEntries(const QList<FolderEntry> &entries)
{
    QStringList names = m_completions->stringList();
    for (const FolderEntry &entry : entries) {
        if (!m_offers(entry))
            continue;
        names.append(m_prefix + entry.name);
        if (entry.isFolder)
            m_folders.insert(names.constLast());
    }
    m_completions->setStringList(names);
    if (typing() && !m_line->text().isEmpty()) {
        m_completer->setCompletionPrefix(m_line->text());
        m_completer->complete();
    }
}

void PathCompleter::listingEnded()
{
    if (!std::exchange(m_tabWaits, false))
        return;
    // The Tab is done now, unless the operator has typed on or gone elsewhere meanwhile.
    if (typing() && m_line->text() == m_tabText)
        completeShared();
}

bool PathCompleter::typing() const
{
    // The line is its window's focused control (also while the list of completions, a window
    // of its own, takes the keys in its stead), and no box is up over that window: a listing
    // that ends while a question is asked offers nothing, whose list would take the keys
    // meant for the question.
    const QWidget *window = m_line->window();
    const QWidget *modal = QApplication::activeModalWidget();
    return window->focusWidget() == m_line && (!modal || modal == window);
}

qsizetype PathCompleter::completionsOf(const QString &text) const
{
    const QStringList names = m_completions->stringList();
    return std::count_if(
        names.cbegin(), names.cend(), [&text](const QString &name) { return name.startsWith(text); });
}

bool PathCompleter::listedFor(const QString &text) const
{
    const QString prefix = prefixOf(text);
    return !m_folder.isEmpty() && prefix == m_prefix && m_folderOf(prefix) == m_folder && !m_lister->isRunning();
}

bool PathCompleter::tab()
{
    QAbstractItemView *popup = m_completer->popup();
    if (popup->isVisible() && popup->currentIndex().isValid()) {
        const QString taken = popup->currentIndex().data().toString();
        popup->hide();
        put(m_folders.contains(taken) ? taken + u'/' : taken);
        return true;
    }
    const QString text = m_line->text();
    if (text != m_typed) {
        // Not typed: a text the chooser put there (the folder shown, a file clicked, a name
        // proposed) is left as it is.
        m_tabWaits = false;
        return false;
    }
    if (text == QLatin1String("~")) {
        put(QStringLiteral("~/"));
        return true;
    }
    if (text.isEmpty() || homeWordOnly(text)) {
        m_tabWaits = false;
        return false;
    }
    if (!listedFor(text)) {
        if (std::exchange(m_tabWaits, false))
            return false; // a second Tab while the folder is listed goes on
        typed(text);
        m_tabWaits = true;
        m_tabText = text;
        return true;
    }
    m_tabWaits = false;
    if (completeShared())
        return true;
    // Nothing to add: while several completions are offered their list stays.
    if (completionsOf(text) > 1 && popup->isVisible())
        return true;
    popup->hide();
    return false;
}

bool PathCompleter::completeShared()
{
    const QString text = m_line->text();
    QString shared;
    int matches = 0;
    for (const QString &name : m_completions->stringList()) {
        if (!name.startsWith(text))
            continue;
        if (matches++ == 0) {
            shared = name;
            continue;
        }
        qsizetype same = text.size();
        while (same < shared.size() && same < name.size() && shared.at(same) == name.at(same))
            ++same;
        shared.truncate(same);
    }
    if (matches == 1 && m_folders.contains(shared))
        shared += u'/';
    if (shared.size() <= text.size())
        return false;
    put(shared);
    return true;
}

void PathCompleter::put(const QString &text)
{
    m_line->setText(text);
    // As if typed: the line's folder is listed when it is another, and what follows a typing
    // of the line follows.
    Q_EMIT m_line->textEdited(text);
    if (completionsOf(text) > 1 && typing()) {
        m_completer->setCompletionPrefix(text);
        m_completer->complete();
    } else {
        m_completer->popup()->hide();
    }
}

bool PathCompleter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto *press = static_cast<QKeyEvent *>(event);
    const bool tabKey = press->key() == Qt::Key_Tab && press->modifiers() == Qt::NoModifier;
    QAbstractItemView *popup = m_completer->popup();
    if (watched == m_line && tabKey)
        return tab();
    if (watched == popup && tabKey && tab())
        return true;
    if (watched == popup && (press->key() == Qt::Key_Return || press->key() == Qt::Key_Enter)
        && !popup->currentIndex().isValid()) {
        // Return while completions are offered and none is taken is Return on the line.
        popup->hide();
        m_returned();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace marlow2
