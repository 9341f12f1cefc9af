#include "datalog/folderscan.h"

#include <QFileInfo>
#include <QTimer>

#include <atomic>

namespace marlow2 {

using namespace datalog;

// A scan under way: what was asked too. A drop stops the walk at its next look at stop.
struct FolderScan::Scan : MediumTask<FolderScan>
{
    Scan(FolderScan *owner, std::shared_ptr<const Request> asked)
        : MediumTask(owner)
        , request(std::move(asked))
    { }
    const std::shared_ptr<const Request> request;
    std::atomic<bool> stop { false };

protected:
    void onDropped() override { stop.store(true); }
};

FolderScan::FolderScan(QObject *parent, Answer answer)
    : QObject(parent)
    , m_answer(std::move(answer))
{ }

FolderScan::~FolderScan() = default;

void FolderScan::drop()
{
    m_scan.reset();
}

std::shared_ptr<const FolderScan::Request> FolderScan::waited() const
{
    return m_scan ? m_scan->request : nullptr;
}

bool FolderScan::start(std::shared_ptr<const Request> request)
{
    // A scan asked for before this one is no longer wanted: its answer is dropped.
    drop();
    m_latest = request;
    m_scan = makeTask<Scan>(this, request);
    const bool started = startMediumTask(m_scan, [request](Scan &scan) {
        const bool found = !request->dropped || QFileInfo::exists(request->path);
        ScanResult result;
        if (found)
            result = scanLogFolder(request->folder, request->settings, &scan.stop);
        scan.answer([request, found, result = std::move(result)](FolderScan *owner) {
            owner->m_scan.reset();
            owner->m_answer(*request, found, result);
        });
    });
    if (!started) {
        // Nothing is listed, unless another folder was chosen, a filter changed or the page's
        // folder changed since.
        QTimer::singleShot(0, this, [this, request] {
            if (m_scan && m_latest == request) {
                m_scan.reset();
                m_answer(*request, true, ScanResult());
            }
        });
    }
    return started;
}

} // namespace marlow2
