#include "media/movieengine.h"

#include "ui/modules.h"

namespace marlow2 {

MovieEngine *createMovieEngine()
{
    using Create = MovieEngine *(*)();
    const auto create
        = reinterpret_cast<Create>(modules::function("marlow2_movie", "marlow2_createMovieEngine"));
    return create ? create() : nullptr;
}

} // namespace marlow2
