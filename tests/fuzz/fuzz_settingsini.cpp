// Feeds arbitrary bytes to the readers of the players' settings files, VIRIZU.INI and
// UPDATE.INI, in memory and as files, and writes back what each read: the written file
// reads back into the same settings, every field alike.

#include "fuzzkit.h"
#include "playerconfig/usbupdatefiles.h"
#include "playerconfig/virizufile.h"

#include <QDir>

using namespace marlow2;

namespace {

// Every field of a reading as its file holds it: on one line.
SyncSettings asWritten(SyncSettings s)
{
    for (QString *field : { &s.txtSyncIntTime, &s.txtSyncContentIPName, &s.txtSyncContentPath,
             &s.txtSyncContentUserName, &s.txtSyncContentPassword, &s.txtSyncContentPortNo,
             &s.txtSyncDatalogTime, &s.txtSyncDatalogIPName, &s.txtSyncDatalogPath, &s.txtSyncDatalogUserName,
             &s.txtSyncDatalogUserPassword, &s.txtSyncDatalogPortNo, &s.txtSyncIncFile, &s.txtSyncExcFile })
        *field = configfile::singleLine(*field);
    return s;
}

void virizu(const QByteArray &bytes)
{
    // Fields the file does not name keep what they hold, so a second reading starts from
    // other texts: every field must come from the written file.
    SyncSettings other;
    other.txtSyncIntTime = QStringLiteral("7");
    other.txtSyncIncFile = QStringLiteral("include");
    other.txtSyncExcFile = QStringLiteral("exclude");
    other.txtSyncContentPassword = QStringLiteral("secret");

    const SyncSettings read = parseVirizuIni(bytes, SyncSettings());
    const SyncSettings back = parseVirizuIni(virizuIniBytes(read), other);
    FUZZ_CHECK(back == asWritten(read));
    FUZZ_CHECK(virizuIniBytes(back) == virizuIniBytes(read));

    const QString path = fuzz::scratchFile(kVirizuIniName, bytes);
    FUZZ_CHECK(openVIRizuFile(path, SyncSettings()) == read);
    SyncSettings saved = read;
    FUZZ_CHECK(saveVIrizuFile(path, saved).ok);
    FUZZ_CHECK(saved == withNormalizedSyncPaths(read));
    FUZZ_CHECK(openVIRizuFile(path, other) == asWritten(saved));
}

void update(const QByteArray &bytes)
{
    UsbUpdateSettings start;
    const UsbUpdateSettings read = parseUpdateIni(bytes, start);
    FUZZ_CHECK(read.getDatalogCheckBox == start.getDatalogCheckBox);
    UsbUpdateSettings flipped;
    flipped.RadioButton1 = !read.RadioButton1;
    flipped.RadioButton3 = !read.RadioButton3;
    flipped.RadioButton5 = !read.RadioButton5;
    flipped.getDatalogCheckBox = !read.getDatalogCheckBox;
    const QByteArray written = updateIniBytes(read);
    FUZZ_CHECK(written.size() == 617);
    UsbUpdateSettings expected = read;
    expected.getDatalogCheckBox = flipped.getDatalogCheckBox;
    FUZZ_CHECK(parseUpdateIni(written, flipped) == expected);

    // As a project's folder: UPDATE.INI and no GETLOG.INI.
    const QDir folder(fuzz::scratchFolder().path());
    fuzz::scratchFile(kUpdateIniName, bytes);
    QFile::remove(folder.filePath(kGetlogIniName));
    expected = read;
    expected.getDatalogCheckBox = false;
    FUZZ_CHECK(openUSBupdateFile(folder.path(), start) == expected);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzz::inputBytes(data, size);
    virizu(bytes);
    update(bytes);
    return 0;
}
