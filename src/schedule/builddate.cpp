// The build date and time for the calendar's hidden message. The program's own executable
// sets it from a stamp that every build writes anew; without it (tests) the date and time
// this file was compiled stand in.

#include "schedule/gtcalendar.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>

namespace marlow2 {

namespace {

QString &buildDateTime()
{
    static QString text = []() -> QString {
        const QDate date
            = QLocale::c().toDate(QString::fromLatin1(__DATE__).simplified(), QStringLiteral("MMM d yyyy"));
        const QTime time = QTime::fromString(QStringLiteral(__TIME__), QStringLiteral("HH:mm:ss"));
        return date.toString(Qt::ISODate) + u' ' + time.toString(QStringLiteral("HH:mm:ss"));
    }();
    return text;
}

} // namespace

void setBuildDateTime(const QString &sqlDateTime)
{
    buildDateTime() = sqlDateTime;
}

QString calendarBuildDateTime()
{
    return buildDateTime();
}

} // namespace marlow2
