#pragma once

// The twelve visible fields of the sync settings, with their texts at start: what a player's
// sync tool is told of its content server and its datalog server. The sync settings tab and
// VIRIZU.INI (playerconfig/virizufile.h) and the options file (project/options.h) all start
// from these.

#include <QString>

namespace marlow2 {

struct SyncServerFields
{
    QString txtSyncIntTime = QStringLiteral("60");
    QString txtSyncContentIPName;
    QString txtSyncContentPath = QStringLiteral("/media/");
    QString txtSyncContentUserName;
    QString txtSyncContentPassword;
    QString txtSyncContentPortNo = QStringLiteral("1818");
    QString txtSyncDatalogTime = QStringLiteral("60");
    QString txtSyncDatalogIPName;
    QString txtSyncDatalogPath = QStringLiteral("/datalog/");
    QString txtSyncDatalogUserName;
    QString txtSyncDatalogUserPassword;
    QString txtSyncDatalogPortNo = QStringLiteral("1818");

    bool operator==(const SyncServerFields &) const = default;
};

} // namespace marlow2
