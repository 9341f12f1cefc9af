#include "schedule/schedulefile.h"
#include "core/mediumreading.h"

#include "core/bytes.h"
#include "core/inisection.h"
#include "core/safefile.h"
#include "core/sourcefile.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <utility>

namespace marlow2 {

namespace {

constexpr QLatin1String kCmdDisplayOn{"CMD:DISPLAY_ON"};
constexpr QLatin1String kCmdDisplayOff{"CMD:DISPLAY_OFF"};

bool equalsNoCase(const QString &a, QLatin1String b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool allAsciiDigits(QStringView text)
{
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// ---- Writing ----

QString actionValue(const QString &action)
{
    if (equalsNoCase(action, ScheduleText::DisplayOn))
        return kCmdDisplayOn;
    if (equalsNoCase(action, ScheduleText::DisplayOff))
        return kCmdDisplayOff;
    return action;
}

// YYMMDD of a real date YYYY-MM-DD.
QString shortDate(const QString &realDate)
{
    return realDate.mid(2, 2) + realDate.mid(5, 2) + realDate.mid(8, 2);
}

QString startTimeValue(const QString &time)
{
    const TimeFields fields = timeFieldsOfTask(time);
    return twoDigitTimeField(fields.hours, TimeField::Hours)
           + twoDigitTimeField(fields.minutes, TimeField::Minutes)
           + twoDigitTimeField(fields.seconds, TimeField::Seconds);
}

// ---- Reading ----

// One task as its lines are read; the row is built when the next ACTION line or the end
// of the file closes it, so that the order of the keys in a section does not matter.
struct PendingTask
{
    QString action;
    std::optional<TaskRecurrence> recurrence;
    QString parameterDay; // the day after "M" of a Monthly PARAMETER
    enum class DateKind { None, Daily, Monthly, Dated } dateKind = DateKind::None;
    QString monthDay;
    QDate date;
    QString time; // "hh : mm : ss"
    int ordinal = 0; // the task's place in the file, from 1
    bool hasDate = false;
    bool hasTime = false;
    bool hasParameter = false;
    bool unreadable = false; // a value of its lines could not be read
    bool inSection = false; // its ACTION line came after a task's header
    QList<qsizetype> unreadableFaults; // where the faults of those values stand
};

// Why a task's lines could not all be taken, as sentences of the reading's faults.
void taskFaults(const PendingTask &pending, QStringList &faults)
{
    QStringList missing;
    if (!pending.hasDate)
        missing << QStringLiteral("START_DATE");
    if (!pending.hasTime)
        missing << QStringLiteral("START_TIME");
    if (!pending.hasParameter)
        missing << QStringLiteral("PARAMETER");
    if (!missing.isEmpty())
        faults << QStringLiteral("Task %1 lacks its %2 line%3.")
                      .arg(pending.ordinal)
                      .arg(missing.join(QStringLiteral(", ")), missing.size() > 1 ? QStringLiteral("s") : QString());
}

std::optional<ScheduleTask> finishTask(const PendingTask &pending, int number)
{
    if (!pending.recurrence || pending.time.isEmpty())
        return std::nullopt;
    ScheduleTask task;
    task.number = QString::number(number);
    task.recurrence = recurrenceName(*pending.recurrence);
    task.time = pending.time;
    task.action = pending.action;
    switch (*pending.recurrence) {
    case TaskRecurrence::Once:
    case TaskRecurrence::Weekly:
        if (pending.dateKind != PendingTask::DateKind::Dated)
            return std::nullopt;
        task.dateText = DateToString(pending.date, *pending.recurrence);
        task.realDate = sqlDate(pending.date);
        break;
    case TaskRecurrence::Daily:
        task.dateText = ScheduleText::Day;
        break;
    case TaskRecurrence::Monthly:
        if (pending.dateKind == PendingTask::DateKind::Monthly)
            task.dateText = pending.monthDay;
        else if (monthDayFromText(pending.parameterDay))
            task.dateText = pending.parameterDay;
        else
            return std::nullopt;
        break;
    }
    return task;
}

// The action of an ACTION line's value; none when it names no playlist that can be used.
std::optional<QString> actionOfValue(const QString &value)
{
    if (equalsNoCase(value, kCmdDisplayOn))
        return QString(ScheduleText::DisplayOn);
    if (equalsNoCase(value, kCmdDisplayOff))
        return QString(ScheduleText::DisplayOff);
    if (isSafePlaylistName(value))
        return value;
    return std::nullopt;
}

// Each reader gives false when the value cannot be read (the task keeps what it had).
bool readStartDate(PendingTask &pending, const QString &value)
{
    if (equalsNoCase(value, QLatin1String("DLY"))) {
        pending.dateKind = PendingTask::DateKind::Daily;
        return true;
    }
    if (value.startsWith(QLatin1String("MLY"), Qt::CaseInsensitive)) {
        const QString day = value.mid(3);
        if (!monthDayFromText(day))
            return false;
        pending.dateKind = PendingTask::DateKind::Monthly;
        pending.monthDay = day;
        return true;
    }
    // YYMMDD; the year is taken as 2000 to 2099.
    const QStringView digits = QStringView(value).left(6);
    if (digits.size() != 6 || !allAsciiDigits(digits))
        return false;
    const QDate date(2000 + digits.mid(0, 2).toInt(), digits.mid(2, 2).toInt(),
                     digits.mid(4, 2).toInt());
    if (!date.isValid())
        return false;
    pending.dateKind = PendingTask::DateKind::Dated;
    pending.date = date;
    return true;
}

bool readStartTime(PendingTask &pending, const QString &value)
{
    const QStringView digits = QStringView(value).left(6);
    if (digits.size() != 6 || !allAsciiDigits(digits))
        return false;
    if (digits.mid(0, 2).toInt() > 23 || digits.mid(2, 2).toInt() > 59
        || digits.mid(4, 2).toInt() > 59)
        return false;
    pending.time = digits.mid(0, 2) + QStringLiteral(" : ") + digits.mid(2, 2)
                   + QStringLiteral(" : ") + digits.mid(4, 2);
    return true;
}

bool readParameter(PendingTask &pending, const QString &value)
{
    if (equalsNoCase(value, QLatin1String("O"))) {
        pending.recurrence = TaskRecurrence::Once;
    } else if (equalsNoCase(value, QLatin1String("D"))) {
        pending.recurrence = TaskRecurrence::Daily;
    } else if (value.startsWith(u'M', Qt::CaseInsensitive)) {
        pending.recurrence = TaskRecurrence::Monthly;
        pending.parameterDay = value.mid(1);
        return monthDayFromText(pending.parameterDay).has_value();
    } else {
        // The weekday digit is not used: a Weekly task's day is the weekday of its date.
        pending.recurrence = TaskRecurrence::Weekly;
        return value.size() == 1 && value.at(0) >= u'0' && value.at(0) <= u'6';
    }
    return true;
}

// The lines of the file without their ends: CR LF or LF, or CR alone in a file that has no
// LF at all (old line ends). lastEnded: whether the last line has its end.
QList<QByteArray> splitLines(const QByteArray &data, bool *lastEnded)
{
    const char end = data.contains('\n') || !data.contains('\r') ? '\n' : '\r';
    *lastEnded = data.endsWith(end);
    QList<QByteArray> lines = data.split(end);
    if (end == '\n') {
        for (QByteArray &line : lines) {
            if (line.endsWith('\r'))
                line.chop(1);
        }
    }
    if (*lastEnded)
        lines.removeLast(); // the empty text after the last line end
    return lines;
}

// Lines that say what cannot be read one by one; beyond them a count.
constexpr int kLineFaultsSaid = 100;

} // namespace

QByteArray scheduleFileBytes(const QList<ScheduleTask> &tasks)
{
    QStringList lines{QString(ScheduleFileHeader), QString(), QString()};
    int n = 0;
    for (const ScheduleTask &task : tasks) {
        if (!isCompleteTask(task))
            continue;
        ++n;
        lines << QStringLiteral("[TASK") + QString::number(n) + u']';
        lines << QStringLiteral("ACTION=") + actionValue(task.action);
        QString date;
        QString parameter;
        switch (*recurrenceFromName(task.recurrence)) {
        case TaskRecurrence::Once:
            date = shortDate(task.realDate);
            parameter = QStringLiteral("O");
            break;
        case TaskRecurrence::Daily:
            date = QStringLiteral("DLY");
            parameter = QStringLiteral("D");
            break;
        case TaskRecurrence::Weekly:
            date = shortDate(task.realDate);
            parameter = QString::number(*weekdayFromName(task.dateText) - 1);
            break;
        case TaskRecurrence::Monthly:
            date = QStringLiteral("MLY") + task.dateText;
            parameter = QStringLiteral("M") + task.dateText;
            break;
        }
        lines << QStringLiteral("START_DATE=") + date;
        lines << QStringLiteral("START_TIME=") + startTimeValue(task.time);
        lines << QStringLiteral("PARAMETER=") + parameter;
        lines << QString();
    }
    return crlfLines(lines);
}

bool saveScheduleFile(
    const QString &path, const QList<ScheduleTask> &tasks, QString *message, QString *reason)
{
    const bool written = !QFileInfo(path).fileName().isEmpty()
        && writeFileAtomically(path, scheduleFileBytes(tasks), reason);
    if (!written && message)
        *message = ScheduleFileCannotBeCreated;
    return written;
}

QList<ScheduleTask> parseScheduleFile(const QByteArray &data, QStringList *faults)
{
    static const QLatin1String keys[4] = {QLatin1String("ON="), QLatin1String("TE="),
                                          QLatin1String("ME="), QLatin1String("ER=")};
    static const QLatin1String keyNames[4] = {QLatin1String("ACTION"), QLatin1String("START_DATE"),
                                              QLatin1String("START_TIME"), QLatin1String("PARAMETER")};
    QStringList found; // the faults, kept whether or not the caller asks
    QList<ScheduleTask> tasks;
    std::optional<PendingTask> pending; // nothing before the first ACTION or after a refused one
    int ordinal = 0; // ACTION lines so far
    bool anyLine = false;
    int lastLineTask = 0; // the task that the last line read belongs to
    bool headerLast = false; // the last line read is a task's header: its task never began
    bool lastUnplaced = false; // the last line read is one that cannot be placed
    bool headerSinceAction = false; // a task's header came after the last ACTION line
    bool lastLineEnded = true; // the last line read has its line end
    qsizetype lastUnplacedFault = -1; // where the last line that cannot be placed is said
    QList<int> faultyTasks; // the tasks that were not read whole
    int unplacedLines = 0;

    const auto close = [&] {
        if (pending) {
            const qsizetype before = found.size();
            taskFaults(*pending, found);
            std::optional<ScheduleTask> task = finishTask(*pending, int(tasks.size()) + 1);
            // What each value that could not be read made of the task.
            const QString became = task
                ? QStringLiteral(": the task was kept as a %1 task.").arg(task->recurrence)
                : QStringLiteral(": the task was left out.");
            for (const qsizetype at : std::as_const(pending->unreadableFaults))
                found[at] += became;
            if (task)
                tasks.append(*task);
            else if (pending->hasDate && pending->hasTime && pending->hasParameter && !pending->unreadable)
                found << QStringLiteral("The date of task %1 does not fit its recurrence.").arg(pending->ordinal);
            if (found.size() > before || pending->unreadable)
                faultyTasks << pending->ordinal;
        }
        pending.reset();
    };
    const auto cannotRead = [&](const char *what) {
        found << QStringLiteral("The %1 of task %2 cannot be read").arg(QLatin1String(what)).arg(ordinal);
        if (pending) {
            pending->unreadable = true;
            pending->unreadableFaults << found.size() - 1;
        } else {
            found.last() += QStringLiteral(": the task was left out.");
            faultyTasks << ordinal;
        }
    };

    bool lastEnded = true;
    const QList<QByteArray> lines = splitLines(data, &lastEnded);
    int lineNumber = 0;
    for (const QByteArray &bytes : lines) {
        ++lineNumber;
        const QByteArray trimmed = bytes.trimmed();
        if (trimmed.isEmpty())
            continue;
        anyLine = true;
        lastLineEnded = lineNumber < lines.size() || lastEnded;
        const QString line = decodeName(bytes);
        int which = -1;
        qsizetype at = -1;
        for (int k = 0; k < 4 && which < 0; ++k) {
            at = line.indexOf(keys[k], 0, Qt::CaseInsensitive);
            if (at >= 0)
                which = k;
        }
        headerLast = which < 0 && isIniSectionLine(trimmed);
        lastUnplaced = which < 0 && !headerLast
            && trimmed != QByteArrayView(ScheduleFileHeader.data(), ScheduleFileHeader.size());
        // A header, or another line after a task that has all its lines, begins the next.
        const bool taskWhole = pending && pending->hasDate && pending->hasTime && pending->hasParameter;
        // An ACTION line in the section of a task that still lacks lines is that task's second.
        const bool secondAction = which == 0 && pending && pending->inSection && !taskWhole && !headerSinceAction;
        if (headerLast)
            headerSinceAction = true;
        lastLineTask = which > 0 || secondAction || (which < 0 && !headerLast && pending && !taskWhole)
            ? ordinal
            : ordinal + 1;
        if (lastUnplaced) {
            // Neither the header, a section line nor one of the four keys.
            lastUnplacedFault = -1;
            if (++unplacedLines <= kLineFaultsSaid) {
                found << QStringLiteral("Line %1 cannot be read.").arg(lineNumber);
                lastUnplacedFault = found.size() - 1;
            }
            continue;
        }
        if (which < 0)
            continue;
        const QString value = line.mid(at + 3);
        if (secondAction) {
            found << QStringLiteral("Line %1 is a second ACTION line of task %2, which takes it.")
                         .arg(lineNumber)
                         .arg(pending->ordinal);
            faultyTasks << pending->ordinal;
            if (std::optional<QString> action = actionOfValue(value))
                pending->action = *action;
            else
                cannotRead("playlist");
            continue;
        }
        if (which == 0) {
            const bool inSection = std::exchange(headerSinceAction, false);
            close();
            if (tasks.size() >= MaxScheduleTasksRead) {
                found << QStringLiteral("Only the first %1 tasks are read.").arg(MaxScheduleTasksRead);
                break;
            }
            ++ordinal;
            const std::optional<QString> action = actionOfValue(value);
            if (!action) {
                cannotRead("playlist");
                continue; // refused: its keys fill no task
            }
            pending = PendingTask{};
            pending->action = *action;
            pending->ordinal = ordinal;
            pending->inSection = inSection;
            continue;
        }
        if (!pending)
            continue;
        bool &has = which == 1 ? pending->hasDate : which == 2 ? pending->hasTime : pending->hasParameter;
        if (has) {
            // Its task has that line already (a line of another task whose ACTION could not
            // be read, say): the task takes the later line, and that is said.
            found << QStringLiteral("Line %1 is a second %2 line of task %3, which takes it.")
                         .arg(lineNumber)
                         .arg(keyNames[which])
                         .arg(pending->ordinal);
            faultyTasks << pending->ordinal;
        }
        has = true;
        if (which == 1) {
            if (!readStartDate(*pending, value))
                cannotRead("date");
        } else if (which == 2) {
            if (!readStartTime(*pending, value))
                cannotRead("time");
        } else {
            if (!readParameter(*pending, value))
                cannotRead("recurrence");
        }
    }
    close();
    if (unplacedLines > kLineFaultsSaid)
        found << QStringLiteral("%1 more lines cannot be read.").arg(unplacedLines - kLineFaultsSaid);
    // A last line without its line end is no fault of its own where everything reads whole;
    // where its task or the line itself could not be read, the file was cut there.
    const int endTask = std::max(lastLineTask, 1);
    if (!anyLine) {
        found << QStringLiteral("The file is empty.");
    } else if (headerLast) {
        found << QStringLiteral("The file ends inside task %1.").arg(endTask);
    } else if (!lastLineEnded && lastUnplaced) {
        // Cut inside a line: said as the cut, not as a line of its own.
        if (lastUnplacedFault >= 0)
            found.removeAt(lastUnplacedFault);
        found << QStringLiteral("The file ends inside task %1.").arg(endTask);
    } else if (!lastLineEnded && faultyTasks.contains(lastLineTask)) {
        found << QStringLiteral("The file ends inside task %1.").arg(endTask);
    }
    if (faults)
        *faults = found;
    return tasks;
}

ScheduleFileRead readScheduleFile(const QString &path)
{
    ScheduleFileRead read;
    const QFileInfo info(path);
    if (info.fileName().isEmpty())
        return read;
    const QString found = findCaseInsensitive(info.absolutePath(), info.fileName());
    if (found.isEmpty())
        return read;
    SourceJudgement judgement;
    const std::optional<QByteArray> data = readSourceFile(found, MaxScheduleFileSize, &judgement);
    if (judgement.fault == SourceFault::Missing)
        return read;
    if (!data) {
        read.status = ScheduleFileRead::Status::Unreadable;
        read.faults << refusalSentence(found, judgement);
        return read;
    }
    read.status = ScheduleFileRead::Status::Read;
    const MediumReading reading;
    read.tasks = parseScheduleFile(*data, &read.faults);
    return read;
}

std::optional<QList<ScheduleTask>> openScheduleFile(const QString &path)
{
    ScheduleFileRead read = readScheduleFile(path);
    if (read.status != ScheduleFileRead::Status::Read)
        return std::nullopt;
    return std::move(read.tasks);
}

} // namespace marlow2
