#pragma once

// Runs the media information tool (Debian's "mediainfo") on one file and hands back its
// report. The path goes to the tool unchanged as its one argument; no shell is involved.
// One run at a time: a new request ends the run in progress, whose report is then never
// delivered, so a report always belongs to the path it is delivered with. A tool that
// does not end within the time-out is ended and the run fails.

#include "core/mediumtask.h"

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>

namespace marlow2::media {

class MediaInfoRunner : public QObject
{
    Q_OBJECT
public:
    explicit MediaInfoRunner(QObject *parent = nullptr);
    ~MediaInfoRunner() override;

    // The tool to run: "mediainfo" found on PATH unless set (tests set a script).
    void setProgram(const QString &program) { m_program = program; }
    QString program() const;

    // Longest run before the tool is ended (milliseconds; 20 s unless set).
    void setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }

    // Largest report accepted (bytes); a longer output ends the run as failed.
    void setMaxReportSize(qint64 bytes) { m_maxReport = bytes; }

    // Starts the tool on path, ending a run in progress. Only absolute paths are run (a
    // relative path could be taken for an option); any other path fails.
    void request(const QString &path);

    // Ends a run in progress without delivering anything.
    void cancel();

    bool isRunning() const { return m_process != nullptr; }
    QString currentPath() const { return m_path; }

Q_SIGNALS:
    // The tool ended on its own: its standard output, whatever its exit code.
    void reportReady(const QString &path, const QByteArray &report);
    // The tool could not be started, crashed, ran too long or wrote too much; or the path
    // cannot be run.
    void failed(const QString &path, const QString &reason);

private:
    void onFinished(int exitCode, QProcess::ExitStatus status);
    void onError(QProcess::ProcessError error);
    void onOutput();
    void onTimeout();
    void fail(const QString &reason);
    void discardProcess();

    QString m_program;
    int m_timeoutMs = 20000;
    qint64 m_maxReport = qint64(16) << 20;
    QProcess *m_process = nullptr;
    QString m_path;
    QByteArray m_output;
    QTimer m_timer;
    TaskHandle<MediumTask<MediaInfoRunner>> m_refusal; // a path refused, told from the event loop
};

} // namespace marlow2::media
