#pragma once

// A multimedia back end for the preview's tests. While it lives, every movie engine is the
// movie module's own wrapped in one of its RecordingEngines, which passes every request on
// to the real multimedia player and records each one that reached a player while that
// player was opening a file (from the file handed until it has loaded or failed): none may.
// Each file reaches the player through a device of the test's that passes the file's data
// on and counts the reads made while the player was still being handed the file (none may
// be). It can also hold the next file: its data then stays back until release(), so the
// file is still opening for as long as a test needs.

#include "media/movieengine.h"

#include <QIODevice>
#include <QMediaPlayer>
#include <QObject>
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

    // Takes the file: it goes with this device.
    HeldDevice(QIODevice *file, bool held, std::shared_ptr<Reads> reads)
        : m_file(file)
        , m_held(held)
        , m_stream(held)
        , m_reads(std::move(reads))
    {
        file->setParent(this);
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

class RecordingBackend : public QObject
{
public:
    RecordingBackend()
    {
        setMovieEngineMaker([this]() -> MovieEngine * {
            MovieEngine *engine = createModuleMovieEngine();
            return engine ? new Engine(engine, this) : nullptr;
        });
    }
    ~RecordingBackend() override { setMovieEngineMaker({}); }

    // What reached a player while it was opening a file, one line each.
    QStringList whileOpening;
    // Every request that reached a player, as "<its file's name>: <request>".
    QStringList requests;
    // The files handed over, by name, each as a device that reached the multimedia player.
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

private:
    // The module's engine, each request noted before it is passed on. It may outlive the
    // recorder, which it then leaves alone.
    class Engine final : public MovieEngine
    {
    public:
        Engine(MovieEngine *engine, RecordingBackend *recorder)
            : m_engine(engine)
            , m_recorder(recorder)
            , m_reads(recorder->m_reads)
        {
            // The engine's reports reach the preview first, then settle the file here, as
            // its last listener. Each is called through a copy: a report may replace them.
            Reports reports;
            reports.status = [this](Status status) {
                if (const auto report = m_reports.status)
                    report(status);
                if (status != Status::NoMedia && status != Status::Loading)
                    settled();
            };
            reports.error = [this] {
                if (const auto report = m_reports.error)
                    report();
                settled();
            };
            reports.tracks = [this] {
                if (const auto report = m_reports.tracks)
                    report();
            };
            reports.playback = [this] {
                if (const auto report = m_reports.playback)
                    report();
            };
            reports.duration = [this](qint64 ms) {
                if (const auto report = m_reports.duration)
                    report(ms);
            };
            reports.position = [this](qint64 ms) {
                if (const auto report = m_reports.position)
                    report(ms);
            };
            reports.picture = [this](QSize size) {
                if (const auto report = m_reports.picture)
                    report(size);
            };
            m_engine->setReports(std::move(reports));
        }
        ~Engine() override
        {
            note(QStringLiteral("end"));
            settled();
            m_engine->setReports({});
            delete m_engine;
        }

        QWidget *video() const override { return m_engine->video(); }
        QMediaPlayer *player() const override { return m_engine->player(); }
        void setReports(Reports reports) override { m_reports = std::move(reports); }

        void setSourceDevice(QIODevice *device, const QUrl &url) override
        {
            note(QStringLiteral("another file (") + url.fileName() + QLatin1Char(')'));
            m_file = url.fileName();
            const bool hold = m_recorder && m_recorder->m_holdNext;
            auto *given = new HeldDevice(device, hold, m_reads);
            if (m_recorder) {
                m_recorder->m_opening.insert(player());
                m_recorder->m_holdNext = false;
            }
            m_reads->handing = true;
            m_engine->setSourceDevice(given, url);
            m_reads->handing = false;
            // Counted as handed over (and held) once the multimedia player reads this device.
            if (m_recorder && player()->sourceDevice() == given) {
                m_recorder->handed << url.fileName();
                if (hold)
                    m_recorder->m_held = given;
            }
        }
        void play() override
        {
            note(QStringLiteral("play"));
            m_engine->play();
        }
        void pause() override
        {
            note(QStringLiteral("pause"));
            m_engine->pause();
        }
        void setPosition(qint64 ms) override
        {
            note(QStringLiteral("seek"));
            m_engine->setPosition(ms);
        }

        bool playing() const override { return m_engine->playing(); }
        qint64 position() const override { return m_engine->position(); }
        qint64 duration() const override { return m_engine->duration(); }
        bool hasVideo() const override { return m_engine->hasVideo(); }
        bool hasAudio() const override { return m_engine->hasAudio(); }
        QSize resolution() const override { return m_engine->resolution(); }

    private:
        void note(const QString &what)
        {
            if (m_recorder)
                m_recorder->requests << m_file + QStringLiteral(": ") + what;
            if (m_recorder && m_recorder->opening(player()))
                m_recorder->whileOpening << what;
        }
        void settled()
        {
            if (m_recorder)
                m_recorder->m_opening.remove(player());
        }

        MovieEngine *m_engine;
        QString m_file; // the name of the file handed to it
        QPointer<RecordingBackend> m_recorder;
        std::shared_ptr<HeldDevice::Reads> m_reads; // the device may outlive the recorder
        Reports m_reports;
    };

    std::shared_ptr<HeldDevice::Reads> m_reads = std::make_shared<HeldDevice::Reads>();
    QSet<QMediaPlayer *> m_opening;
    QPointer<HeldDevice> m_held;
    bool m_holdNext = false;
};

} // namespace marlow2::test
