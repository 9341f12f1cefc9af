#pragma once

// The files and folders of this computer that the upload list takes (a drop) and sends (the
// Upload press), looked at on a medium thread: a share or card that does not answer holds
// that thread, never the window.

#include "core/sourcefile.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <mutex>

namespace marlow2 {

// What the upload needs to know of one item, asked of its medium.
struct DroppedItem
{
    QString path; // absolute
    QString name;
    QString date; // modification time as SQL date-time text
    bool folder = false; // a folder, not a link to one
    bool file = false;
    qint64 size = 0;
    QString refusal; // neither: why, as the rule of what is sent names it
    SourceJudgement fault; // neither: the judgement refusal says
};

// The path a look at local items is at, for the progress to name while it waits there.
struct LookingAt
{
    void set(const QString &at)
    {
        const std::lock_guard lock(mutex);
        path = at;
    }
    QString get()
    {
        const std::lock_guard lock(mutex);
        return path;
    }

    std::mutex mutex;
    QString path;
};

// How far an item is looked at: its kind, or also whether a file opens as it is opened to be
// sent (what the upload list's rows are checked by as the list takes them: a file that
// cannot be read is named as such there, never left to fail at the Upload).
enum class ItemLook { Kind, Opened };

// Looks at each path in turn (any thread); looking, when given, names the one looked at.
QList<DroppedItem> examineDrop(
    const QStringList &paths, LookingAt *looking = nullptr, ItemLook look = ItemLook::Kind);

} // namespace marlow2
