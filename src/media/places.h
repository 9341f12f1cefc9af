#pragma once

// The seven places of the Source group and the mounted volumes listed under "Devices".

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "core/mediumtask.h"
#include "core/mounttable.h"

#include <memory>

namespace marlow2::media {

enum class Place { Devices = 0, Desktop, Documents, Contents, Movies, Pictures, Music };
inline constexpr int placeCount = 7;

// The row text: "Devices", "Desktop", "Documents", "Contents", "Movies", "Pictures", "Music".
QString placeText(Place place);

// The row picture's file name among the application's pictures ("devices.png", …).
QString placePicture(Place place);

// The folder a place lists. Contents: contentFolderStr when it is not empty (used
// unchanged), else the work folder's "Contents". Movies, Pictures, Music, Desktop and
// Documents are the user's special folders. Devices lists volumes and has no folder.
QString placeFolder(Place place, const QString &contentFolderStr);

struct Volume
{
    QString name; // the volume's label, or its mount point when it has none
    QString path; // its mount point
    bool answering = true; // false: the mount has not answered yet (name is its mount point)
};

// Reads the mounted volumes without waiting on any of them (a MediumTask): each
// mount is asked on a thread of its own, so that one that does not answer (a hung card reader, a stale network share,
// a stuck FUSE file system) holds only that thread. A mount still asked by an earlier
// reading is not asked again; its answer serves both. The threads are never waited for,
// at the end of the program either.
class VolumeReader : public QObject
{
    Q_OBJECT
public:
    explicit VolumeReader(QObject *parent = nullptr);
    ~VolumeReader() override;

    // How long the reading waits for every mount to answer before it gives what it has.
    static constexpr int answerWaitMs = 1000;
    void setAnswerWait(int milliseconds) { m_answerWait.setInterval(milliseconds); }

    // Starts a reading; one in progress delivers nothing more.
    void start();
    // Ends the reading in progress: it delivers nothing more.
    void cancel();
    // Between start() and volumesRead().
    bool isReading() const { return m_reading; }
    // Mount points of the last volumesRead() that have not answered yet.
    QStringList notAnswering() const { return m_waitingFor; }

Q_SIGNALS:
    // Once every mount has answered, or the wait has passed: the volumes that can be
    // browsed and those that have not answered yet (answering false), in the system's order.
    void volumesRead(const QList<marlow2::media::Volume> &volumes);
    // A mount of notAnswering has answered since: browsable tells whether it is a volume
    // that can be browsed (volume is then filled in).
    void volumeAnswered(const QString &mountPoint, bool browsable, const marlow2::media::Volume &volume);

private:
    class Reading;
    void onMountPoints(const QStringList &points);
    void onAnswer(const QString &mountPoint, bool browsable, const Volume &volume);
    void deliver();

    QTimer m_answerWait;
    TaskHandle<Reading> m_shared;
    bool m_reading = false;
    bool m_pointsKnown = false;
    QStringList m_points;
    QHash<QString, std::pair<bool, Volume>> m_answers;
    QStringList m_waitingFor;
};

} // namespace marlow2::media
