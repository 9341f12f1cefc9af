#pragma once

// The options file "options.dat": the operator's settings carried from one run to the
// next, as one FileStream record text (UTF-8, mode 0600, written atomically).
//
// Records, by number (booleans "1"/"0", true only for "1"):
//   1        content folder (absolute path; never written empty)
//   2        auto file preview               3  get datalog from player
//   4..9     USB update radio buttons 1..6
//   10..21   the twelve sync fields, in the order of Options below; the two passwords
//            (14 and 20) are always written empty: their values live in the secret store
//   22       number of command keys n
//   23..22+n one command key each: code + "," + action
//   23+n     show the About box at start-up
// With the eight initial command keys the file has 31 records.

#include "core/folders.h"
#include "core/syncfields.h"

#include <QList>
#include <QString>

namespace marlow2 {

class SecretStore;

namespace OptionsRecord {
enum : int {
    ContentFolder = 1,
    AutoFilePreview = 2,
    GetDatalog = 3,
    FirstRadioButton = 4, // RadioButton1; RadioButton6 is record 9
    FirstSyncField = 10, // txtSyncIntTime; txtSyncDatalogPortNo is record 21
    ContentPassword = 14,
    DatalogPassword = 20,
    CommandKeyCount = 22,
    FirstCommandKey = 23,
};
}

// The twelve sync fields (records 10 to 21) are the sync settings tab's visible fields.
struct Options : SyncServerFields
{
    // One row of the command-key list (bcCodeStoreListbox): column 0 and column 1.
    struct CommandKey
    {
        QString code;
        QString action;
        friend bool operator==(const CommandKey &, const CommandKey &) = default;
    };

    // The codes 0001 to 0008 with the actions 1 to 8.
    static QList<CommandKey> defaultCommandKeys();

    // Initial values: what every control holds when there is no options file.
    QString contentFolderStr; // empty stands for the default content folder
    bool autoFilePreviewCheckBox = true;
    bool getDatalogCheckBox = true;
    bool RadioButton1 = false;
    bool RadioButton2 = true;
    bool RadioButton3 = false;
    bool RadioButton4 = true;
    bool RadioButton5 = true;
    bool RadioButton6 = false;
    QList<CommandKey> commandKeys = defaultCommandKeys();
    // Read into ChooseBox.showAbortBool; written from the About box's "Show at startup".
    bool showAbortBool = true;

    friend bool operator==(const Options &, const Options &) = default;
};

// Keys of the two sync server passwords in the secret store.
QString contentPasswordSecretKey();
QString datalogPasswordSecretKey();

// The record text of options. Record 1 is contentFolder when contentFolderStr is empty;
// the password records are empty whatever the passwords are.
QString formatOptions(const Options &options, const QString &contentFolder);

// Reads a record text into a copy of current (the values the controls hold), by the
// reader's rules: record 1 shorter than two characters gives contentFolder; an empty
// record 1 leaves everything else as it is; otherwise every other record is read, a
// missing or empty one giving false or the empty text, the command-key list replaced
// (its count bounded by the records present) and the About flag true when its record
// is missing or empty. The passwords are the records' texts (empty in files we write);
// with a store, a password whose record is empty comes from the store.
Options parseOptions(QStringView recordText, const QString &contentFolder, const Options &current = {},
    SecretStore *store = nullptr);

enum class OptionsFileState {
    Missing, // no file: defaults, the content folder set; write at close
    Read, // read (damaged content reads by the tolerance rules); write at close
    Unreadable, // exists but could not be read: do not overwrite it at close
};

struct OptionsReadResult
{
    OptionsFileState state = OptionsFileState::Missing;
    Options options;
};

// Largest options file that is read; a larger one counts as unreadable.
inline constexpr qint64 kMaxOptionsFileSize = qint64(1) << 20;

// The options file's bytes as found at path, read on any thread (a medium task at start-up):
// Missing, Unreadable (cannot be opened or read, not a plain file, or too large) or Read.
struct OptionsFileBytes
{
    OptionsFileState state = OptionsFileState::Missing;
    QByteArray bytes;
    QString refusal; // Unreadable: why, naming the file
};
OptionsFileBytes readOptionsFile(const QString &path);
// The options of those bytes, as readOptions gives them (on the GUI thread: the secret store).
OptionsReadResult optionsFromFile(const OptionsFileBytes &file, const QString &contentFolder, SecretStore &store);

// Reads the options file at path. With no file the options are the initial values with
// contentFolderStr = contentFolder. With an unreadable file (cannot be opened or read,
// not a plain file, or too large) they are the initial values, contentFolderStr empty.
// When the file was read and its record 1 is not empty, each password whose record is
// empty comes from the secret store.
OptionsReadResult readOptions(const QString &path = folders::optionsFilePath(),
    const QString &contentFolder = folders::contentsFolder());
OptionsReadResult readOptions(const QString &path, const QString &contentFolder, SecretStore &store);

// Writes the options file at path atomically, its owner's only (mode 0600, as every file of
// its name, core/passwordfiles.h), creating its folder with owner-only access. The passwords go to the secret store, never into the file. False
// (and error set) when the file could not be written; the old file then stays.
bool writeOptions(const QString &path, const Options &options,
    const QString &contentFolder = folders::contentsFolder(), QString *error = nullptr);
bool writeOptions(const QString &path, const Options &options, const QString &contentFolder,
    SecretStore &store, QString *error = nullptr);

// writeOptions in its two halves, for a file on a medium that may not answer: the passwords
// go to the store (the GUI thread), and the record text's bytes are written at path, its
// folder made when missing (any thread: this is the half that waits on the medium).
void storeOptionSecrets(const Options &options, SecretStore &store);
bool writeOptionsFile(const QString &path, const QByteArray &bytes, QString *error = nullptr);

} // namespace marlow2
