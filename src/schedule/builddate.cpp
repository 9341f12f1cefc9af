// The build date and time for the calendar's hidden message. Kept in a file of its own:
// it is compiled anew on every build.

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>

namespace marlow2 {

QString calendarBuildDateTime()
{
    const QDate date
        = QLocale::c().toDate(QString::fromLatin1(__DATE__).simplified(), QStringLiteral("MMM d yyyy"));
    const QTime time = QTime::fromString(QStringLiteral(__TIME__), QStringLiteral("HH:mm:ss"));
    return date.toString(Qt::ISODate) + u' ' + time.toString(QStringLiteral("HH:mm:ss"));
}

} // namespace marlow2
