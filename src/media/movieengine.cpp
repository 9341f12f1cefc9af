#include "media/movieengine.h"

#include "core/mediumtask.h"
#include "ui/modules.h"

#include <QCoreApplication>
#include <QList>
#include <QPointer>

#include <utility>

namespace marlow2 {

namespace {
std::function<MovieEngine *()> &maker()
{
    static std::function<MovieEngine *()> current;
    return current;
}

// The preparation of the movie module (prepareMovieEngines()); lives on the GUI thread, a
// child of the application.
class Preparation : public QObject
{
public:
    using QObject::QObject;
    bool done = false;
    TaskHandle<MediumTask<Preparation>> task; // while it runs
    QList<std::pair<QPointer<QObject>, std::function<void(bool)>>> waiting;

    void finish(bool ready)
    {
        task.reset();
        done = ready;
        const auto told = std::exchange(waiting, {});
        for (const auto &[context, then] : told) {
            if (context)
                then(ready);
        }
    }
};

Preparation *preparation()
{
    static QPointer<Preparation> current;
    if (!current)
        current = new Preparation(QCoreApplication::instance());
    return current;
}

} // namespace

void prepareMovieEngines(QObject *context, std::function<void(bool)> then)
{
    Preparation *p = preparation();
    if (p->done) {
        QMetaObject::invokeMethod(
            context, [then = std::move(then)] { then(true); }, Qt::QueuedConnection);
        return;
    }
    p->waiting.append({ QPointer<QObject>(context), std::move(then) });
    if (p->task)
        return; // under way
    // The module's loading and its back end's start read the disk; a thread of its own is
    // not waited for, never joined.
    p->task = askMedium(
        p,
        [] {
            using Prepare = void (*)();
            if (const auto prepare = reinterpret_cast<Prepare>(
                    modules::function("marlow2_movie", "marlow2_prepareMovieBackEnd")))
                prepare();
            return true;
        },
        [](Preparation *done, bool) { done->finish(true); });
    if (!p->task->wanted()) {
        // No thread could be made: said from the event loop, as every answer, to those who
        // asked until now; the next call tries again.
        p->task.reset();
        for (const auto &[waiter, told] : std::exchange(p->waiting, {})) {
            if (waiter)
                QMetaObject::invokeMethod(
                    waiter, [told] { told(false); }, Qt::QueuedConnection);
        }
    }
}

bool movieEnginesPrepared()
{
    return preparation()->done;
}

MovieEngine *createModuleMovieEngine()
{
    using Create = MovieEngine *(*)();
    const auto create
        = reinterpret_cast<Create>(modules::function("marlow2_movie", "marlow2_createMovieEngine"));
    return create ? create() : nullptr;
}

MovieEngine *createMovieEngine()
{
    return maker() ? maker()() : createModuleMovieEngine();
}

void setMovieEngineMaker(std::function<MovieEngine *()> make)
{
    maker() = std::move(make);
}

} // namespace marlow2
