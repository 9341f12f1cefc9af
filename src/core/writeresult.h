#pragma once

// The result of writing one document or configuration file, as its save shows it.

#include <QString>

namespace marlow2 {

// Result of writing one file. On failure the file at the path is left as it was; message
// holds the text to show the operator ("The update.ini could not be created - unknown
// reason."), or is empty when the path names no file at all (an empty or relative path), in
// which case nothing is shown; reason holds the system's reason ("No space left on device"),
// shown under the message.
struct ConfigWriteResult
{
    bool ok = true;
    QString message;
    QString reason;

    explicit operator bool() const { return ok; }
    static ConfigWriteResult success() { return {}; }
    static ConfigWriteResult failure(const QString &message, const QString &reason = {})
    {
        return { false, message, reason };
    }
};

} // namespace marlow2
