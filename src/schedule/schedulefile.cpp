#include "schedule/schedulefile.h"

#include "core/bytes.h"
#include "core/safefile.h"

#include <QFileInfo>
#include <QStringList>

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
};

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

void readStartDate(PendingTask &pending, const QString &value)
{
    if (equalsNoCase(value, QLatin1String("DLY"))) {
        pending.dateKind = PendingTask::DateKind::Daily;
        return;
    }
    if (value.startsWith(QLatin1String("MLY"), Qt::CaseInsensitive)) {
        const QString day = value.mid(3);
        if (monthDayFromText(day)) {
            pending.dateKind = PendingTask::DateKind::Monthly;
            pending.monthDay = day;
        }
        return;
    }
    // YYMMDD; the year is taken as 2000 to 2099.
    const QStringView digits = QStringView(value).left(6);
    if (digits.size() != 6 || !allAsciiDigits(digits))
        return;
    const QDate date(2000 + digits.mid(0, 2).toInt(), digits.mid(2, 2).toInt(),
                     digits.mid(4, 2).toInt());
    if (!date.isValid())
        return;
    pending.dateKind = PendingTask::DateKind::Dated;
    pending.date = date;
}

void readStartTime(PendingTask &pending, const QString &value)
{
    const QStringView digits = QStringView(value).left(6);
    if (digits.size() != 6 || !allAsciiDigits(digits))
        return;
    if (digits.mid(0, 2).toInt() > 23 || digits.mid(2, 2).toInt() > 59
        || digits.mid(4, 2).toInt() > 59)
        return;
    pending.time = digits.mid(0, 2) + QStringLiteral(" : ") + digits.mid(2, 2)
                   + QStringLiteral(" : ") + digits.mid(4, 2);
}

void readParameter(PendingTask &pending, const QString &value)
{
    if (equalsNoCase(value, QLatin1String("O"))) {
        pending.recurrence = TaskRecurrence::Once;
    } else if (equalsNoCase(value, QLatin1String("D"))) {
        pending.recurrence = TaskRecurrence::Daily;
    } else if (value.startsWith(u'M', Qt::CaseInsensitive)) {
        pending.recurrence = TaskRecurrence::Monthly;
        pending.parameterDay = value.mid(1);
    } else {
        // The weekday digit is not used: a Weekly task's day is the weekday of its date.
        pending.recurrence = TaskRecurrence::Weekly;
    }
}

QList<QByteArray> splitLines(const QByteArray &data)
{
    QList<QByteArray> lines = data.split('\n');
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return lines;
}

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

QList<ScheduleTask> parseScheduleFile(const QByteArray &data)
{
    static const QLatin1String keys[4] = {QLatin1String("ON="), QLatin1String("TE="),
                                          QLatin1String("ME="), QLatin1String("ER=")};
    QList<ScheduleTask> tasks;
    std::optional<PendingTask> pending; // nothing before the first ACTION or after a refused one

    const auto close = [&] {
        if (pending) {
            if (std::optional<ScheduleTask> task = finishTask(*pending, int(tasks.size()) + 1))
                tasks.append(*task);
        }
        pending.reset();
    };

    for (const QByteArray &bytes : splitLines(data)) {
        if (bytes.isEmpty())
            continue;
        const QString line = decodeName(bytes);
        int which = -1;
        qsizetype at = -1;
        for (int k = 0; k < 4 && which < 0; ++k) {
            at = line.indexOf(keys[k], 0, Qt::CaseInsensitive);
            if (at >= 0)
                which = k;
        }
        if (which < 0)
            continue;
        const QString value = line.mid(at + 3);
        if (which == 0) {
            close();
            if (tasks.size() >= MaxScheduleTasksRead)
                break;
            QString action;
            if (equalsNoCase(value, kCmdDisplayOn))
                action = ScheduleText::DisplayOn;
            else if (equalsNoCase(value, kCmdDisplayOff))
                action = ScheduleText::DisplayOff;
            else if (isSafePlaylistName(value))
                action = value;
            else
                continue; // refused: its keys fill no task
            pending = PendingTask{};
            pending->action = action;
            continue;
        }
        if (!pending)
            continue;
        if (which == 1)
            readStartDate(*pending, value);
        else if (which == 2)
            readStartTime(*pending, value);
        else
            readParameter(*pending, value);
    }
    close();
    return tasks;
}

std::optional<QList<ScheduleTask>> openScheduleFile(const QString &path)
{
    const QFileInfo info(path);
    if (info.fileName().isEmpty())
        return std::nullopt;
    const QString found = findCaseInsensitive(info.absolutePath(), info.fileName());
    if (found.isEmpty())
        return std::nullopt;
    const std::optional<QByteArray> data = readWholeFile(found, MaxScheduleFileSize);
    if (!data)
        return std::nullopt;
    return parseScheduleFile(*data);
}

} // namespace marlow2
