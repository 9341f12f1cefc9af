// The sync log's reader (".virizu"): a row for each line of its events, its failures and
// reboots in the summary.

#include "datalog/logreaders.h"

#include "datalog/logrows.h"

#include <QStringView>

namespace marlow2::datalog {

using namespace Qt::StringLiterals;

LogContents readSyncLog(const QString &text)
{
    static const QLatin1StringView failures[] = { "CONNECT TO DATALOG SERVER FAIL"_L1,
        "CONNECT TO CONTENT SERRVER FAIL"_L1, "DOWNLOAD FILE FAIL"_L1 };
    LogContents log;
    log.source = text;
    RowBuilder b(log);
    forEachLine(text, [&](qsizetype start, qsizetype length) {
        const QStringView line = QStringView(text).mid(start, length);
        if (line.isEmpty() || line.contains(u'-'))
            return;
        b.lineStart = start;
        b.lineLength = length;
        bool failure = false;
        for (const QLatin1StringView f : failures)
            failure = failure || line.contains(f, Qt::CaseInsensitive);
        const bool reboot = line.contains("REBOOT"_L1);
        // Positions from 1, 0 when absent, as the format is described.
        const qsizetype open = line.indexOf(u'[') + 1;
        const qsizetype close = line.indexOf(u']') + 1;
        const qsizetype count = close - open - 1;
        const Span time = count < 0 ? Span() : b.mid(open, count);
        const Span message = b.mid(close);
        b.addRow(time, message, failure || reboot);
        if (failure || reboot) {
            b.addSummary(time, message);
            b.addHighlight(failure ? SyncHighlight : HeaderHighlight);
        }
    });
    return log;
}

} // namespace marlow2::datalog
