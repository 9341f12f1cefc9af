// Feeds arbitrary bytes to the options file's reader as the file, and writes back what it
// read: the written file reads back into the same options, every record alike, the
// passwords through the secret store.

#include "core/secretstore.h"
#include "fuzzkit.h"
#include "project/filestream.h"
#include "project/options.h"

using namespace marlow2;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::inputBytes(data, size);
    const QString contentFolder = QStringLiteral("/home/operator/Contents");
    const QString path = fuzz::scratchFile(QStringLiteral("options.dat"), bytes);

    MemorySecretStore store;
    const OptionsReadResult read = readOptions(path, contentFolder, store);
    FUZZ_CHECK(read.state == OptionsFileState::Read);
    const Options &options = read.options;
    FUZZ_CHECK(!options.contentFolderStr.isEmpty());
    // In memory, without a store: the same but for the passwords the file lacks.
    const Options parsed = parseOptions(QString::fromUtf8(bytes), contentFolder);
    FUZZ_CHECK(parsed == options);

    // The write-back: no password in the file, both in the store.
    MemorySecretStore written;
    const QString copy = fuzz::scratchFolder().filePath(QStringLiteral("copy/options.dat"));
    FUZZ_CHECK(writeOptions(copy, options, contentFolder, written));
    const QByteArray text = formatOptions(options, contentFolder).toUtf8();
    const QList<QString> records = FileStream::decodeRecordBytes(text);
    FUZZ_CHECK(records.value(OptionsRecord::ContentPassword - 1).isEmpty());
    FUZZ_CHECK(records.value(OptionsRecord::DatalogPassword - 1).isEmpty());
    const OptionsReadResult back = readOptions(copy, contentFolder, written);
    FUZZ_CHECK(back.state == OptionsFileState::Read);
    FUZZ_CHECK(back.options == options);
    FUZZ_CHECK(formatOptions(back.options, contentFolder).toUtf8() == text);
    return 0;
}
