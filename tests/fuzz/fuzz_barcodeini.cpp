// Feeds arbitrary bytes to the BARCODE.INI reader, in memory and as a file, and writes back
// what it read: the written file reads whole, without a fault, into every code and command
// key the writer can hold, each where it was, and writes again byte for byte.

#include "controls/barcodeini.h"
#include "controls/directtrackcodes.h"
#include "fuzzkit.h"

using namespace marlow2;

namespace {

struct Reading
{
    DirectTrackCodeStore store;
    QList<CommandKey> keys;
    QStringList refused;
    QStringList faults;
};

Reading parse(const QByteArray &bytes)
{
    Reading r;
    parseBarcodeIni(bytes, r.store, r.keys, &r.refused, &r.faults);
    return r;
}

// What the file written from a reading holds: of each track its first five listed codes
// that hold no control character (a track's count ends at its last track with one), and the
// command keys whose code and action hold none, "256" standing for no action.
Reading writable(const Reading &read)
{
    Reading w;
    for (int p = 0; p < DirectTrackCodeStore::kPlaylists; ++p) {
        int count = 0;
        for (int t = 0; t < read.store.rs232CountArray(p); ++t) {
            QStringList codes = listedCodes(read.store.rs232Array(p, t));
            codes.removeIf([](const QString &code) { return !isValidCode(code); });
            if (codes.isEmpty())
                continue;
            w.store.setRs232Array(p, t, codesText(codes));
            count = t + 1;
        }
        w.store.setRs232CountArray(p, count);
    }
    for (const CommandKey &key : read.keys) {
        if (isValidCode(key.code) && isValidCode(key.action))
            w.keys.append({ key.code, key.action.isEmpty() ? QStringLiteral("256") : key.action });
    }
    return w;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::inputBytes(data, size);
    const Reading read = parse(bytes);
    for (const CommandKey &key : read.keys)
        FUZZ_CHECK(!key.code.contains(u','));

    const QByteArray written = barcodeIniData(read.store, DirectTrackCodeStore::kPlaylists, read.keys);
    const Reading back = parse(written);
    const Reading expected = writable(read);
    FUZZ_CHECK(back.faults.isEmpty() && back.refused.isEmpty());
    FUZZ_CHECK(back.store == expected.store);
    FUZZ_CHECK(back.keys == expected.keys);
    FUZZ_CHECK(barcodeIniData(back.store, DirectTrackCodeStore::kPlaylists, back.keys) == written);

    // The file reader gives what the bytes give.
    const QString path = fuzz::scratchFile(QStringLiteral("BARCODE.INI"), bytes);
    Reading opened;
    FUZZ_CHECK(openBarcodeFile(path, opened.store, opened.keys, &opened.refused, &opened.faults)
        == BarcodeReadStatus::Read);
    FUZZ_CHECK(opened.store == read.store && opened.keys == read.keys);
    FUZZ_CHECK(opened.refused == read.refused && opened.faults == read.faults);
    return 0;
}
