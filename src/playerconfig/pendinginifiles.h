#pragma once

// PendingIniFiles: the deploy list and the upload list reduced to the names of the
// generated INI files that the settings tabs queue. The window uses it until the deploy
// page provides the real lists; it keeps the rows that Apply, Cancel and the edit rules
// leave, so both lists can be asked what they hold.

#include "playerconfig/settingstabs.h"

#include <QObject>
#include <QStringList>

namespace marlow2 {

class PendingIniFiles : public QObject, public IniFileQueue
{
    Q_OBJECT
public:
    explicit PendingIniFiles(QObject *parent = nullptr)
        : QObject(parent)
    {
    }

    void appendToDeployList(const QString &name) override { m_deployList.append(name); }
    void appendToUploadList(const QString &name) override { m_uploadList.append(name); }
    // Removes the first row of that name from the upload list and from the deploy list.
    void Cancel_ini_item(const QString &name) override;
    void AllListboxListCount() override { }
    void setDeployListHeading() override { }

    const QStringList &deployList() const { return m_deployList; }
    const QStringList &uploadList() const { return m_uploadList; }

private:
    QStringList m_deployList;
    QStringList m_uploadList;
};

} // namespace marlow2
