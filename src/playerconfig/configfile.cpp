/*
 * Path checks, line splitting, value cleaning and the guarded read that the INI readers and
 * writers share. A reader first resolves a name with existingFileIgnoringCase, then hands the
 * result, which may be empty, to readConfigFile.
 */
#include "playerconfig/configfile.h"

#include "core/safefile.h"
#include "core/sourcefile.h"

#include <QDir>
#include <QFileInfo>

namespace marlow2::configfile {

bool namesFile(const QString &path)
{
    // "/card/UPDATE.INI" passes; "", "UPDATE.INI" and "/card/" do not.
    return !path.isEmpty() && QDir::isAbsolutePath(path) && !path.endsWith(u'/');
}

QList<QByteArray> splitLines(const QByteArray &data)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const char c = data.at(i);
        if (c != '\r' && c != '\n')
            continue;
        lines.append(data.mid(start, i - start));
        // Without skipping the LF of a CR LF pair, every CR LF would also yield an empty line
        // after the real one.
        if (c == '\r' && i + 1 < data.size() && data.at(i + 1) == '\n')
            ++i;
        start = i + 1;
    }
    // Example: "a\n\n" gives "a" and then "", because start then equals the size and nothing more
    // is appended.
    if (start < data.size())
        lines.append(data.mid(start));
    return lines;
}

QString singleLine(const QString &text)
{
    if (isSingleLine(text))
        return text;
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c != u'\r' && c != u'\n' && c != u'\0')
            out.append(c);
    }
    return out;
}

std::optional<QByteArray> readConfigFile(const QString &found, QStringList *refusals)
{
    // An empty name means the resolver found no file, so nothing is read and no refusal is added.
    if (found.isEmpty())
        return std::nullopt;
    SourceJudgement judgement;
    std::optional<QByteArray> data = readSourceFile(found, kMaxFileSize, &judgement);
    // A Missing judgement adds no sentence; every other fault of a file that was found is reported
    // by name.
    if (!data && judgement.fault != SourceFault::Missing && refusals)
        refusals->append(refusalSentence(found, judgement));
    return data;
}

QString existingFileIgnoringCase(const QString &path)
{
    if (!namesFile(path))
        return {};
    const QFileInfo info(path);
    const QString found = findCaseInsensitive(info.absolutePath(), info.fileName());
    // Any found path is checked again for existence before it is returned.
    if (found.isEmpty() || !QFileInfo::exists(found))
        return {};
    return found;
}

} // namespace marlow2::configfile
