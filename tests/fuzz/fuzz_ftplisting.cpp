// Feeds arbitrary bytes to the FTP client's LIST reply reader: whole, a slice at a time and
// line by line, it gives the same entries, each named, dated and placed in the folder.

#include "fuzzkit.h"
#include "playerfiles/ftplisting.h"

using namespace marlow2;

namespace {

bool sameItem(const FTPListItem &a, const FTPListItem &b)
{
    return a.Name == b.Name && a.Path == b.Path && a.Size == b.Size && a.LastModified == b.LastModified
        && a.IsDirectory == b.IsDirectory && a.IsFile == b.IsFile && a.IsLink == b.IsLink;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::inputBytes(data, size);
    const QString folder = QStringLiteral("/media/show");
    const QDateTime now(QDate(2024, 6, 15), QTime(12, 0));

    const FTPListing listing = ftp::parseListing(bytes, folder, now);
    FUZZ_CHECK(listing.Path == folder);
    for (const FTPListItem &item : listing.items()) {
        FUZZ_CHECK(
            !item.Name.isEmpty() && item.Name != QLatin1String(".") && item.Name != QLatin1String(".."));
        FUZZ_CHECK(item.Path == ftp::joinRemote(folder, item.Name));
        FUZZ_CHECK(int(item.IsDirectory) + int(item.IsFile) + int(item.IsLink) <= 1);
        FUZZ_CHECK(item.Size >= 0 && item.LastModified.isValid());
    }

    // A slice at a time, as the page reads a long reply: the same entries.
    ftp::ListingReader reader(bytes, folder, now);
    while (!reader.read(0)) { }
    FUZZ_CHECK(reader.atEnd());
    const FTPListing sliced = reader.take();
    FUZZ_CHECK(sliced.Count() == listing.Count());
    for (int i = 0; i < listing.Count(); ++i)
        FUZZ_CHECK(sameItem(sliced.Item(i), listing.Item(i)));

    // Line by line: an entry for each line that reads as one, in order.
    int at = 0;
    for (const QByteArray &line : bytes.split('\n')) {
        if (const std::optional<FTPListItem> item = ftp::parseListLine(line, folder, now)) {
            FUZZ_CHECK(at < listing.Count() && sameItem(*item, listing.Item(at)));
            ++at;
        }
    }
    FUZZ_CHECK(at == listing.Count());

    const FTPListing visible = listing.VisibleFiles();
    for (const FTPListItem &item : visible.items())
        FUZZ_CHECK(!item.Name.startsWith(u'.'));
    return 0;
}
