#include "project/projectcompanions.h"

#include "app/window1.h"
#include "controls/barcodeini.h"
#include "controls/codestore.h"
#include "controls/commandkeys.h"
#include "playerconfig/usbupdatetab.h"
#include "playerconfig/virizutab.h"
#include "project/projectrules.h"
#include "schedule/schedulepage.h"
#include "ui/dialogs.h"

namespace marlow2 {

namespace {

QString inFolder(const QString &folder, QStringView name)
{
    return folder + QLatin1Char('/') + name.toString();
}

DirectTrackCodeStore codeStore(const Window1 &w)
{
    DirectTrackCodeStore store;
    for (int p = 0; p < DirectTrackCodeStore::kPlaylists && p < w.rs232CountArray.size(); ++p) {
        const int count = qBound(0, w.rs232CountArray.at(p), DirectTrackCodeStore::kTracks);
        const QStringList &codes = w.rs232Array.at(p);
        store.setPlaylist(p, codes.mid(0, count));
    }
    return store;
}

} // namespace

bool saveProjectBarcodeFile(Window1 &w, const QString &path)
{
    QList<CommandKey> keys;
    for (int row = 0; row < w.bcCodeStoreListbox->rowCount(); ++row)
        keys.append({w.bcCodeStoreListbox->cell(row, 0), w.bcCodeStoreListbox->cell(row, 1)});
    const BarcodeWriteStatus status = saveBarcodeFile(path, codeStore(w), w.tk, keys);
    if (status == BarcodeWriteStatus::Failed) {
        Dialogs::instance().message(w.isVisible() ? &w : nullptr, QString(kMsgBarcodeNotCreated));
        return false;
    }
    return true;
}

void openProjectBarcodeFile(Window1 &w, const QString &path)
{
    DirectTrackCodeStore store = codeStore(w);
    QList<CommandKey> keys;
    if (openBarcodeFile(path, store, keys) != BarcodeReadStatus::Read)
        return;
    for (int p = 0; p < DirectTrackCodeStore::kPlaylists; ++p) {
        const QStringList codes = store.playlist(p);
        w.rs232CountArray[p] = int(codes.size());
        QStringList &entries = w.rs232Array[p];
        entries = QStringList(DirectTrackCodeStore::kTracks);
        for (int t = 0; t < codes.size(); ++t)
            entries[t] = codes.at(t);
    }
    w.bcCodeStoreListbox->deleteAllRows();
    for (const CommandKey &key : std::as_const(keys))
        w.bcCodeStoreListbox->addRow({key.code, key.action});
}

bool saveProjectCompanions(Window1 &w, const QString &folder, bool kipraSeries)
{
    if (SchedulePage *page = w.schedulePage()) {
        if (!page->saveScheduleFile(inFolder(folder, kScheduleIniName)))
            return false;
    }
    if (!saveProjectBarcodeFile(w, inFolder(folder, kBarcodeIniName)))
        return false;
    if (!kipraSeries) {
        if (UsbUpdateTab *tab = w.usbUpdateTab()) {
            if (!tab->saveUSBupdateFile(inFolder(folder, kUpdateIniName)))
                return false;
            if (!tab->saveGetlogFile(inFolder(folder, kGetlogIniName)))
                return false;
        }
    }
    if (VirizuTab *tab = w.virizuTab()) {
        if (!tab->saveVIrizuFile(inFolder(folder, kVirizuIniName)))
            return false;
    }
    return true;
}

void loadProjectCompanions(Window1 &w, const QString &folder)
{
    if (SchedulePage *page = w.schedulePage())
        page->openScheduleFile(inFolder(folder, kScheduleIniName));
    openProjectBarcodeFile(w, inFolder(folder, kBarcodeIniName));
    if (UsbUpdateTab *tab = w.usbUpdateTab())
        tab->openUSBupdateFile(folder + QLatin1Char('/'));
    if (VirizuTab *tab = w.virizuTab())
        tab->openVIRizuFile(inFolder(folder, kVirizuIniName));
}

} // namespace marlow2
