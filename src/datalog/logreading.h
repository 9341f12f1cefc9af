#pragma once

// LogReading: the Datalog Reader's reading of a log, one at a time, on a thread of its own (a
// MediumTask), as the card or share the log lies on may be slow or not answer at all: the
// window goes on meanwhile, and nothing waits for that thread, the program's end included. A
// new reading, or a cancel, drops the one before: its answer never comes, and its reading
// stops at its next look. The page shows what was read.

#include "core/mediumtask.h"
#include "datalog/logreaders.h"
#include "datalog/playstats.h"

#include <QObject>
#include <QString>

#include <functional>

namespace marlow2 {

class LogReading : public QObject
{
    Q_OBJECT
public:
    // What a reading gives: the log with its play statistics (a play datalog's), or that a
    // folder stood at the path and was passed over.
    struct Result
    {
        datalog::ReadLog read;
        datalog::PlayStatistics plays;
        bool folder = false;
    };
    using Done = std::function<void(Result &result)>;

    explicit LogReading(QObject *parent);
    ~LogReading() override;

    // Reads the log at path as kind (the reading before is dropped); done takes the result from
    // the event loop, once the reading is over. passFolder: a folder at the path is passed over
    // (result.folder) rather than read. False, with nothing read, when no thread could be made.
    bool start(const QString &path, datalog::LogKind kind, bool passFolder, Done done);
    // The reading under way is dropped.
    void cancel();
    bool isReading() const { return static_cast<bool>(m_reading); }
    // The absolute path of the log being read ("" when none).
    QString path() const;
    // The readings of every page whose thread has not yet handed its log over (or given up).
    static int atWork();
    // Called on the reading's thread before a log is read there (tests hold the reading).
    void setHook(std::function<void()> hook) { m_hook = std::move(hook); }

private:
    struct Reading;
    TaskHandle<Reading> m_reading;
    std::function<void()> m_hook;
};

} // namespace marlow2
