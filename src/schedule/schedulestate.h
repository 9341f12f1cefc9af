#pragma once

// ScheduleState: the schedule editor's date and time entry, owned by the main window
// (Window1::scheduleState()) and handed to the Schedule page.

#include <QDateTime>
#include <QString>

namespace marlow2 {

struct ScheduleState
{
    // The date and time the editor's fields start from, and the date chosen as SQL text
    // (yyyy-MM-dd).
    QDateTime getDate;
    QString DateSQLstr;
    // The hour, minute or second field has the focus: the up and down arrows step it.
    bool hTextBol = false, mTextBol = false, sTextBol = false;
};

} // namespace marlow2
