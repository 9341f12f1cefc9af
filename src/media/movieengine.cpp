#include "media/movieengine.h"

#include "ui/modules.h"

namespace marlow2 {

namespace {
std::function<MovieEngine *()> &maker()
{
    static std::function<MovieEngine *()> current;
    return current;
}
} // namespace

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
