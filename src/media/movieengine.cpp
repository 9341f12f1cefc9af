#include "media/movieengine.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QStringList>

namespace marlow2 {

MovieEngine *createMovieEngine()
{
    using Create = MovieEngine *(*)();
    // The module sits beside the program, or where the build made it. Loaded once.
    static const Create create = []() -> Create {
        const QStringList folders { QCoreApplication::applicationDirPath(),
            QStringLiteral(MARLOW2_MODULE_DIR) };
        QString errors;
        for (const QString &folder : folders) {
            QLibrary module(folder + QStringLiteral("/marlow2_movie"));
            if (const auto made = reinterpret_cast<Create>(module.resolve("marlow2_createMovieEngine")))
                return made;
            errors += QLatin1Char('\n') + module.errorString();
        }
        qWarning("The movie preview has no multimedia module:%s", qPrintable(errors));
        return nullptr;
    }();
    return create ? create() : nullptr;
}

} // namespace marlow2
