#include "media/mediainforunner.h"

#include <QDir>
#include <QStandardPaths>

namespace marlow2::media {

MediaInfoRunner::MediaInfoRunner(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &MediaInfoRunner::onTimeout);
}

MediaInfoRunner::~MediaInfoRunner()
{
    // Ended tools still on their way out (and the current one) are ended here, so that no
    // process object is destroyed while its process runs. A tool that does not end when
    // killed (it waits on a medium that does not answer, where even a kill waits) is left
    // to the system with its object, which is never destroyed: destroying the object of a
    // running process waits for it.
    static auto *leftRunning = new QList<QProcess *>;
    m_process = nullptr;
    const auto processes = findChildren<QProcess *>();
    for (QProcess *process : processes) {
        disconnect(process, nullptr, this, nullptr);
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            if (!process->waitForFinished(100)) {
                process->setParent(nullptr);
                leftRunning->append(process);
                continue;
            }
        }
        delete process;
    }
}

QString MediaInfoRunner::program() const
{
    if (!m_program.isEmpty())
        return m_program;
    return QStandardPaths::findExecutable(QStringLiteral("mediainfo"));
}

void MediaInfoRunner::request(const QString &path)
{
    cancel();
    m_path = path;

    const QString tool = program();
    QString refusal;
    if (path.isEmpty() || !path.startsWith(QLatin1Char('/')))
        refusal = tr("The path is not absolute.");
    else if (tool.isEmpty())
        refusal = tr("The media information tool is missing.");
    if (!refusal.isEmpty()) {
        // Reported from the event loop, like every other outcome; a later request or a
        // cancel drops it.
        m_refusal = answerLater(
            this, [path, refusal](MediaInfoRunner *runner) { Q_EMIT runner->failed(path, refusal); });
        return;
    }

    m_output.clear();
    m_process = new QProcess(this);
    m_process->setProgram(tool);
    m_process->setArguments({ path });
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->setStandardErrorFile(QProcess::nullDevice());
    connect(m_process, &QProcess::readyReadStandardOutput, this, &MediaInfoRunner::onOutput);
    connect(m_process, &QProcess::finished, this, &MediaInfoRunner::onFinished);
    connect(m_process, &QProcess::errorOccurred, this, &MediaInfoRunner::onError);
    m_timer.start(m_timeoutMs);
    m_process->start(QIODevice::ReadOnly);
}

void MediaInfoRunner::cancel()
{
    m_refusal.reset();
    m_timer.stop();
    discardProcess();
    m_output.clear();
}

void MediaInfoRunner::discardProcess()
{
    if (!m_process)
        return;
    QProcess *process = m_process;
    m_process = nullptr;
    disconnect(process, nullptr, this, nullptr);
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    // The superseded tool is ended; its output goes nowhere. The object goes once the
    // process has ended, so Qt never destroys a running process.
    connect(process, &QProcess::finished, process, &QObject::deleteLater);
    process->kill();
}

void MediaInfoRunner::onOutput()
{
    if (!m_process)
        return;
    m_output += m_process->readAllStandardOutput();
    if (m_output.size() > m_maxReport)
        fail(tr("The report is too long."));
}

void MediaInfoRunner::onFinished(int exitCode, QProcess::ExitStatus status)
{
    Q_UNUSED(exitCode)
    if (!m_process)
        return;
    m_output += m_process->readAllStandardOutput();
    if (status != QProcess::NormalExit) {
        fail(tr("The media information tool stopped unexpectedly."));
        return;
    }
    if (m_output.size() > m_maxReport) {
        fail(tr("The report is too long."));
        return;
    }
    m_timer.stop();
    const QString path = m_path;
    const QByteArray report = m_output;
    m_output.clear();
    m_process->deleteLater();
    disconnect(m_process, nullptr, this, nullptr);
    m_process = nullptr;
    Q_EMIT reportReady(path, report);
}

void MediaInfoRunner::onError(QProcess::ProcessError error)
{
    if (error == QProcess::FailedToStart)
        fail(tr("The media information tool could not be started."));
}

void MediaInfoRunner::onTimeout()
{
    if (m_process)
        fail(tr("The media information tool did not answer in time."));
}

void MediaInfoRunner::fail(const QString &reason)
{
    const QString path = m_path;
    cancel();
    Q_EMIT failed(path, reason);
}

} // namespace marlow2::media
