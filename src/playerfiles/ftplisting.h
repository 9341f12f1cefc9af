#pragma once

// The pure text side of the FTP client, free of sockets: server replies (single and
// multi-line), the lines of a LIST reply in Unix and DOS form, the passive-mode replies and
// the path rules. Every function here takes bytes and gives values, so it is tested with
// tables of bytes.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <optional>

namespace marlow2 {

// One entry of a remote folder.
struct FTPListItem
{
    QString Name;
    QString Path; // full remote path: the listed folder + "/" + Name
    double Size = 0;
    QDateTime LastModified;
    bool IsDirectory = false;
    bool IsFile = false;
    bool IsLink = false;
};

// A remote folder's listing, entries in the order of the server's reply.
class FTPListing
{
public:
    FTPListing() = default;
    FTPListing(const QString &path, QList<FTPListItem> items)
        : Path(path)
        , m_items(std::move(items))
    { }

    QString Path; // the folder listed
    // The entries whose name does not begin with ".".
    FTPListing VisibleFiles() const;
    int Count() const { return int(m_items.size()); }
    const FTPListItem &Item(int index) const { return m_items.at(index); }
    const QList<FTPListItem> &items() const { return m_items; }

private:
    QList<FTPListItem> m_items;
};

// A server reply. Text is the reply line: the code, a blank ("-" on a line of a
// multi-line reply) and the message; the message alone when there is no code. Lines is the
// reply's whole text as the server sent it, one line each, from its first line (Text) to its
// last; empty for a reply the client makes up itself (a failure of its own).
struct FTPResponse
{
    int Code = 0;
    QString Text;
    QStringList Lines {};
};

namespace ftp {

// The longest reply line the client takes; a longer one ends the operation with an error.
constexpr int maxReplyLine = 8 * 1024;
// The most lines and bytes of one reply the client takes. A reply is kept whole until it has
// ended, so that the operator can read all of a refusal; a FEAT or HELP reply runs to some
// hundreds of lines and a server's notice to a few thousand, so no server that answers as
// servers do comes near these. A server that answers without end ("211-" and lines for as
// long as the connection lasts) would fill the memory: past either bound the reply is not
// read on and the connection ends.
constexpr int maxReplyLines = 10000;
constexpr qsizetype maxReplyBytes = qsizetype(1) << 20;
// The largest LIST reply the client takes.
constexpr qint64 maxListing = qint64(16) << 20;

// Collects the bytes of the control connection into complete replies. A multi-line reply
// ("123-..." up to "123 ...") comes out once, as its last line's code and the text of its
// first line, with all its lines. Bytes are added as they come and read a bounded number of
// lines at a time, so that the caller can read a flood of lines over several turns of the
// event loop.
class ReplyReader
{
public:
    enum class State {
        Reading,
        LineTooLong, // a line longer than maxReplyLine
        ReplyTooLong, // a reply of more than maxReplyLines lines or maxReplyBytes bytes
    };

    // Adds received bytes to those waiting to be read.
    void add(const QByteArray &bytes);
    // Reads at most maxLines of the complete lines waiting; the replies they end come out of
    // next(). Reading while the replies can be read on (lineWaiting() tells whether a
    // complete line is still to be read); else why not: the reader then takes no more until
    // reset().
    State read(int maxLines);
    // A complete line waits to be read.
    bool lineWaiting() const { return m_buffer.indexOf('\n', m_start) >= 0; }
    // The bytes added and not read yet.
    qsizetype waiting() const { return m_buffer.size() - m_start; }
    // The lines read so far (tests see with it how much each read takes).
    quint64 linesRead() const { return m_linesRead; }
    // add() and read() of every complete line: false when a bound is passed.
    bool feed(const QByteArray &bytes);
    // The next complete reply, if one has arrived.
    std::optional<FTPResponse> next();
    void reset();

private:
    QByteArray m_buffer;
    qsizetype m_start = 0; // the first byte not read yet
    QList<FTPResponse> m_ready;
    int m_multiCode = 0;
    QStringList m_lines; // of the multi-line reply under way
    qsizetype m_replyBytes = 0; // its bytes so far
    quint64 m_linesRead = 0;
    State m_state = State::Reading;
};

// One line of a LIST reply (no line end) as an entry of folder. Unix form
// ("drwxr-xr-x 2 user group 4096 Jan  1 12:00 name", also "l...  name -> target") and DOS
// form ("01-31-24  10:15AM  <DIR>  name", "01-31-24  10:15AM  1234 name"). Summary lines
// ("total 12"), "." and ".." and unreadable lines give nothing. now decides the year of a
// Unix date without one. A name is the line's own bytes after its fields: in Unix form after
// the time or year and one blank, in DOS form after a file's size and one blank, or after a
// folder's "<DIR>" and the blanks that pad it (ten, in the usual layout), so a blank that
// begins a name is kept.
std::optional<FTPListItem> parseListLine(
    const QByteArray &line, const QString &folder, const QDateTime &now = QDateTime::currentDateTime());
// A whole LIST reply (lines ended by CR LF or LF).
FTPListing parseListing(
    const QByteArray &data, const QString &folder, const QDateTime &now = QDateTime::currentDateTime());

// A LIST reply read a slice at a time, so that a long one (100,000 entries) never holds
// the event loop: each read() takes lines for at most the time given, and the caller goes
// on at the next turn of the loop. The result equals parseListing's.
class ListingReader
{
public:
    ListingReader(
        QByteArray data, const QString &folder, const QDateTime &now = QDateTime::currentDateTime());
    // Reads lines for about budgetMs; true once the whole reply has been read.
    bool read(int budgetMs);
    bool atEnd() const { return m_start >= m_data.size(); }
    // The listing read (whole once atEnd()).
    FTPListing take() { return FTPListing(m_folder, std::move(m_items)); }

private:
    QByteArray m_data;
    QString m_folder;
    QDateTime m_now;
    qsizetype m_start = 0;
    QList<FTPListItem> m_items;
};

// The port of a 227 reply "(h1,h2,h3,h4,p1,p2)" and of a 229 reply "(|||port|)". The
// address of a 227 reply is not used: data connections go to the control connection's
// peer.
std::optional<quint16> parsePasvPort(const QString &replyText);
std::optional<quint16> parseEpsvPort(const QString &replyText);

// folder + "/" + name, without doubling a "/" that ends folder.
QString joinRemote(const QString &folder, const QString &name);

// The quoted folder of a 257 reply ('257 "/a ""b"" c" is current'): "" when none.
QString parsePwd(const QString &replyText);

// The path function of the client: a trailing "/" is ignored and the last "/"-separated
// part is dropped; a top-level folder ("/media") gives "/"; a path with no "/" (also "/"
// itself) gives base; a result that is not absolute is taken relative to base.
QString ParentDirectory(const QString &path, const QString &base);

} // namespace ftp
} // namespace marlow2

Q_DECLARE_METATYPE(marlow2::FTPListItem)
Q_DECLARE_METATYPE(marlow2::FTPListing)
Q_DECLARE_METATYPE(marlow2::FTPResponse)
