#include "ui/modules.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibrary>
#include <QStringList>

#include <mutex>

namespace marlow2::modules {

QFunctionPointer function(const char *name, const char *symbol)
{
    // Loaded modules stay loaded for the rest of the run (a QLibrary does not unload). Asked
    // from any thread (the movie module is loaded off the GUI thread before its first movie):
    // the table is shared under a lock, a module is loaded outside it (loading one twice at
    // once loads it once).
    static std::mutex lock;
    static QHash<QByteArray, QString> found; // the module's path; empty: not found
    const QByteArray module(name);
    std::unique_lock held(lock);
    if (!found.contains(module)) {
        held.unlock();
        QString path;
        const QStringList folders { QCoreApplication::applicationDirPath(),
            QStringLiteral(MARLOW2_MODULE_DIR) };
        QString errors;
        for (const QString &folder : folders) {
            QLibrary library(folder + QLatin1Char('/') + QString::fromLatin1(module));
            if (library.load()) {
                path = library.fileName();
                break;
            }
            errors += QLatin1Char('\n') + library.errorString();
        }
        held.lock();
        if (!found.contains(module)) {
            found.insert(module, path);
            if (path.isEmpty())
                qWarning("The module %s cannot be loaded:%s", name, qPrintable(errors));
        }
    }
    const QString path = found.value(module);
    held.unlock();
    return path.isEmpty() ? nullptr : QLibrary(path).resolve(symbol);
}

} // namespace marlow2::modules
