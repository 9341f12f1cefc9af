#pragma once

// A file saved as every saved file is (writeFileAtomically, safefile.h) into a folder that
// may lie on a card or share that is slow or does not answer: written on a medium task
// (mediumtask.h), which nothing waits for, so the window goes on meanwhile.

#include "core/mediumtask.h"
#include "core/safefile.h"

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <memory>
#include <vector>

namespace marlow2 {

// The writes a receiver has under way, each kept until its answer; each goes with the
// receiver (its handle drops it), and a receiver gone takes no answer.
template<typename Receiver> using MediumWrites = std::vector<TaskHandle<MediumTask<Receiver>>>;

// Writes bytes to path on a thread of its own; done(receiver, written, reason) runs on the
// receiver's thread from the event loop, with the system's reason when it was not written.
// writes is the receiver's member that keeps the task until then. No thread to write with:
// nothing is written, and done is told so at once, with mediumThreadRefusedReason().
template<typename Receiver, typename Done>
void writeFileOnMedium(
    Receiver *receiver, MediumWrites<Receiver> Receiver::*writes, const QString &path, QByteArray bytes, Done done)
{
    using Write = MediumTask<Receiver>;
    (receiver->*writes).push_back(makeTask<Write>(receiver));
    const bool started = startMediumTask((receiver->*writes).back(), [path, bytes = std::move(bytes), done, writes](Write &task) {
        QString reason;
        const bool written = writeFileAtomically(path, bytes, &reason);
        task.answer([task = &task, done, writes, written, reason](Receiver *r) {
            std::erase_if(r->*writes, [task](const auto &w) { return w.get() == task; });
            done(r, written, reason);
        });
    });
    if (!started) {
        (receiver->*writes).pop_back();
        done(receiver, false, mediumThreadRefusedReason());
    }
}

} // namespace marlow2
