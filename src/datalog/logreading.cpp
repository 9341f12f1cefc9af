#include "datalog/logreading.h"

#include <QFileInfo>
#include <QScopeGuard>

#include <atomic>
#include <memory>

namespace marlow2 {

using namespace datalog;

namespace {
std::atomic<int> readingsAtWorkCount { 0 };
} // namespace

// A log being read: its absolute path too. A drop stops the reading at its next look at stop.
struct LogReading::Reading : MediumTask<LogReading>
{
    Reading(LogReading *owner, QString absolutePath)
        : MediumTask(owner)
        , path(std::move(absolutePath))
    { }
    const QString path;
    std::atomic<bool> stop { false };

protected:
    void onDropped() override { stop.store(true); }
};

LogReading::LogReading(QObject *parent)
    : QObject(parent)
{ }

LogReading::~LogReading() = default;

int LogReading::atWork()
{
    return readingsAtWorkCount.load();
}

void LogReading::cancel()
{
    m_reading.reset();
}

QString LogReading::path() const
{
    return m_reading ? m_reading->path : QString();
}

bool LogReading::start(const QString &path, LogKind kind, bool passFolder, Done done)
{
    m_reading = makeTask<Reading>(this, QFileInfo(path).absoluteFilePath());
    readingsAtWorkCount.fetch_add(1);
    auto work = [hook = m_hook, path, kind, passFolder, done = std::move(done)](Reading &reading) {
        const auto ended = qScopeGuard([] { readingsAtWorkCount.fetch_sub(1); });
        if (hook)
            hook();
        auto result = std::make_shared<Result>();
        if (passFolder && QFileInfo(path).isDir()) {
            result->folder = true;
        } else {
            result->read = readLogFile(path, kind, &reading.stop);
            if (kind == LogKind::Play && result->read.error == LogLoadError::None)
                result->plays = PlayStatistics(result->read.log);
        }
        if (reading.stop.load())
            return;
        // Handed over from the event loop; dropped there when a newer reading or a cancel came
        // meanwhile, or when the page is gone.
        reading.answer([result, done](LogReading *owner) {
            owner->m_reading.reset();
            done(*result);
        });
    };
    if (!startMediumTask(m_reading, std::move(work))) {
        readingsAtWorkCount.fetch_sub(1);
        m_reading.reset();
        return false;
    }
    return true;
}

} // namespace marlow2
