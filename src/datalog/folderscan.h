#pragma once

// FolderScan: the Datalog Reader's walk of a folder of logs (datalog::scanLogFolder), one at
// a time, on a thread of its own (a MediumTask), as the card or share it lies on may be slow
// or not answer at all: nothing waits for that thread, the program's end included. A scan
// asked for drops the one before: its answer never comes, and its walk stops at its next
// item. The page lists what was found.

#include "core/mediumtask.h"
#include "datalog/logscan.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace marlow2 {

class FolderScan : public QObject
{
    Q_OBJECT
public:
    // A scan asked for: where and with which filters, and what its answer does.
    struct Request
    {
        QString path; // as given
        QString folder; // absolute, ending in '/'
        datalog::ScanSettings settings;
        // Dropped on the list: the folder opens once the scan has found the path there. A path
        // that is not there changes nothing: the scan this one replaced is asked again.
        bool dropped = false;
        std::shared_ptr<const Request> replaced;
    };
    // The answer of a scan: whether the path was there (a dropped path), and what was found.
    using Answer = std::function<void(const Request &request, bool found, const datalog::ScanResult &result)>;

    FolderScan(QObject *parent, Answer answer);
    ~FolderScan() override;

    // Walks the request's folder; the answer comes from the event loop, the scan over by then.
    // False when no thread could be made: the folder is not read, and the answer comes empty
    // once the event loop turns, unless another scan was asked meanwhile.
    bool start(std::shared_ptr<const Request> request);
    // The scan waited for is no longer wanted.
    void drop();
    bool isScanning() const { return static_cast<bool>(m_scan); }
    // What the scan waited for was asked (null when none is).
    std::shared_ptr<const Request> waited() const;
    // The scan asked for last (a scan asked while another's rows are listed takes over).
    const Request *latest() const { return m_latest.get(); }

private:
    struct Scan;
    Answer m_answer;
    TaskHandle<Scan> m_scan;
    std::shared_ptr<const Request> m_latest;
};

} // namespace marlow2
