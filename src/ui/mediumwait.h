#pragma once

// The file work of a document command (Open, Save, Save As, Export, Import) on the path its
// dialog chose, for commands whose callers read the outcome right after (the quit guard
// reads whether the project was saved). The work runs as a MediumTask; the GUI thread
// waits for its answer in a local event loop that takes no input at first. An answer not in
// after kMediumWaitDelayMs shows a window-modal box "Waiting for PATH …" with a Cancel
// button, which says "Reading PATH …" instead while the medium has answered and the work
// reads what it gave (core/mediumreading.h). Cancel (or Escape, or a quit) drops the task at
// once (its thread is never joined) and the command ends as not done. A Cancel while the
// work waits on the medium says that the medium did not answer (and, for a write, that the
// file may not have been written); a Cancel while it reads says nothing of the medium: a
// read ends without a word, a write says that the file may not have been written.
//
// Only from a command of the operator (a menu item, a button, a key, a question box), never
// from a socket's, a timer's or a process's slot: the wait is a nested event loop.

#include "core/writeresult.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class QWidget;

namespace marlow2 {

enum class MediumAccess { Read, Write };

// How long an answer may take before the wait box shows.
inline constexpr int kMediumWaitDelayMs = 300;

// The wait box's object name, for tests.
inline constexpr const char *kMediumWaitBoxName = "mediumWaitBox";

// Runs work on a thread of its own and waits for it as said above. True once it has
// returned; false when the operator cancelled or no thread could be made (the message, where
// there is one, has been shown). work shares nothing with the GUI but what it holds: a dropped task's work may
// still run after this returns.
bool waitForMedium(QWidget *parent, const QString &path, MediumAccess access, std::function<void()> work);

// The same without a box, for the program's end, which goes on whatever the medium does:
// waits at most milliseconds, the event loop turning (painting, taking no input). True once
// work has returned in that time; otherwise the task is dropped and work may still run.
// started, when given, tells whether a thread could be made for work at all.
bool waitForMediumWithin(int milliseconds, std::function<void()> work, bool *started = nullptr);

// What a quit asked for while the wait box shows (Ctrl+Q in it, or the application's quit
// request) does once the wait has ended as Cancel does and its command has returned: the
// application closes its main window, through the closing question. Posted to the event loop.
void setQuitAfterMediumWait(std::function<void()> quit);

// Within such work: false once the operator has cancelled the wait, so that work of several
// steps begins no other file (true outside such work).
bool mediumWorkWanted();

// The same for work that gives a result: nothing when it was not waited for to the end.
template<typename Work>
std::optional<std::invoke_result_t<Work>> waitForMediumResult(
    QWidget *parent, const QString &path, MediumAccess access, Work work)
{
    using Result = std::invoke_result_t<Work>;
    auto result = std::make_shared<std::optional<Result>>();
    if (!waitForMedium(
            parent, path, access, [result, work = std::move(work)]() mutable { *result = work(); }))
        return std::nullopt;
    return std::move(*result);
}

// One file of a save, split for the wait above: write runs on the medium's task and holds
// nothing but values; after runs on the GUI thread with its outcome once it was waited for
// (it shows a failure's message, it shows what was written).
struct DocumentWrite
{
    std::function<ConfigWriteResult()> write;
    std::function<void(const ConfigWriteResult &)> after;
};

} // namespace marlow2
