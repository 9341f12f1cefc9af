/*
 * Converts Options to a FileStream record text and back, and reads and writes the options file.
 * formatOptions and parseOptions walk the same member-pointer tables, so both number the booleans
 * and sync fields identically, with the command keys and the About flag after them. Reading
 * happens in two halves: readOptionsFile fetches bytes and judges the file, and optionsFromFile
 * decodes them and fills empty passwords from the secret store. Writing also happens in two
 * halves: storeOptionSecrets puts the passwords in the store, then writeOptionsFile writes the
 * record text with both password records blank.
 */
#include "project/options.h"

#include "core/safefile.h"
#include "core/secretstore.h"
#include "core/sourcefile.h"
#include "project/filestream.h"

#include <QFileInfo>

#include <algorithm>
#include <array>

namespace marlow2 {

namespace {

// The boolean settings of records 2 to 9, in record order.
std::array<bool Options::*, 8> booleanRecords()
{
    // The table order is the record order: both loops number its entries from record 2 upward, so
    // reordering it moves settings to other records.
    return { &Options::autoFilePreviewCheckBox, &Options::getDatalogCheckBox, &Options::RadioButton1,
        &Options::RadioButton2, &Options::RadioButton3, &Options::RadioButton4, &Options::RadioButton5,
        &Options::RadioButton6 };
}

// The twelve sync fields of records 10 to 21, in record order.
std::array<QString Options::*, 12> syncRecords()
{
    // Entries 5 and 11 of this table land on records 14 and 20, the password records.
    return { &Options::txtSyncIntTime, &Options::txtSyncContentIPName, &Options::txtSyncContentPath,
        &Options::txtSyncContentUserName, &Options::txtSyncContentPassword, &Options::txtSyncContentPortNo,
        &Options::txtSyncDatalogTime, &Options::txtSyncDatalogIPName, &Options::txtSyncDatalogPath,
        &Options::txtSyncDatalogUserName, &Options::txtSyncDatalogUserPassword,
        &Options::txtSyncDatalogPortNo };
}

bool isPasswordRecord(int record)
{
    // These are the records that formatOptions writes empty.
    return record == OptionsRecord::ContentPassword || record == OptionsRecord::DatalogPassword;
}

} // namespace

QList<Options::CommandKey> Options::defaultCommandKeys()
{
    QList<CommandKey> keys;
    // Each code is "000" plus one digit, e.g. i = 3 gives code "0003" with action "3".
    for (int i = 1; i <= 8; ++i)
        keys.append({ QStringLiteral("000") + QString::number(i), QString::number(i) });
    return keys;
}

QString contentPasswordSecretKey()
{
    return QStringLiteral("options/content-server-password");
}
QString datalogPasswordSecretKey()
{
    return QStringLiteral("options/datalog-server-password");
}

QString formatOptions(const Options &options, const QString &contentFolder)
{
    FileStream fs;
    // An empty contentFolderStr stands for the default folder, so record 1 takes contentFolder
    // instead.
    fs.writeString(OptionsRecord::ContentFolder,
        options.contentFolderStr.isEmpty() ? contentFolder : options.contentFolderStr);
    int record = OptionsRecord::AutoFilePreview;
    for (bool Options::*b : booleanRecords())
        fs.writeBoolean(record++, options.*b);
    record = OptionsRecord::FirstSyncField;
    for (QString Options::*s : syncRecords()) {
        fs.writeString(record, isPasswordRecord(record) ? QString() : options.*s);
        ++record;
    }
    // With the eight default keys: count 8 in record 22, keys in 23..30, About flag in 31; with no
    // keys the flag is record 23.
    const int n = int(options.commandKeys.size());
    fs.writeInteger(OptionsRecord::CommandKeyCount, n);
    for (int i = 0; i < n; ++i) {
        const Options::CommandKey &key = options.commandKeys.at(i);
        // parseOptions splits at the first comma, so code "a,b" with action "c" reads back as code
        // "a" and action "b,c".
        fs.writeString(OptionsRecord::FirstCommandKey + i, key.code + u',' + key.action);
    }
    fs.writeBoolean(OptionsRecord::FirstCommandKey + n, options.showAbortBool);
    return fs.getData();
}

Options parseOptions(
    QStringView recordText, const QString &contentFolder, const Options &current, SecretStore *store)
{
    Options options = current;
    FileStream fs;
    fs.parseData(recordText);

    const QString record1 = fs.readString(OptionsRecord::ContentFolder);
    // Record 1 shorter than two code points, e.g. "" or "/", gives contentFolder.
    options.contentFolderStr = FileStream::codePointCount(record1) < 2 ? contentFolder : record1;
    // An empty record 1 keeps every other value from current.
    if (record1.isEmpty())
        return options;

    int record = OptionsRecord::AutoFilePreview;
    for (bool Options::*b : booleanRecords())
        options.*b = fs.readBoolean(record++);
    record = OptionsRecord::FirstSyncField;
    for (QString Options::*s : syncRecords())
        options.*s = fs.readString(record++);
    if (store) {
        // A file of ours keeps the password records empty; a password written in the
        // clear by another writer is taken as it is and moves to the store at close.
        if (options.txtSyncContentPassword.isEmpty())
            options.txtSyncContentPassword = store->read(contentPasswordSecretKey());
        if (options.txtSyncDatalogUserPassword.isEmpty())
            options.txtSyncDatalogUserPassword = store->read(datalogPasswordSecretKey());
    }

    // The count is bounded by the key records present, so a damaged count neither
    // allocates nor loops beyond the file's own size. Records present after the real
    // keys (the About flag among them) read as keys, as they always have.
    const qint32 stored = fs.readInteger(OptionsRecord::CommandKeyCount);
    // The number of records from 23 onward, e.g. 31 records give 31 - 22 = 9.
    const int present = std::max(0, fs.fieldCount() - (OptionsRecord::FirstCommandKey - 1));
    // A negative stored count reads as no keys.
    const int n = std::clamp(stored, 0, present);
    options.commandKeys.clear();
    options.commandKeys.reserve(n);
    for (int i = 0; i < n; ++i) {
        const QString text = fs.readString(OptionsRecord::FirstCommandKey + i);
        const qsizetype comma = text.indexOf(u',');
        if (comma < 0)
            options.commandKeys.append({ QString(), text });
        else
            options.commandKeys.append({ text.left(comma), text.mid(comma + 1) });
    }
    // A count larger than the records present puts the flag beyond the end: shown.
    const int flagRecord = OptionsRecord::FirstCommandKey + (stored > 0 ? std::min(stored, present + 1) : 0);
    const QString flag = fs.readString(flagRecord);
    // The flag is true when its record is empty or "1".
    options.showAbortBool = flag.isEmpty() || fs.readBoolean(flagRecord);
    return options;
}

OptionsReadResult readOptions(const QString &path, const QString &contentFolder)
{
    return readOptions(path, contentFolder, SecretStore::instance());
}

OptionsReadResult readOptions(const QString &path, const QString &contentFolder, SecretStore &store)
{
    return optionsFromFile(readOptionsFile(path), contentFolder, store);
}

OptionsFileBytes readOptionsFile(const QString &path)
{
    OptionsFileBytes file;
    SourceJudgement judgement;
    // A missing plain path returns the default Missing state with no bytes.
    std::optional<QByteArray> bytes = readSourceFile(path, kMaxOptionsFileSize, &judgement);
    // A link to nothing is kept as it is: it is not written over at close.
    if (judgement.fault == SourceFault::Missing && !QFileInfo(path).isSymLink())
        return file;
    // A dangling link reaches here with no bytes, so it is Unreadable and is not overwritten.
    file.state = bytes ? OptionsFileState::Read : OptionsFileState::Unreadable;
    if (bytes)
        file.bytes = std::move(*bytes);
    else
        file.refusal = refusalSentence(path, judgement);
    return file;
}

OptionsReadResult optionsFromFile(const OptionsFileBytes &file, const QString &contentFolder, SecretStore &store)
{
    OptionsReadResult result;
    result.state = file.state;
    // Only a missing file gets the content folder; an unreadable one keeps contentFolderStr empty.
    if (file.state == OptionsFileState::Missing)
        result.options.contentFolderStr = contentFolder;
    if (file.state != OptionsFileState::Read)
        return result;
    const QString text = QString::fromUtf8(file.bytes.constData(), file.bytes.size());
    // Parsing starts from the initial values, not from the controls.
    result.options = parseOptions(text, contentFolder, Options(), &store);
    return result;
}

bool writeOptions(const QString &path, const Options &options, const QString &contentFolder, QString *error)
{
    return writeOptions(path, options, contentFolder, SecretStore::instance(), error);
}

bool writeOptions(const QString &path, const Options &options, const QString &contentFolder,
    SecretStore &store, QString *error)
{
    // The store is written before the file, so the passwords are kept even when writing the file
    // fails.
    storeOptionSecrets(options, store);
    return writeOptionsFile(path, formatOptions(options, contentFolder).toUtf8(), error);
}

void storeOptionSecrets(const Options &options, SecretStore &store)
{
    store.write(contentPasswordSecretKey(), options.txtSyncContentPassword);
    store.write(datalogPasswordSecretKey(), options.txtSyncDatalogUserPassword);
}

bool writeOptionsFile(const QString &path, const QByteArray &bytes, QString *error)
{
    const QString folder = QFileInfo(path).absolutePath();
    // A non-empty problem text means the folder could not be made; the file is not attempted.
    if (const QString problem = folders::makeOwnFolder(folder); !problem.isEmpty()) {
        if (error)
            *error = problem;
        return false;
    }
    return writeFileAtomically(path, bytes, error);
}

} // namespace marlow2
