#pragma once

// StartupProfile: what the parts of start-up cost. Off unless switched on (the start-up
// benchmark does, before anything else): then each mark() records the milliseconds since
// the mark before it under the name of the part that just ended.

#include <QByteArray>
#include <QList>

#include <utility>

namespace marlow2::startupprofile {

void enable();
bool enabled();
// Records the time since the previous mark (or since enable()) under part.
void mark(const char *part);
// The parts recorded, in order, with their milliseconds.
QList<std::pair<QByteArray, double>> marks();

} // namespace marlow2::startupprofile
