// Feeds arbitrary bytes to the SCHEDULE.INI reader, in memory and as a file, and writes
// back what it read: the written file reads whole, without a fault, into the same tasks
// with every cell alike, and writes again byte for byte.

#include "fuzzkit.h"
#include "schedule/schedulefile.h"

using namespace marlow2;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::inputBytes(data, size);
    QStringList faults;
    const QList<ScheduleTask> tasks = parseScheduleFile(bytes, &faults);
    FUZZ_CHECK(tasks.size() <= MaxScheduleTasksRead);
    for (qsizetype i = 0; i < tasks.size(); ++i) {
        FUZZ_CHECK(isCompleteTask(tasks[i]));
        FUZZ_CHECK(tasks[i].number == QString::number(i + 1));
    }

    const QByteArray written = scheduleFileBytes(tasks);
    QStringList writtenFaults;
    const QList<ScheduleTask> back = parseScheduleFile(written, &writtenFaults);
    FUZZ_CHECK(writtenFaults.isEmpty());
    FUZZ_CHECK(back == tasks);
    FUZZ_CHECK(scheduleFileBytes(back) == written);

    // The file readers give what the bytes give.
    const QString path = fuzz::scratchFile(QString(ScheduleFileName), bytes);
    const ScheduleFileRead read = readScheduleFile(path);
    FUZZ_CHECK(read.status == ScheduleFileRead::Status::Read);
    FUZZ_CHECK(read.tasks == tasks && read.faults == faults);
    const std::optional<QList<ScheduleTask>> opened = openScheduleFile(path);
    FUZZ_CHECK(opened && *opened == tasks);

    // The write-back: the file saved over it reads back whole.
    FUZZ_CHECK(saveScheduleFile(path, tasks));
    const ScheduleFileRead reread = readScheduleFile(path);
    FUZZ_CHECK(reread.status == ScheduleFileRead::Status::Read && !reread.damaged());
    FUZZ_CHECK(reread.tasks == tasks);
    return 0;
}
