#pragma once

// Media files made at test time with GStreamer's command-line tool (no stored fixtures).

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace marlow2::test {

inline bool haveGstreamer()
{
    return !QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0")).isEmpty();
}

// Makes a clip of `frames` frames at 25 per second and the given size in folder; VP8 in
// WebM (".webm") or Motion JPEG in AVI (".avi") by the name's extension, with a sound
// track of the same length (Vorbis in WebM, PCM in AVI) when withSound is set. Returns its
// path, or an empty text when GStreamer is missing or fails. `name` must hold no blank.
inline QString makeClip(const QString &folder, const QString &name, int width, int height, int frames = 25,
    bool withSound = false)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0"));
    if (tool.isEmpty())
        return {};
    const QString path = QDir(folder).filePath(name);
    const bool webm = name.endsWith(QStringLiteral(".webm"));
    QStringList args { QStringLiteral("-q"), QStringLiteral("videotestsrc"),
        QStringLiteral("num-buffers=%1").arg(frames), QStringLiteral("!"),
        QStringLiteral("video/x-raw,width=%1,height=%2,framerate=25/1").arg(width).arg(height),
        QStringLiteral("!") };
    if (webm)
        args << QStringLiteral("vp8enc") << QStringLiteral("!") << QStringLiteral("webmmux");
    else
        args << QStringLiteral("jpegenc") << QStringLiteral("!") << QStringLiteral("avimux");
    args << QStringLiteral("name=mux") << QStringLiteral("!") << QStringLiteral("filesink")
         << (QStringLiteral("location=") + path);
    if (withSound) {
        // One buffer of sound per picture: 44100 / 25 samples.
        args << QStringLiteral("audiotestsrc") << QStringLiteral("num-buffers=%1").arg(frames)
             << QStringLiteral("samplesperbuffer=1764") << QStringLiteral("!")
             << QStringLiteral("audioconvert") << QStringLiteral("!");
        if (webm)
            args << QStringLiteral("vorbisenc");
        else
            args << QStringLiteral("audio/x-raw,format=S16LE,rate=44100,channels=1");
        args << QStringLiteral("!") << QStringLiteral("mux.");
    }
    QProcess gst;
    gst.start(tool, args);
    if (!gst.waitForFinished(60000) || gst.exitStatus() != QProcess::NormalExit || gst.exitCode() != 0)
        return {};
    return QFileInfo(path).size() > 0 ? path : QString();
}

// Makes a Motion JPEG clip in AVI whose pictures cannot be decoded (each picture's start
// marker is wiped): the player loads it but never shows a picture. Its path, or an empty
// text.
inline QString makeBlindClip(const QString &folder, const QString &name)
{
    const QString path = makeClip(folder, name, 320, 180, 5);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadWrite))
        return {};
    QByteArray bytes = file.readAll();
    if (!bytes.contains(QByteArray("\xff\xd8\xff", 3)))
        return {};
    bytes.replace(QByteArray("\xff\xd8\xff", 3), QByteArray(3, '\0'));
    if (!file.seek(0) || file.write(bytes) != bytes.size() || !file.flush())
        return {};
    return path;
}

// Makes a sound of about a second (Vorbis in Ogg) in folder; its path, or an empty text.
inline QString makeSound(const QString &folder, const QString &name)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0"));
    if (tool.isEmpty())
        return {};
    const QString path = QDir(folder).filePath(name);
    QProcess gst;
    gst.start(tool,
        { QStringLiteral("-q"), QStringLiteral("audiotestsrc"), QStringLiteral("num-buffers=50"),
            QStringLiteral("!"), QStringLiteral("audioconvert"), QStringLiteral("!"),
            QStringLiteral("vorbisenc"), QStringLiteral("!"), QStringLiteral("oggmux"), QStringLiteral("!"),
            QStringLiteral("filesink"), QStringLiteral("location=") + path });
    if (!gst.waitForFinished(60000) || gst.exitStatus() != QProcess::NormalExit || gst.exitCode() != 0)
        return {};
    return QFileInfo(path).size() > 0 ? path : QString();
}

} // namespace marlow2::test
