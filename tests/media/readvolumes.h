#pragma once

// The mounted volumes as the program reads them (media::VolumeReader), from the event loop.

#include "media/places.h"

#include <QList>
#include <QTest>

namespace marlow2::test {

// The volumes that answered within the reader's wait, in the system's order.
inline QList<media::Volume> readVolumes()
{
    media::VolumeReader reader;
    QList<media::Volume> volumes;
    bool read = false;
    QObject::connect(&reader, &media::VolumeReader::volumesRead, [&](const QList<media::Volume> &answered) {
        volumes = answered;
        read = true;
    });
    reader.start();
    if (!QTest::qWaitFor([&] { return read; }, 10000))
        return {};
    volumes.removeIf([](const media::Volume &volume) { return !volume.answering; });
    return volumes;
}

} // namespace marlow2::test
