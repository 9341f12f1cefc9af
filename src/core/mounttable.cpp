#include "core/mounttable.h"

#include <QFile>
#include <QList>

namespace marlow2 {

namespace {

// The mount table writes blanks, tabs, line ends and backslashes as octal escapes.
QByteArray unescaped(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field.at(i) == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = false;
            const int value = digits.toInt(&ok, 8);
            if (ok && digits.size() == 3) {
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(field.at(i));
    }
    return out;
}

bool isUnder(const QByteArray &parent, const QByteArray &dir)
{
    return dir.startsWith(parent) && (dir.size() == parent.size() || dir.at(parent.size()) == '/');
}

// Kernel and run-time file systems, which hold no media.
bool isPseudo(const QByteArray &mountPoint, const QByteArray &type)
{
    for (const char *system : { "/dev", "/proc", "/sys", "/var/run", "/var/lock" }) {
        if (isUnder(QByteArray(system), mountPoint))
            return true;
    }
    return type == "rootfs";
}

} // namespace

QStringList mountPoints()
{
    QStringList points;
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly)) {
        points.append(QStringLiteral("/"));
        return points;
    }
    // id parent major:minor root mountpoint options [optional...] - fstype source options
    const QList<QByteArray> lines = table.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-");
        if (fields.size() < 5 || dash < 5 || dash + 1 >= fields.size())
            continue;
        const QByteArray mountPoint = unescaped(fields.at(4));
        if (!mountPoint.startsWith('/') || isPseudo(mountPoint, fields.at(dash + 1)))
            continue;
        // A folder mounted over again is one volume, the one on top.
        const QString point = QFile::decodeName(mountPoint);
        if (!points.contains(point))
            points.append(point);
    }
    return points;
}

} // namespace marlow2
