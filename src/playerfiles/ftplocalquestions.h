#pragma once

// ftp::LocalQuestions: what the FTP client asks of this computer's side of its work, apart
// from the server: a question of a local folder (a download's folder made, an upload's folder
// read) on a medium thread of its own, one at a time; the wait for the local side, a
// transfer's file too (the reply timer rests meanwhile, and a file or folder that keeps the
// work waiting longer than ftp::localPatienceMs is named in the progress); and the judgement
// of a transfer's local file that failed, in the words every list that sends files uses.

#include "core/mediumtask.h"
#include "playerfiles/ftpsocket.h"
#include "playerfiles/ftptransfer.h"

#include <QString>
#include <QTimer>

#include <functional>

namespace marlow2::ftp {

class LocalQuestions
{
public:
    // What the local side tells the client, each from the event loop.
    struct Reports
    {
        // The local side is awaited: nothing is awaited from the server meanwhile.
        std::function<void()> waiting;
        // It keeps the work waiting: the progress names path.
        std::function<void(const QString &path)> slow;
        // It has answered after the progress named it: the progress names the work again.
        std::function<void()> answered;
    };

    // owner: the receiver of the answers, whose life bounds the timer's.
    LocalQuestions(FTPSocket *owner, Reports reports);
    LocalQuestions(const LocalQuestions &) = delete;
    LocalQuestions &operator=(const LocalQuestions &) = delete;

    // The work waits on path of this computer.
    void await(const QString &path);
    // The local side has answered.
    void answered();

    // Asks question() of the medium of path on a thread of its own; then(answer) runs on the
    // event loop unless the question is dropped first (an abort, a closed connection). When
    // no thread can be made, nothing is asked and then has an empty answer at once.
    template<typename Question, typename Then> void ask(const QString &path, Question question, Then then)
    {
        await(path);
        using Answer = decltype(question());
        m_asked = askMedium(
            m_owner, std::move(question), [this, then = std::move(then)](FTPSocket *, const Answer &answer) {
                m_asked.reset();
                answered();
                then(answer);
            });
        if (!m_asked->wanted()) {
            m_asked.reset();
            answered();
            then(Answer {});
        }
    }

    // The question asked, if any, is no longer wanted; nothing is awaited.
    void drop();

    // A transfer's local file that failed, judged.
    struct Failure
    {
        // The reason as the operation records it: "the source ( <file> ) is a folder",
        // "<file> cannot be written: <reason>".
        QString why;
        // The system's reason alone.
        QString reason;
        // The upload's source failed (else the download's file).
        bool reading = false;
        // It failed as it was opened.
        bool opening = false;
        // The medium failed (full, read-only, gone): the rest of the operation fails with it.
        bool mediumGone = false;
        // The server may still be sending (a download's file failed before its commit).
        bool serverSends = false;
    };
    // The failure of transfer's local file, which is localPath.
    static Failure judge(const Transfer &transfer, const QString &localPath);

private:
    void slow();

    FTPSocket *m_owner;
    Reports m_reports;
    TaskHandle<MediumTask<FTPSocket>> m_asked; // a local folder read or made
    QTimer m_wait; // runs while the local side is awaited
    QString m_waitPath;
    bool m_noted = false; // the progress names the local file that is awaited
};

} // namespace marlow2::ftp
