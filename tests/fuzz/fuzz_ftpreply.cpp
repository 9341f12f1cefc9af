// Feeds arbitrary bytes to the FTP client's reply reader as a server would send them, in
// pieces of every size the input's first byte chooses, and each reply's text to the readers
// of the passive-mode and working-folder replies: the replies are the same however the
// bytes arrive, and each is a three-digit code with its line.

#include "fuzzkit.h"
#include "playerfiles/ftplisting.h"

using namespace marlow2;

namespace {

struct Replies
{
    QList<FTPResponse> replies;
    bool ok = true; // no line too long
};

Replies readAll(const QByteArray &bytes, qsizetype piece)
{
    Replies out;
    ftp::ReplyReader reader;
    for (qsizetype at = 0; at < bytes.size() && out.ok; at += piece) {
        out.ok = reader.feed(bytes.mid(at, piece));
        while (const std::optional<FTPResponse> reply = reader.next())
            out.replies.append(*reply);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype piece = data[0] % 16 + 1;
    const QByteArray bytes = fuzz::inputBytes(data + 1, size - 1);

    const Replies whole = readAll(bytes, qMax<qsizetype>(bytes.size(), 1));
    const Replies pieces = readAll(bytes, piece);
    FUZZ_CHECK(pieces.ok == whole.ok);
    FUZZ_CHECK(pieces.replies.size() == whole.replies.size());
    for (qsizetype i = 0; i < whole.replies.size(); ++i) {
        const FTPResponse &reply = whole.replies[i];
        FUZZ_CHECK(reply.Code == pieces.replies[i].Code && reply.Text == pieces.replies[i].Text);
        FUZZ_CHECK(reply.Code >= 0 && reply.Code <= 999);
        FUZZ_CHECK(reply.Text.startsWith(QString::number(reply.Code).rightJustified(3, u'0')));
        // A data connection never goes to port 0.
        if (const std::optional<quint16> port = ftp::parsePasvPort(reply.Text))
            FUZZ_CHECK(*port != 0);
        if (const std::optional<quint16> port = ftp::parseEpsvPort(reply.Text))
            FUZZ_CHECK(*port != 0);
        const QString folder = ftp::parsePwd(reply.Text);
        FUZZ_CHECK(folder.size() < reply.Text.size());
    }
    return 0;
}
