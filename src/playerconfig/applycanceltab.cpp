/*
 * Keeps a tab's Apply and Cancel buttons in step with its state. The Apply button's enabled state
 * is the only record of whether the tab is applied, so setButtons() must come before any other
 * call.
 */
#include "playerconfig/applycanceltab.h"

#include <QPushButton>

namespace marlow2 {

ApplyCancelTab::ApplyCancelTab(IniFileQueue *queue, QObject *parent)
    : QObject(parent)
    , m_queue(queue)
{
}

void ApplyCancelTab::setButtons(QPushButton *apply, QPushButton *cancel)
{
    m_apply = apply;
    m_cancel = cancel;
}

bool ApplyCancelTab::applied() const
{
    return !m_apply->isEnabled();
}

void ApplyCancelTab::showNothingToApply()
{
    m_apply->setEnabled(false);
}

void ApplyCancelTab::showApplied(std::optional<bool> asProject)
{
    m_apply->setEnabled(false);
    m_cancel->setEnabled(true);
    // With no asProject only the buttons change; otherwise one of two signals says how the changes
    // were applied.
    if (!asProject)
        return;
    if (*asProject)
        Q_EMIT appliedAsProject();
    else
        Q_EMIT appliedApartFromProject();
}

void ApplyCancelTab::showWithdrawn()
{
    m_cancel->setEnabled(false);
    m_apply->setEnabled(true);
}

} // namespace marlow2
