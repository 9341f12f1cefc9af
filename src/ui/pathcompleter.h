#pragma once

// The completion of a line of the choosers (the folder line, the file name line): what is
// typed is completed from the entries of the folder it lies in, the folder that what goes
// before its last "/" names (a name alone: the folder shown). That folder is listed by a
// lister of the line's own, off the GUI thread as every folder of the choosers is, and only
// once for as long as the typing stays in it; the completions fill a list under the line as
// the lister hands them out.
//
// Tab on a text typed (not one the chooser put on the line) puts on the line what every
// completion of it begins with (the highlighted one of the list, when one is); a folder that
// is the only completion gets its "/" too, and the folder's own entries are offered next.
// With nothing to add, Tab goes on to the next control, but while several completions are
// offered it leaves their list shown. A Tab while the folder is still being listed waits for
// the listing's end (another Tab meanwhile goes on to the next control). Return on the list
// with none of it highlighted is the line's own Return.

#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

class QCompleter;
class QLineEdit;
class QStringListModel;

namespace marlow2 {

class FolderLister;
struct FolderEntry;

class PathCompleter : public QObject
{
    Q_OBJECT
public:
    // folderOf(typed): the absolute folder that typed, the part of the line up to its last
    // "/" (empty: none), names. offers(entry): whether an entry is a completion. returned():
    // Return on the list with none of it highlighted.
    PathCompleter(QLineEdit *line, std::function<QString(const QString &)> folderOf,
        std::function<bool(const FolderEntry &)> offers, std::function<void()> returned);

    QCompleter *completer() const { return m_completer; }
    FolderLister *lister() const { return m_lister; }

    // Hidden entries are offered too (not unless set); listed again at the next typing.
    void setWithHidden(bool withHidden);
    // What is offered has changed: the folder is listed again at the next typing.
    void forget();
    // Ends the listing in progress.
    void cancel();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The line was typed into (or completed): its folder is listed unless it is already.
    void typed(const QString &text);
    void onEntries(const QList<FolderEntry> &entries);
    void listingEnded();
    // Tab on the line or the list; false: Tab goes on to the next control.
    bool tab();
    // Puts on the line what the completions of its text share; false: nothing to add.
    bool completeShared();
    void put(const QString &text);
    // Whether the operator is on the line: it has the focus, or its completions are shown.
    bool typing() const;
    // How many completions text has.
    qsizetype completionsOf(const QString &text) const;
    // Whether the completions listed are those of text's folder, listed whole.
    bool listedFor(const QString &text) const;

    QLineEdit *m_line;
    std::function<QString(const QString &)> m_folderOf;
    std::function<bool(const FolderEntry &)> m_offers;
    std::function<void()> m_returned;
    QCompleter *m_completer = nullptr;
    QStringListModel *m_completions = nullptr;
    FolderLister *m_lister = nullptr;
    QSet<QString> m_folders; // the completions that are folders
    QString m_folder; // the folder m_completions lists
    QString m_prefix; // as typed: what goes before each name in m_completions
    QString m_typed; // the line's text as last typed (or completed)
    bool m_tabWaits = false; // a Tab waits for the listing's end
    QString m_tabText; // the line's text at that Tab
};

} // namespace marlow2
