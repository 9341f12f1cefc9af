#pragma once

// A multimedia back end for the preview's tests. It passes every request on to the real
// multimedia player and records each one that reached a player while that player was
// opening a file (from the file handed until it has loaded or failed): none may. Each file
// reaches the player through a device of the test's that passes the file's data on and
// counts the reads made while the player was still being handed the file (none may be).
// It can also hold the next file: its data then stays back until release(), so the file
// is still opening for as long as a test needs.

#include "media/mediabackend.h"

#include <QIODevice>
#include <QMediaPlayer>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QThread>
#include <QUrl>

#include <memory>

namespace marlow2::test {

// A file's data, passed on. A held file is read as a stream, and its data stays back until
// release(): the reader finds no data yet and no end either, and waits for more.
class HeldDevice : public QIODevice
{
public:
    // Counts for the recorder: reads made while the player was being handed the file,
    // and reads from another thread than this one's.
    struct Reads
    {
        bool handing = false;
        int whileHanding = 0;
        int offThread = 0;
    };

    HeldDevice(QIODevice *file, bool held, std::shared_ptr<Reads> reads)
        : QIODevice(file)
        , m_file(file)
        , m_held(held)
        , m_stream(held)
        , m_reads(std::move(reads))
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    void release()
    {
        m_held = false;
        Q_EMIT readyRead();
    }
    bool held() const { return m_held; }

    bool isSequential() const override { return m_stream; }
    qint64 size() const override { return m_file->size(); }
    qint64 bytesAvailable() const override
    {
        if (m_held)
            return 0;
        return m_stream ? m_file->size() - m_read : QIODevice::bytesAvailable();
    }
    bool atEnd() const override
    {
        if (m_held)
            return false;
        return m_stream ? m_read >= m_file->size() : QIODevice::atEnd();
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (QThread::currentThread() != thread())
            ++m_reads->offThread;
        if (m_reads->handing)
            ++m_reads->whileHanding;
        if (m_held)
            return 0;
        if (!m_file->seek(m_stream ? m_read : pos()))
            return -1;
        const qint64 n = m_file->read(data, maxSize);
        if (n > 0)
            m_read += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QIODevice *m_file;
    bool m_held;
    const bool m_stream;
    qint64 m_read = 0; // read so far, as a stream
    std::shared_ptr<Reads> m_reads; // a player may outlive the recorder
};

class RecordingBackend : public QObject, public MediaBackend
{
public:
    RecordingBackend() { MediaBackend::setInstance(this); }
    ~RecordingBackend() override { MediaBackend::setInstance(nullptr); }

    // What reached a player while it was opening a file, one line each.
    QStringList whileOpening;
    // The files handed over, by name, each as a device.
    QStringList handed;
    // Reads of the files' data: none while a player is being handed its file, none off
    // the event loop's thread.
    const HeldDevice::Reads &reads() const { return *m_reads; }

    // The next file handed over is held until release().
    void holdNext() { m_holdNext = true; }
    bool holding() const { return m_held && m_held->held(); }
    void release()
    {
        if (m_held)
            m_held->release();
    }
    HeldDevice *heldDevice() const { return m_held; }
    bool opening(QMediaPlayer *player) const { return m_opening.contains(player); }

    void setSourceDevice(QMediaPlayer *player, QIODevice *device, const QUrl &url) override
    {
        note(player, QStringLiteral("another file (") + url.fileName() + QLatin1Char(')'));
        handed << url.fileName();
        if (!m_opening.contains(player)) {
            m_opening.insert(player);
            connect(
                player, &QMediaPlayer::mediaStatusChanged, this, [this, player](QMediaPlayer::MediaStatus s) {
                    if (s != QMediaPlayer::NoMedia && s != QMediaPlayer::LoadingMedia)
                        m_opening.remove(player);
                });
            connect(player, &QMediaPlayer::errorOccurred, this, [this, player] { m_opening.remove(player); });
            connect(player, &QObject::destroyed, this, [this, player] { m_opening.remove(player); });
        }
        auto *given = new HeldDevice(device, m_holdNext, m_reads);
        if (m_holdNext)
            m_held = given;
        m_holdNext = false;
        m_reads->handing = true;
        MediaBackend::setSourceDevice(player, given, url);
        m_reads->handing = false;
    }
    void play(QMediaPlayer *player) override
    {
        note(player, QStringLiteral("play"));
        MediaBackend::play(player);
    }
    void pause(QMediaPlayer *player) override
    {
        note(player, QStringLiteral("pause"));
        MediaBackend::pause(player);
    }
    void setPosition(QMediaPlayer *player, qint64 ms) override
    {
        note(player, QStringLiteral("seek"));
        MediaBackend::setPosition(player, ms);
    }
    void end(QMediaPlayer *player) override
    {
        note(player, QStringLiteral("end"));
        m_opening.remove(player);
        MediaBackend::end(player);
    }

private:
    void note(QMediaPlayer *player, const QString &what)
    {
        if (m_opening.contains(player))
            whileOpening << what;
    }

    std::shared_ptr<HeldDevice::Reads> m_reads = std::make_shared<HeldDevice::Reads>();
    QSet<QMediaPlayer *> m_opening;
    QPointer<HeldDevice> m_held;
    bool m_holdNext = false;
};

} // namespace marlow2::test
