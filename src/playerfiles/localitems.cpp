#include "playerfiles/localitems.h"

#include "core/sourcefile.h"

#include <QDateTime>
#include <QFileInfo>

#include <unistd.h>

namespace marlow2 {

QList<DroppedItem> examineDrop(const QStringList &paths, LookingAt *looking, ItemLook look)
{
    QList<DroppedItem> items;
    for (const QString &path : paths) {
        if (looking)
            looking->set(path);
        const QFileInfo info(path);
        DroppedItem item;
        item.path = info.absoluteFilePath();
        item.name = info.fileName();
        item.date = info.lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        item.folder = info.isDir() && !info.isSymLink();
        item.file = info.isFile();
        item.size = info.size();
        if (item.file && look == ItemLook::Opened) {
            // Opened as the deploy list's build opens a track's file, and as the upload will.
            item.fault = judgeSourceByOpening(item.path, EmptyFiles::Sent);
            item.file = item.fault.sendable();
        } else if (!item.folder && !item.file) {
            const SourceJudgement judged = judgeSourceAt(item.path, EmptyFiles::Sent);
            // a file there again since it was looked at: as it was then
            item.fault = judged.sendable() ? SourceJudgement { SourceFault::Missing } : judged;
        }
        if (!item.folder && !item.file)
            item.refusal = item.fault.reason();
        items.append(item);
    }
    return items;
}

} // namespace marlow2
