#pragma once

// Modules: parts of the program built as modules of their own (lib<name>.so), each linked
// with libraries that most runs never need, and loaded at their first use rather than with
// the program: the movie preview's multimedia player (media/movieengine.h) and printing
// (datalog/chartprinting.h). A module is looked for beside the program, then in the build
// folder that made it.

#include <QFunctionPointer>

namespace marlow2::modules {

// The function named symbol of the module name, which is loaded at the first call; null
// when the module or the function cannot be found (a warning says why, once per module).
QFunctionPointer function(const char *name, const char *symbol);

} // namespace marlow2::modules
