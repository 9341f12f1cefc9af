#pragma once

// What the fuzz targets share: the input as bytes, a check that stops the run with the
// broken condition named, and a scratch file for the readers that take a path.

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace marlow2::fuzz {

// The input, not copied.
inline QByteArray inputBytes(const uint8_t *data, size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
}

[[noreturn]] inline void fail(const char *condition, const char *file, int line)
{
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
    std::abort();
}

// A folder of the run's own, made at the first use and kept to the end: in memory where the
// system has such a place, so that the writers' syncs to disk do not hold every input.
inline const QTemporaryDir &scratchFolder()
{
    static const auto *folder = QFileInfo(QStringLiteral("/dev/shm")).isWritable()
        ? new QTemporaryDir(QStringLiteral("/dev/shm/marlow2-fuzz-XXXXXX"))
        : new QTemporaryDir; // never freed: targets run to the end
    if (!folder->isValid())
        std::abort();
    return *folder;
}

// The path of name in the scratch folder, holding bytes.
inline QString scratchFile(const QString &name, const QByteArray &bytes)
{
    const QString path = scratchFolder().filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
    file.close();
    return path;
}

} // namespace marlow2::fuzz

// The fuzzer's finding: a condition every input must keep.
#define FUZZ_CHECK(condition) ((condition) ? void(0) : marlow2::fuzz::fail(#condition, __FILE__, __LINE__))
