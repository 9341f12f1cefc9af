// Feeds arbitrary bytes to the .bcf reader and to the record text beneath it, in memory and
// as a file: the codes read write again into a whole file that reads back alike, and every
// record text reads back as the fields it was written from.

#include "controls/bcffile.h"
#include "fuzzkit.h"
#include "project/filestream.h"

using namespace marlow2;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::inputBytes(data, size);

    // The record text: what it gives writes again into the same fields.
    const QStringList fields = FileStream::decodeRecordBytes(bytes);
    FUZZ_CHECK(FileStream::decodeRecordBytes(FileStream::encodeRecordBytes(fields)) == fields);

    const QStringList codes = parseBcfData(bytes);
    FUZZ_CHECK(codes.size() <= DirectTrackCodeStore::kTracks);
    const QByteArray written = bcfData(codes);
    FUZZ_CHECK(isWholeBcfData(written));
    FUZZ_CHECK(parseBcfData(written) == codes);

    // As a file: read whole or damaged as the bytes are; a whole file gives its codes to the
    // rows it has, the other rows keep theirs.
    const QString path = fuzz::scratchFile(QStringLiteral("fuzz.bcf"), bytes);
    const BcfRead read = readBcfFile(path);
    const bool whole = isWholeBcfData(bytes);
    FUZZ_CHECK(read.status == (whole ? BcfReadStatus::Read : BcfReadStatus::Damaged));
    FUZZ_CHECK(read.codes.size() <= DirectTrackCodeStore::kTracks);
    if (whole)
        FUZZ_CHECK(read.codes == parseBcfData(bytes, DirectTrackCodeStore::kTracks));
    QStringList rows(5, QStringLiteral("kept,"));
    FUZZ_CHECK(takeBcfCodes(read, rows) == read.status);
    FUZZ_CHECK(rows.size() == 5);
    if (whole) {
        const QStringList few = parseBcfData(bytes, 5);
        for (qsizetype i = 0; i < rows.size(); ++i)
            FUZZ_CHECK(rows[i] == (i < few.size() ? few[i] : QStringLiteral("kept,")));
    }
    return 0;
}
