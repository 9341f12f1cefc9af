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

// The writes a receiver has under way, each kept until its answer; the receiver drops them
// all before it goes (dropAll), and a receiver gone takes no answer.
template<typename Receiver> using MediumWrites = std::vector<std::shared_ptr<MediumTask<Receiver>>>;

// Writes bytes to path on a thread of its own; done(receiver, written, reason) runs on the
// receiver's thread from the event loop, with the system's reason when it was not written.
// writes is the receiver's member that keeps the task until then. No thread to write with:
// nothing is written, and done is told so at once.
template<typename Receiver, typename Done>
void writeFileOnMedium(
    Receiver *receiver, MediumWrites<Receiver> Receiver::*writes, const QString &path, QByteArray bytes, Done done)
{
    using Write = MediumTask<Receiver>;
    auto write = std::make_shared<Write>(receiver);
    (receiver->*writes).push_back(write);
    const bool started = startMediumTask(write, [path, bytes = std::move(bytes), done, writes](Write &task) {
        QString reason;
        const bool written = writeFileAtomically(path, bytes, &reason);
        task.answer([task = &task, done, writes, written, reason](Receiver *r) {
            std::erase_if(r->*writes, [task](const auto &w) { return w.get() == task; });
            done(r, written, reason);
        });
    });
    if (!started) {
        std::erase(receiver->*writes, write);
        done(receiver, false, systemErrorText(EAGAIN));
    }
}

// Drops every write of writes (the receiver is going): none of them answers.
template<typename Receiver> void dropAll(MediumWrites<Receiver> &writes)
{
    for (const auto &write : writes)
        write->drop();
    writes.clear();
}

} // namespace marlow2
