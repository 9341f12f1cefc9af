#include "ui/modules.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibrary>
#include <QStringList>

namespace marlow2::modules {

QFunctionPointer function(const char *name, const char *symbol)
{
    // Loaded modules stay loaded for the rest of the run (a QLibrary does not unload).
    static QHash<QByteArray, QString> found; // the module's path; empty: not found
    const QByteArray module(name);
    if (!found.contains(module)) {
        const QStringList folders { QCoreApplication::applicationDirPath(),
            QStringLiteral(MARLOW2_MODULE_DIR) };
        QString errors;
        for (const QString &folder : folders) {
            QLibrary library(folder + QLatin1Char('/') + QString::fromLatin1(module));
            if (library.load()) {
                found.insert(module, library.fileName());
                break;
            }
            errors += QLatin1Char('\n') + library.errorString();
        }
        if (!found.contains(module)) {
            found.insert(module, QString());
            qWarning("The module %s cannot be loaded:%s", name, qPrintable(errors));
        }
    }
    const QString path = found.value(module);
    return path.isEmpty() ? nullptr : QLibrary(path).resolve(symbol);
}

} // namespace marlow2::modules
