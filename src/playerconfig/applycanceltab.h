#pragma once

// What the two settings tabs of the Tools page (USB Update and VIRIZU Tool) share: an Apply
// and a Cancel button, whose state is the edit state. The settings are applied exactly while
// Apply is disabled; Cancel is enabled exactly then. An Apply says whether what it queued is
// what the project's files hold (appliedAsProject) or not (appliedApartFromProject), for the
// project's change mark; while no project file keeps the settings it says neither.

#include <QObject>

#include <optional>

class QPushButton;

namespace marlow2 {

class IniFileQueue;

class ApplyCancelTab : public QObject
{
    Q_OBJECT
public:
    void setIniFileQueue(IniFileQueue *queue) { m_queue = queue; }
    IniFileQueue *iniFileQueue() const { return m_queue; }

    // True while the settings are applied (Apply disabled).
    bool applied() const;
    // For a series that takes none of the tab's files: Apply is off, so the tab counts as
    // applied while nothing is queued.
    void showNothingToApply();

Q_SIGNALS:
    // Apply queued settings other than those the project's files hold.
    void appliedApartFromProject();
    // Apply queued the settings that the project's files hold.
    void appliedAsProject();

protected:
    ApplyCancelTab(IniFileQueue *queue, QObject *parent);

    // The tab's two buttons, once created.
    void setButtons(QPushButton *apply, QPushButton *cancel);
    // After an Apply queued the settings: asProject, where the project's files keep settings,
    // is whether the queued ones equal them.
    void showApplied(std::optional<bool> asProject);
    // After a Cancel, or an edit that withdrew the queued files.
    void showWithdrawn();

    IniFileQueue *m_queue;

private:
    QPushButton *m_apply = nullptr;
    QPushButton *m_cancel = nullptr;
};

} // namespace marlow2
