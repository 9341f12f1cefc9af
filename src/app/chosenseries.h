#pragma once

// The player series as the chooser's flags give it, for code that may run before the
// chooser exists (tests, the bundle and project commands, the deploy page).

#include "app/app.h"
#include "app/choosebox.h"
#include "project/projectrules.h"

namespace marlow2 {

// The series chosen; None while no chooser exists or before the choice.
inline PlayerSeries chosenSeries(App *app)
{
    return app && app->hasChooseBox() ? app->chooseBox()->series() : PlayerSeries::None;
}

// The file-name rule of the series chosen (8+3, 16+3, or none before the choice).
inline FileNameRule chosenFileNameRule(App *app)
{
    const PlayerSeries s = chosenSeries(app);
    return projectFileNameRule(s == PlayerSeries::Kipra, s == PlayerSeries::Lurna, s == PlayerSeries::Nerka,
        s == PlayerSeries::Rokta);
}

} // namespace marlow2
