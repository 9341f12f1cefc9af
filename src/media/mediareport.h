#pragma once

// The report of the media information tool: plain text, one item per line. Each line
// becomes a row of two cells split at its first ":" (the label before it, the ":" and
// the rest after it); a line without ":" (a section heading such as "General" or
// "Video", or an empty line) has an empty label and the whole line as its value.

#include <QByteArray>
#include <QList>
#include <QString>

namespace marlow2::media {

struct ReportRow
{
    QString label; // text before the first ":" (blanks kept)
    QString value; // the first ":" and everything after it, or the whole line

    bool operator==(const ReportRow &) const = default;
};

// Splits a report (UTF-8; LF or CR LF line ends) into rows in line order. A last line
// end does not start another row; an empty report gives no rows.
QList<ReportRow> parseMediaReport(const QByteArray &report);

// The section headings of a report: the values of the rows that have no label and
// are not empty, in order ("General", "Video", …).
QStringList reportSections(const QList<ReportRow> &rows);

} // namespace marlow2::media
