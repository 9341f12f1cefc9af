#pragma once

// Which files hold a password in clear text: the sync settings (VIRIZU.INI, the servers'
// passwords), the options file (options.dat, the same settings carried to the next run) and
// a player's login files (usr.kp4, pwd.kp4). Such a file is readable and writable by its
// owner only (mode 0600) on every path that writes it: saved, exported, imported, deployed,
// staged for an upload or received from a player. The two doors that make files ask this
// by the file's name (writeFileAtomically in safefile.h, TargetFolder in targetfolder.h);
// no writer decides it for itself.

#include <QStringView>

namespace marlow2 {

// True when fileName (a plain name, or a path whose last part is taken) is the name of a file
// that holds a password in clear text, letter case ignored: a card and the players take
// "Virizu.ini" as "VIRIZU.INI".
bool holdsPasswordsInClear(QStringView fileName);

} // namespace marlow2
