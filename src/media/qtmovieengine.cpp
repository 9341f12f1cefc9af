// The movie module (libmarlow2_movie.so): MovieEngine over Qt Multimedia, loaded by
// createMovieEngine() at the first movie. Linked with the multimedia libraries, which the
// program itself does not link.

#include "media/movieengine.h"

#include <QAudioOutput>
#include <QIODevice>
#include <QMediaFormat>
#include <QMediaMetaData>
#include <QMediaPlayer>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

#include <dlfcn.h>

#include <initializer_list>

namespace marlow2 {

namespace {

MovieEngine::Status statusOf(QMediaPlayer::MediaStatus status)
{
    switch (status) {
    case QMediaPlayer::NoMedia:
        return MovieEngine::Status::NoMedia;
    case QMediaPlayer::LoadingMedia:
        return MovieEngine::Status::Loading;
    case QMediaPlayer::LoadedMedia:
        return MovieEngine::Status::Loaded;
    case QMediaPlayer::InvalidMedia:
        return MovieEngine::Status::Invalid;
    default:
        return MovieEngine::Status::Other;
    }
}

class QtMovieEngine final : public MovieEngine
{
public:
    QtMovieEngine()
        : m_player(new QMediaPlayer)
        , m_audio(new QAudioOutput)
        , m_video(new QVideoWidget)
        , m_context(new QObject)
    {
        m_player->setVideoOutput(m_video);
        m_player->setAudioOutput(m_audio);
        // Each report is called through a copy: a report may replace the reports. The reports
        // end with m_context.
        QObject::connect(
            m_player, &QMediaPlayer::mediaStatusChanged, m_context, [this](QMediaPlayer::MediaStatus status) {
                if (const auto report = m_reports.status)
                    report(statusOf(status));
            });
        QObject::connect(m_player, &QMediaPlayer::errorOccurred, m_context, [this] {
            if (const auto report = m_reports.error)
                report();
        });
        QObject::connect(m_player, &QMediaPlayer::tracksChanged, m_context, [this] {
            if (const auto report = m_reports.tracks)
                report();
        });
        QObject::connect(m_player, &QMediaPlayer::playbackStateChanged, m_context, [this] {
            if (const auto report = m_reports.playback)
                report();
        });
        QObject::connect(m_player, &QMediaPlayer::durationChanged, m_context, [this](qint64 ms) {
            if (const auto report = m_reports.duration)
                report(ms);
        });
        QObject::connect(m_player, &QMediaPlayer::positionChanged, m_context, [this](qint64 ms) {
            if (const auto report = m_reports.position)
                report(ms);
        });
        QObject::connect(m_video->videoSink(), &QVideoSink::videoFrameChanged, m_context,
            [this](const QVideoFrame &frame) {
                if (!frame.isValid() || frame.width() <= 0 || frame.height() <= 0)
                    return;
                if (const auto report = m_reports.picture)
                    report(frame.size());
            });
    }

    ~QtMovieEngine() override
    {
        delete m_context;
        m_reports = {};
        // The file is let go while the player and its outputs are whole: on its way out
        // the player still signals and uses them.
        m_player->stop();
        m_player->setSource(QUrl());
        delete m_player; // with the file it read
        delete m_video;
        delete m_audio;
    }

    QWidget *video() const override { return m_video; }
    QMediaPlayer *player() const override { return m_player; }
    void setReports(Reports reports) override { m_reports = std::move(reports); }

    void setSourceDevice(QIODevice *device, const QUrl &url) override
    {
        device->setParent(m_player);
        m_player->setSourceDevice(device, url);
    }
    void play() override { m_player->play(); }
    void pause() override { m_player->pause(); }
    bool playing() const override { return m_player->playbackState() == QMediaPlayer::PlayingState; }
    qint64 position() const override { return m_player->position(); }
    void setPosition(qint64 ms) override { m_player->setPosition(ms); }
    qint64 duration() const override { return m_player->duration(); }
    bool hasVideo() const override { return m_player->hasVideo(); }
    bool hasAudio() const override { return !m_player->audioTracks().isEmpty(); }
    QSize resolution() const override
    {
        return m_player->metaData().value(QMediaMetaData::Resolution).toSize();
    }

private:
    QMediaPlayer *m_player;
    QAudioOutput *m_audio;
    QVideoWidget *m_video;
    QObject *m_context; // of the connections that report
    Reports m_reports;
};

} // namespace

} // namespace marlow2

extern "C" Q_DECL_EXPORT marlow2::MovieEngine *marlow2_createMovieEngine()
{
    return new marlow2::QtMovieEngine;
}

namespace {

// Each player's sound output, where the system names none, is the library's automatic choice,
// which tries the sound outputs it knows in turn, best first, until one opens: a sound server
// that does not run is asked, and waited for, by each new player on the GUI thread. The same
// choice is made here once, off that thread, and the outputs that cannot be opened are left
// out of it for the rest of the run, so that a player's choice opens the one that works (or,
// with none, plays without sound) at once.
void settleSoundOutput(
    void *library, void *(*make)(const char *, const char *), void *(*sink)(void *), void (*unref)(void *))
{
    struct List
    {
        void *data;
        List *next;
        List *prev;
    };
    using ListElements = List *(*)(quint64, int);
    using Sort = List *(*)(List *, int (*)(const void *, const void *));
    using Compare = int (*)(const void *, const void *);
    using FreeList = void (*)(List *);
    using Name = const char *(*)(void *);
    using SetState = int (*)(void *, int);
    using Create = void *(*)(void *, const char *);
    using SetRank = void (*)(void *, unsigned);
    const auto list
        = reinterpret_cast<ListElements>(::dlsym(library, "gst_element_factory_list_get_elements"));
    const auto compare = reinterpret_cast<Compare>(::dlsym(library, "gst_plugin_feature_rank_compare_func"));
    const auto freeList = reinterpret_cast<FreeList>(::dlsym(library, "gst_plugin_feature_list_free"));
    const auto name = reinterpret_cast<Name>(::dlsym(library, "gst_plugin_feature_get_name"));
    const auto setState = reinterpret_cast<SetState>(::dlsym(library, "gst_element_set_state"));
    const auto create = reinterpret_cast<Create>(::dlsym(library, "gst_element_factory_create"));
    const auto setRank = reinterpret_cast<SetRank>(::dlsym(library, "gst_plugin_feature_set_rank"));
    void *glib = ::dlopen("libglib-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    const auto sort = glib ? reinterpret_cast<Sort>(::dlsym(glib, "g_list_sort")) : nullptr;
    if (!list || !compare || !freeList || !name || !setState || !create || !setRank || !sort)
        return;
    Q_UNUSED(make)
    // Sinks of sound of the rank the automatic choice takes (marginal or better), best first.
    constexpr quint64 sinkType = quint64(1) << 1;
    constexpr quint64 audioMedia = quint64(1) << 50;
    constexpr int marginal = 64;
    constexpr int nullState = 1;
    constexpr int readyState = 2;
    constexpr int failure = 0;
    List *const sinks = sort(list(sinkType | audioMedia, marginal), compare);
    for (List *item = sinks; item; item = item->next) {
        const QByteArray factory = name(item->data);
        if (factory.startsWith("auto"))
            continue; // the choice itself
        void *element = create(item->data, nullptr);
        if (!element)
            continue;
        sink(element);
        const bool opens = setState(element, readyState) != failure;
        setState(element, nullState);
        unref(element);
        if (opens)
            break;
        setRank(item->data, 0); // left out of the choice
    }
    freeList(sinks);
}

// The back end's multimedia library started and the plugins of a player loaded: see below.
void prepareLibrary()
{
    const QByteArray backEnd = qgetenv("QT_MEDIA_BACKEND");
    if (!backEnd.isEmpty() && backEnd != "gstreamer")
        return;
    void *library = ::dlopen("libgstreamer-1.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return;
    using InitCheck = int (*)(int *, char ***, void **);
    using Make = void *(*)(const char *, const char *);
    using Own = void *(*)(void *);
    const auto initCheck = reinterpret_cast<InitCheck>(::dlsym(library, "gst_init_check"));
    const auto make = reinterpret_cast<Make>(::dlsym(library, "gst_element_factory_make"));
    const auto sink = reinterpret_cast<Own>(::dlsym(library, "gst_object_ref_sink"));
    const auto unref = reinterpret_cast<void (*)(void *)>(::dlsym(library, "gst_object_unref"));
    if (!initCheck || !initCheck(nullptr, nullptr, nullptr) || !make || !sink || !unref)
        return; // the library stays loaded: the back end loads it anyway
    // What a player of a movie handed as a device is made of, and the sound outputs that the
    // player's automatic choice of one tries in turn (each a plugin of its own); an element
    // made and let go leaves its plugin loaded.
    settleSoundOutput(library, make, sink, unref);
    for (const char *element : { "playbin", "uridecodebin", "decodebin", "typefind", "appsrc", "queue",
             "queue2", "multiqueue", "identity", "capsfilter", "qtdemux", "avidemux", "matroskademux",
             "videoconvert", "videoscale", "videoflip", "audioconvert", "audioresample", "volume", "fakesink",
             "autoaudiosink", "pulsesink", "alsasink", "jackaudiosink", "oss4sink", "osssink" }) {
        if (void *made = make(element, nullptr))
            unref(sink(made));
    }
}

} // namespace

// Made on a thread of the program's own before the first player (prepareMovieEngines()).
// The back end's multimedia library reads the registry of its plugins as it starts, and
// rebuilds it where the cache holding it is new or out of date, which takes seconds; a
// player then loads the plugins that open and play a file, and tries the sound outputs. All
// are done here, and the multimedia back end itself (what the toolkit keeps of it for every
// player: the library's formats, its devices) is made here too, by a question about its
// formats, so that the first player made on the GUI thread finds all of it done. The
// library's start is its own, once per process: the back end's own start later finds it
// done. Nothing here is needed: a step that cannot be made is left to the first player.
extern "C" Q_DECL_EXPORT void marlow2_prepareMovieBackEnd()
{
    prepareLibrary();
    [[maybe_unused]] const auto formats = QMediaFormat().supportedFileFormats(QMediaFormat::Decode);
}
