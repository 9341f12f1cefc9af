// The public class's run control: a run's start, cancel, abandon and end on the owner's
// thread, and the threads the run's own thread makes before any file starts.

#include "deploy/copyengine.h"

#include "core/targetfolder.h"
#include "core/threadstart.h"
#include "deploy/copyrun.h"
#include "deploy/copywriteback.h"

#include <future>
#include <vector>

namespace marlow2 {

bool CopyEngine::isTemporaryName(const QString &name)
{
    return marlow2::isTemporaryName(name);
}

QString CopyEngine::temporaryNameFor(const QString &finalPath, quint64 unique)
{
    return marlow2::temporaryNameFor(finalPath, unique);
}

CopyEngine::CopyEngine(QObject *parent)
    : QObject(parent)
    , m_calls(systemSyncCalls())
{
    qRegisterMetaType<marlow2::CopyResult>();
}

CopyEngine::~CopyEngine()
{
    // Neither the run nor the sync is waited for: a medium that does not answer holds their
    // threads alone.
    if (m_run)
        m_run->cancel();
}

int CopyEngine::copiedCount() const
{
    int n = 0;
    for (const CopyResult &r : m_results)
        n += r.status == CopyResult::Copied ? 1 : 0;
    return n;
}

bool CopyEngine::start(const QList<CopyJob> &jobs, StopRule rule)
{
    if (m_run)
        return false;
    m_results = QList<CopyResult>(jobs.size());
    m_run = makeTask<Run>(this,
        Run::Setup { jobs, rule, m_workers, m_chunk, m_opener, m_calls,
            m_written ? m_written : std::make_shared<WrittenThisRun>(), m_chosen });
    const bool started = startMediumTask(m_run, [](Run &run) {
        run.prepare();
        {
            WriteBack writeBack(run);
            // The run's helpers are its own: it joins them, and nothing joins it. Every thread
            // the run needs is made before any file starts: a run that cannot have one copies
            // nothing, each file failing for want of a thread.
            bool large = false;
            for (int i = 0; i < run.count(); ++i)
                large = large || run.size(i) > kSmallFile;
            bool made = !large || writeBack.start();
            std::promise<bool> allMade;
            const std::shared_future<bool> begin = allMade.get_future().share();
            std::vector<StartedThread> helpers;
            for (int n = 1; made && n < run.setup().workers && n < run.count(); ++n) {
                helpers.push_back(startThread(workerThread, [&run, &writeBack, begin] {
                    if (begin.get())
                        work(run, writeBack);
                }));
                made = static_cast<bool>(helpers.back());
            }
            allMade.set_value(made);
            if (made)
                work(run, writeBack);
            else
                run.refuse(mediumThreadRefusedReason());
            for (StartedThread &helper : helpers) {
                if (helper)
                    helper.join();
            }
            // What the workers left in the group, once the last of them has ended: one flush
            // for all of it, rather than one for the first worker to end and a file or two
            // synced alone for each of the others.
            std::vector<Written> rest = run.takeGroup();
            commitGroup(run, rest);
            writeBack.finishAll();
        }
        run.tell([run = &run](CopyEngine *engine) { engine->runEnded(run); });
    });
    if (!started) {
        // No thread: nothing was copied, each file says why, and the run ends as it would.
        m_run->refuse(mediumThreadRefusedReason());
        Run *run = m_run.get();
        QMetaObject::invokeMethod(this, [this, run] { runEnded(run); }, Qt::QueuedConnection);
    }
    return true;
}

void CopyEngine::cancel()
{
    if (m_run)
        m_run->cancel();
}

QList<int> CopyEngine::abandon()
{
    QList<int> naming;
    if (!m_run)
        return naming;
    const TaskHandle<Run> run = std::move(m_run);
    m_results = run->cancelNow(&naming);
    return naming;
}

void CopyEngine::runEnded(Run *run)
{
    if (m_run.get() != run)
        return;
    const TaskHandle<Run> ended = std::move(m_run);
    m_results = ended->results();
    Q_EMIT finished(ended->cancelled());
}

} // namespace marlow2
